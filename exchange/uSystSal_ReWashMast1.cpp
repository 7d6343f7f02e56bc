#include "exchange/uSystSal_ReWashMast1.h"

namespace exchange {

using R = TtSal_ReWashMastRec;

const ExchangeDef<R>& TtSal_ReWashMast::Definition()
{
    static const ExchangeDef<R> def("tSal_ReWashMast",
                                    {
                                        col("sDocNo", &R::sDocNo),
                                        col("sSalNo", &R::sSalNo),
                                        col("dtDate", &R::dtDate),
                                        col("sPayMethod", &R::sPayMethod),
                                        col("cCash", &R::cCash),
                                        col("cTicket", &R::cTicket),
                                        col("sRemarks", &R::sRemarks),
                                        col("nPosNo", &R::nPosNo),
                                        col("sEmployeeID", &R::sEmployeeID),
                                        col("sPermiter", &R::sPermiter),
                                        col("nUpLoad", &R::nUpLoad),
                                        col("sShopNo", &R::sShopNo, Stamped),
                                    },
                                    {"sDocNo", "sShopNo"}, {"sDocNo"});
    return def;
}

} // namespace exchange
