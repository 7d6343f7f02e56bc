#include "exchange/uSystSal_CancelMast1.h"

namespace exchange {

using R = TtSal_CancelMastRec;

const ExchangeDef<R>& TtSal_CancelMast::Definition()
{
    static const ExchangeDef<R> def("tSal_CancelMast",
                                    {
                                        col("nIndexNo", &R::nIndexNo),
                                        col("sSalNo", &R::sSalNo),
                                        col("dtCancelDate", &R::dtCancelDate),
                                        col("cAmt", &R::cAmt),
                                        col("sRemarks", &R::sRemarks),
                                        col("nPosNo", &R::nPosNo),
                                        col("sEmployeeID", &R::sEmployeeID),
                                        col("sPermiter", &R::sPermiter),
                                        col("nUpLoad", &R::nUpLoad),
                                        col("sShopNo", &R::sShopNo, Stamped),
                                    },
                                    {"nIndexNo", "sShopNo"}, {"nIndexNo"});
    return def;
}

} // namespace exchange
