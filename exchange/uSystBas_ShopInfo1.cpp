#include "exchange/uSystBas_ShopInfo1.h"

namespace exchange {

using R = TtBas_ShopInfoRec;

const ExchangeDef<R>& TtBas_ShopInfo::Definition()
{
    static const ExchangeDef<R> def("tBas_ShopInfo",
                                    {
                                        col("sShopNo", &R::sShopNo),
                                        col("sShopName", &R::sShopName),
                                        col("sContact", &R::sContact),
                                        col("sTel", &R::sTel),
                                        col("sAddress", &R::sAddress),
                                        col("nWashMk", &R::nWashMk),
                                    },
                                    {"sShopNo"});
    return def;
}

} // namespace exchange
