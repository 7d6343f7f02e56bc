/*
 * Describes how refund and claim documents go to the centre, in the step after their garments;
 * range uploads pick both by this table's dtYmd.
 */
#include "exchange/uSystSal_RefundMast1.h"

namespace exchange {

using R = TtSal_RefundMastRec;

const ExchangeDef<R>& TtSal_RefundMast::Definition()
{
    // The mark key is the centre key without sShopNo, so a change to one must be matched in the
    // other or the wrong rows get marked.
    static const ExchangeDef<R> def(counter::TtSal_RefundMast::Definition(),
                                    CentreTable<R>{
                                        .key = {"sDocNo", "sShopNo"},
                                        .markKey = {"sDocNo"},
                                        .carried = {col("sShopNo", &R::sShopNo, Stamped)},
                                    });
    return def;
}

} // namespace exchange
