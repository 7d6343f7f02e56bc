#include "exchange/uSystSal_RefundDetl1.h"

namespace exchange {

using R = TtSal_RefundDetlRec;

const ExchangeDef<R>& TtSal_RefundDetl::Definition()
{
    static const ExchangeDef<R> def("tSal_RefundDetl",
                                    {
                                        col("sDocNo", &R::sDocNo),
                                        col("sSalNo", &R::sSalNo),
                                        col("sClothesNo", &R::sClothesNo),
                                        col("nUpLoad", &R::nUpLoad),
                                        col("sShopNo", &R::sShopNo, Stamped),
                                    },
                                    {"sDocNo", "sClothesNo", "sShopNo"}, {"sDocNo", "sClothesNo"});
    return def;
}

} // namespace exchange
