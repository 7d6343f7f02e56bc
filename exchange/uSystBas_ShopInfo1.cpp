/*
 * Shops are matched by sShopNo, so a shop already known locally is updated and a new one is
 * inserted.
 */
#include "exchange/uSystBas_ShopInfo1.h"

namespace exchange {

using R = TtBas_ShopInfoRec;

const ExchangeDef<R>& TtBas_ShopInfo::Definition()
{
    static const ExchangeDef<R> def(counter::TtBas_ShopInfo::Definition(), CentreTable<R>{
                                                                               .key = {"sShopNo"},
                                                                           });
    return def;
}

} // namespace exchange
