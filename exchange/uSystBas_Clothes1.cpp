#include "exchange/uSystBas_Clothes1.h"

namespace exchange {

using R = TtBas_ClothesRec;

const ExchangeDef<R>& TtBas_Clothes::Definition()
{
    static const ExchangeDef<R> def("tBas_Clothes",
                                    {
                                        col("sClothesNo", &R::sClothesNo),
                                        col("sClothesName", &R::sClothesName),
                                        col("sClothesType", &R::sClothesType),
                                        col("sUnitName", &R::sUnitName),
                                        col("bIcon", &R::bIcon, Picture),
                                        col("Area1f", &R::Area1f),
                                        col("Area2f", &R::Area2f),
                                        col("Area3f", &R::Area3f),
                                        col("Area4f", &R::Area4f),
                                        col("Area5f", &R::Area5f),
                                        col("Area6f", &R::Area6f),
                                        col("Area7f", &R::Area7f),
                                        col("Area8f", &R::Area8f),
                                        col("Area9f", &R::Area9f),
                                        col("Area10f", &R::Area10f),
                                        col("Area11f", &R::Area11f),
                                        col("Area12f", &R::Area12f),
                                        col("Area13f", &R::Area13f),
                                        col("Area1b", &R::Area1b),
                                        col("Area2b", &R::Area2b),
                                        col("Area3b", &R::Area3b),
                                        col("Area4b", &R::Area4b),
                                        col("Area5b", &R::Area5b),
                                        col("Area6b", &R::Area6b),
                                        col("Area7b", &R::Area7b),
                                        col("Area8b", &R::Area8b),
                                        col("Area9b", &R::Area9b),
                                        col("Area10b", &R::Area10b),
                                        col("Area11b", &R::Area11b),
                                        col("Area12b", &R::Area12b),
                                        col("Area13b", &R::Area13b),
                                    },
                                    {"sClothesNo"});
    return def;
}

} // namespace exchange
