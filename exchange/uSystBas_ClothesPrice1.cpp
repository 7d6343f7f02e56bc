#include "exchange/uSystBas_ClothesPrice1.h"

namespace exchange {

using R = TtBas_ClothesPriceRec;

const ExchangeDef<R>& TtBas_ClothesPrice::Definition()
{
    static const ExchangeDef<R> def("tBas_ClothesPrice",
                                    {
                                        col("sClothesNo", &R::sClothesNo),
                                        col("nDiscountMk", &R::nDiscountMk),
                                        col("sServiceNo", &R::sServiceNo),
                                        col("cPrice", &R::cPrice),
                                        col("cExaPrice", &R::cExaPrice),
                                        col("cSpecPrice", &R::cSpecPrice),
                                        col("fSpecRate", &R::fSpecRate),
                                        col("cTopPrice", &R::cTopPrice),
                                        col("cBottomPrice", &R::cBottomPrice),
                                        col("nPriceFlag", &R::nPriceFlag),
                                        col("nDefault", &R::nDefault),
                                    },
                                    {"sClothesNo", "sServiceNo"});
    return def;
}

} // namespace exchange
