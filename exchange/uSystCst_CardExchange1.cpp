#include "exchange/uSystCst_CardExchange1.h"

namespace exchange {

using R = TtCst_CardExchangeRec;

const ExchangeDef<R>& TtCst_CardExchange::Definition()
{
    static const ExchangeDef<R> def(counter::TtCst_CardExchange::Definition(), CentreTable<R>{
                                                                                   .key = {"sExchID", "sShopNo"},
                                                                                   .markKey = {"sExchID"},
                                                                                   .shopOnly = {"cCash", "cCredit"},
                                                                                   // 1 once the row moved its card's
                                                                                   // balance at the centre
                                                                                   .centreColumns = {centreOnly(
                                                                                       "nCardMoved", "0")},
                                                                               });
    return def;
}

} // namespace exchange
