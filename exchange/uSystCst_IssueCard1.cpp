/*
 * Issued cards are matched by nID and sShopNo, with nID alone as the mark key. The upload stamps
 * sShopNo, and the centre's own nUpLoad is listed with 0.
 */
#include "exchange/uSystCst_IssueCard1.h"

namespace exchange {

using R = TtCst_IssueCardRec;

const ExchangeDef<R>& TtCst_IssueCard::Definition()
{
    static const ExchangeDef<R> def(counter::TtCst_IssueCard::Definition(),
                                    CentreTable<R>{
                                        .key = {"nID", "sShopNo"},
                                        .markKey = {"nID"},
                                        .carried = {col("sShopNo", &R::sShopNo, Stamped)},
                                        .centreColumns = {centreOnly("nUpLoad", "0")},
                                    });
    return def;
}

} // namespace exchange
