#include "exchange/uSystSal_Clothes1.h"

namespace exchange {

using R = TtSal_ClothesRec;

const ExchangeDef<R>& TtSal_Clothes::Definition()
{
    static const ExchangeDef<R> def("tSal_Clothes",
                                    {
                                        col("sDocNo", &R::sDocNo),
                                        col("sSeqNo", &R::sSeqNo),
                                        col("sClothesType", &R::sClothesType),
                                        col("sClothesNo", &R::sClothesNo),
                                        col("sClothesName", &R::sClothesName),
                                        col("sColorName", &R::sColorName),
                                        col("sFlawName", &R::sFlawName),
                                        col("sCustomerRequest", &R::sCustomerRequest),
                                        col("sBrandName", &R::sBrandName),
                                        col("sAdjunctName", &R::sAdjunctName),
                                        col("dtTakeDate", &R::dtTakeDate),
                                        col("dtHangDate", &R::dtHangDate),
                                        col("dtSendDate", &R::dtSendDate),
                                        col("nTakeFlag", &R::nTakeFlag),
                                        col("nHangFlag", &R::nHangFlag),
                                        col("nSendFlag", &R::nSendFlag),
                                        col("sEffName", &R::sEffName),
                                        col("nRecFlag", &R::nRecFlag),
                                        col("sStkNo", &R::sStkNo),
                                        col("nHookNo", &R::nHookNo),
                                        col("nUpLoad", &R::nUpLoad),
                                        col("nFlowSts", &R::nFlowSts),
                                        col("dtFlowTime", &R::dtFlowTime),
                                        col("sWashShopNo", &R::sWashShopNo),
                                        col("sBarcode", &R::sBarcode),
                                        col("sShopNo", &R::sShopNo, Stamped),
                                    },
                                    {"sDocNo", "sSeqNo", "sShopNo"}, {"sDocNo", "sSeqNo"});
    return def;
}

} // namespace exchange
