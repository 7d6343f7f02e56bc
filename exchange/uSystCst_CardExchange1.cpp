/*
 * Card transactions are matched at the centre by sExchID and sShopNo together, so the same sExchID
 * sent by two shops stays two rows. The mark key is sExchID alone, without the shop number.
 */
#include "exchange/uSystCst_CardExchange1.h"

namespace exchange {

using R = TtCst_CardExchangeRec;

const ExchangeDef<R>& TtCst_CardExchange::Definition()
{
    // cCash and cCredit are kept out as the shop's own, while nCardMoved belongs to the centre and
    // is listed with 0.
    static const ExchangeDef<R> def(counter::TtCst_CardExchange::Definition(), CentreTable<R>{
                                                                                   .key = {"sExchID", "sShopNo"},
                                                                                   .markKey = {"sExchID"},
                                                                                   .shopOnly = {"cCash", "cCredit"},
                                                                                   // what the owner's job made of
                                                                                   // the row (schema/centre/journal.sql)
                                                                                   .centreColumns = {centreOnly(
                                                                                       "nCardMoved", "0")},
                                                                               });
    return def;
}

} // namespace exchange
