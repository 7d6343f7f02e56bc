#include "exchange/uSystCst_ClearCard1.h"

namespace exchange {

using R = TtCst_ClearCardRec;

const ExchangeDef<R>& TtCst_ClearCard::Definition()
{
    static const ExchangeDef<R> def("tCst_ClearCard",
                                    {
                                        col("sCardNo", &R::sCardNo),
                                        col("dtYmd", &R::dtYmd),
                                        col("sEmployeeNo", &R::sEmployeeNo),
                                        col("nPosNo", &R::nPosNo),
                                        col("nID", &R::nID),
                                        col("nUpLoad", &R::nUpLoad),
                                        col("cInputCash", &R::cInputCash),
                                        col("cFreeCost", &R::cFreeCost),
                                        col("sShopNo", &R::sShopNo, Stamped),
                                    },
                                    {"nID", "sShopNo"}, {"nID"});
    return def;
}

} // namespace exchange
