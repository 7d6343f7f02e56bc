/*
 * Members are matched by sNo alone, with no shop in the key, so the same sNo sent by two shops
 * means one member. The centre's sRegShopNo has no counterpart in the exchange and is listed with
 * nullptr, not a value.
 */
#include "exchange/uSystCst_Customer1.h"

namespace exchange {

using R = TtCst_CustomerRec;

const ExchangeDef<R>& TtCst_Customer::Definition()
{
    static const ExchangeDef<R> def(counter::TtCst_Customer::Definition(), CentreTable<R>{
                                                                               .key = {"sNo"},
                                                                               .markKey = {"sNo"},
                                                                               // the shop the member belongs to
                                                                               .centreColumns = {centreOnly(
                                                                                   "sRegShopNo", nullptr)},
                                                                           });
    return def;
}

} // namespace exchange
