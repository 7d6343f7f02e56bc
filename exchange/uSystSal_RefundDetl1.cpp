/*
 * Describes how garments of refund documents go to the centre; a range upload finds them through
 * the dtYmd of their refund header.
 */
#include "exchange/uSystSal_RefundDetl1.h"

namespace exchange {

using R = TtSal_RefundDetlRec;

const ExchangeDef<R>& TtSal_RefundDetl::Definition()
{
    // A document can hold several garments, so sClothesNo completes both keys. Unlike sShopNo,
    // nUpLoad is carried without Stamped because it is read from the shop's table.
    static const ExchangeDef<R> def(counter::TtSal_RefundDetl::Definition(),
                                    CentreTable<R>{
                                        .key = {"sDocNo", "sClothesNo", "sShopNo"},
                                        .markKey = {"sDocNo", "sClothesNo"},
                                        .carried = {col("nUpLoad", &R::nUpLoad), col("sShopNo", &R::sShopNo, Stamped)},
                                    });
    return def;
}

} // namespace exchange
