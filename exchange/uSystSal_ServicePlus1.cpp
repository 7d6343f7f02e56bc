#include "exchange/uSystSal_ServicePlus1.h"

namespace exchange {

using R = TtSal_ServicePlusRec;

const ExchangeDef<R>& TtSal_ServicePlus::Definition()
{
    static const ExchangeDef<R> def("tSal_ServicePlus",
                                    {
                                        col("sDocNo", &R::sDocNo),
                                        col("sSeqNo", &R::sSeqNo),
                                        col("sPlusNo", &R::sPlusNo),
                                        col("cPrice", &R::cPrice),
                                        col("nQty", &R::nQty),
                                        col("sShopNo", &R::sShopNo, Stamped),
                                        col("nUpLoad", &R::nUpLoad),
                                    },
                                    {"sDocNo", "sSeqNo", "sPlusNo", "sShopNo"}, {"sDocNo", "sSeqNo", "sPlusNo"});
    return def;
}

} // namespace exchange
