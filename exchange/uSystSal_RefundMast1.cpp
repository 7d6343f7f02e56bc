#include "exchange/uSystSal_RefundMast1.h"

namespace exchange {

using R = TtSal_RefundMastRec;

const ExchangeDef<R>& TtSal_RefundMast::Definition()
{
    static const ExchangeDef<R> def("tSal_RefundMast",
                                    {
                                        col("sDocNo", &R::sDocNo),
                                        col("sSalNo", &R::sSalNo),
                                        col("dtYmd", &R::dtYmd),
                                        col("sType", &R::sType),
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
