/*
 * Describes how re-wash documents go to the centre, one row for each document number and shop; a
 * range upload picks them by dtDate.
 */
#include "exchange/uSystSal_ReWashMast1.h"

namespace exchange {

using R = TtSal_ReWashMastRec;

const ExchangeDef<R>& TtSal_ReWashMast::Definition()
{
    // sShopNo is in the centre key but not in the mark key, because marking a row sent or unsent
    // happens in the shop's own table.
    static const ExchangeDef<R> def(counter::TtSal_ReWashMast::Definition(),
                                    CentreTable<R>{
                                        .key = {"sDocNo", "sShopNo"},
                                        .markKey = {"sDocNo"},
                                        .carried = {col("sShopNo", &R::sShopNo, Stamped)},
                                    });
    return def;
}

} // namespace exchange
