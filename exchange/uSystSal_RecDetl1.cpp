#include "exchange/uSystSal_RecDetl1.h"

namespace exchange {

using R = TtSal_RecDetlRec;

const ExchangeDef<R>& TtSal_RecDetl::Definition()
{
    static const ExchangeDef<R> def("tSal_RecDetl",
                                    {
                                        col("sDocNo", &R::sDocNo),
                                        col("sSeqNo", &R::sSeqNo),
                                        col("sClothesNo", &R::sClothesNo),
                                        col("sClothesName", &R::sClothesName),
                                        col("nClothesQty", &R::nClothesQty),
                                        col("sUnitName", &R::sUnitName),
                                        col("sServiceNo", &R::sServiceNo),
                                        col("sGradeName", &R::sGradeName),
                                        col("cServicePrice", &R::cServicePrice),
                                        col("nPriceType", &R::nPriceType),
                                        col("nSpeedIndex", &R::nSpeedIndex),
                                        col("sSpeedName", &R::sSpeedName),
                                        col("nHurryHours", &R::nHurryHours),
                                        col("cHurryPrice", &R::cHurryPrice),
                                        col("nFreeFlag", &R::nFreeFlag),
                                        col("fCardRate", &R::fCardRate),
                                        col("fGradeRate", &R::fGradeRate),
                                        col("fRatioRate", &R::fRatioRate),
                                        col("nCanDiscount", &R::nCanDiscount),
                                        col("sPlusService", &R::sPlusService),
                                        col("cPlusCost", &R::cPlusCost),
                                        col("cTruePrice", &R::cTruePrice),
                                        col("cValuePrice", &R::cValuePrice),
                                        col("cValue", &R::cValue),
                                        col("nUpLoad", &R::nUpLoad),
                                        col("sShopNo", &R::sShopNo, Stamped),
                                    },
                                    {"sDocNo", "sSeqNo", "sShopNo"}, {"sDocNo", "sSeqNo"});
    return def;
}

} // namespace exchange
