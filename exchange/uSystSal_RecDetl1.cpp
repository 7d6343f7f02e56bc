/*
 * Describes how order lines go to the centre, as a step of their own that runs before the order
 * headers' step, so lines can arrive before their header.
 */
#include "exchange/uSystSal_RecDetl1.h"

namespace exchange {

using R = TtSal_RecDetlRec;

const ExchangeDef<R>& TtSal_RecDetl::Definition()
{
    // Stamped fits a column the shop's load does not fill: the run sets sShopNo before the key is
    // used for sending.
    static const ExchangeDef<R> def(counter::TtSal_RecDetl::Definition(),
                                    CentreTable<R>{
                                        .key = {"sDocNo", "sSeqNo", "sShopNo"},
                                        .markKey = {"sDocNo", "sSeqNo"},
                                        .carried = {col("sShopNo", &R::sShopNo, Stamped)},
                                    });
    return def;
}

} // namespace exchange
