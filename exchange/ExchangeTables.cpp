/*
 * Gathers the definitions of the exchanged tables into one list for code that treats them all
 * alike. Each table class supplies its schema and centre key through Definition(); the direction
 * is given here by hand, true for tables the shops send and false for those they take. That flag
 * and the key together decide shopOwned(), so a wrong flag changes who counts as owner of the
 * rows.
 */
#include "exchange/ExchangeTables.h"

#include "exchange/uSystCst_Card1.h"
#include "exchange/uSystCst_CardExchange1.h"
#include "exchange/uSystCst_ClearCard1.h"
#include "exchange/uSystCst_CstValueProc1.h"
#include "exchange/uSystCst_Customer1.h"
#include "exchange/uSystCst_IssueCard1.h"
#include "exchange/uSystSal_CancelMast1.h"
#include "exchange/uSystSal_Clothes1.h"
#include "exchange/uSystSal_Payment1.h"
#include "exchange/uSystSal_RecDetl1.h"
#include "exchange/uSystSal_RecMast1.h"
#include "exchange/uSystSal_Record1.h"
#include "exchange/uSystSal_RefundDetl1.h"
#include "exchange/uSystSal_RefundMast1.h"
#include "exchange/uSystSal_ReWashMast1.h"
#include "exchange/uSystSal_ServicePlus1.h"
#include "exchange/uSystSal_TicketSale1.h"
#include "exchange/uSystCst_CardHanged1.h"
#include "exchange/uSystBas_Dataset1.h"
#include "exchange/uSystBas_ClothesType1.h"
#include "exchange/uSystBas_Clothes1.h"
#include "exchange/uSystBas_Service1.h"
#include "exchange/uSystBas_ClothesPrice1.h"
#include "exchange/uSystBas_ServicePlus1.h"
#include "exchange/uSystBas_ServiceRate1.h"
#include "exchange/uSystCst_CustomerType1.h"
#include "exchange/uSystCst_CardType1.h"
#include "exchange/uSystBas_TicketType1.h"
#include "exchange/uSystCst_CardRate1.h"
#include "exchange/uSystBas_ShopInfo1.h"

namespace exchange {

namespace {
// Keeps a pointer to the schema inside the object Definition() returns, so that object must live
// as long as the list; the key is copied.
template <class C>
ExchangeTable entry(bool upload)
{
    const auto& d = C::Definition();
    return ExchangeTable{&d.schema, d.key, upload};
}
} // namespace

const std::vector<ExchangeTable>& ExchangeTables()
{
    // Built on the first call and shared by every later one. The order carries meaning: the
    // seventeen upload tables come first, in the order of the upload, then the thirteen download
    // tables.
    static const std::vector<ExchangeTable> all = {
        entry<TtCst_Card>(true),         entry<TtCst_CardExchange>(true),  entry<TtCst_ClearCard>(true),
        entry<TtCst_CstValueProc>(true), entry<TtCst_Customer>(true),      entry<TtCst_IssueCard>(true),
        entry<TtSal_CancelMast>(true),   entry<TtSal_Clothes>(true),       entry<TtSal_Payment>(true),
        entry<TtSal_RecDetl>(true),      entry<TtSal_RecMast>(true),       entry<TtSal_Record>(true),
        entry<TtSal_RefundDetl>(true),   entry<TtSal_RefundMast>(true),    entry<TtSal_ReWashMast>(true),
        entry<TtSal_ServicePlus>(true),  entry<TtSal_TicketSale>(true),    entry<TtCst_CardHanged>(false),
        entry<TtBas_Dataset>(false),     entry<TtBas_ClothesType>(false),  entry<TtBas_Clothes>(false),
        entry<TtBas_Service>(false),     entry<TtBas_ClothesPrice>(false), entry<TtBas_ServicePlus>(false),
        entry<TtBas_ServiceRate>(false), entry<TtCst_CustomerType>(false), entry<TtCst_CardType>(false),
        entry<TtBas_TicketType>(false),  entry<TtCst_CardRate>(false),     entry<TtBas_ShopInfo>(false),
    };
    return all;
}

} // namespace exchange
