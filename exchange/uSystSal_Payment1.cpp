#include "exchange/uSystSal_Payment1.h"

namespace exchange {

using R = TtSal_PaymentRec;

const ExchangeDef<R>& TtSal_Payment::Definition()
{
    static const ExchangeDef<R> def("tSal_Payment",
                                    {
                                        col("sDocNo", &R::sDocNo),
                                        col("nIndexNo", &R::nIndexNo),
                                        col("nPosNo", &R::nPosNo),
                                        col("nPayType", &R::nPayType),
                                        col("sCardNo", &R::sCardNo),
                                        col("nInputType", &R::nInputType),
                                        col("cAmt", &R::cAmt),
                                        col("sEmployeeID", &R::sEmployeeID),
                                        col("nUpLoad", &R::nUpLoad),
                                        col("sShopNo", &R::sShopNo, Stamped),
                                    },
                                    {"sDocNo", "nIndexNo", "sShopNo"}, {"sDocNo", "nIndexNo"});
    return def;
}

} // namespace exchange
