/*
 * Describes how payment lines go to the centre; in a range upload the order's dtYmd decides, so a
 * later payment goes with its order's day.
 */
#include "exchange/uSystSal_Payment1.h"

namespace exchange {

using R = TtSal_PaymentRec;

const ExchangeDef<R>& TtSal_Payment::Definition()
{
    // dtPayDate stays in the shop's table and is not sent. nIndexNo separates several payments of
    // one document, and sShopNo separates equal pairs from different shops.
    static const ExchangeDef<R> def(counter::TtSal_Payment::Definition(),
                                    CentreTable<R>{
                                        .key = {"sDocNo", "nIndexNo", "sShopNo"},
                                        .markKey = {"sDocNo", "nIndexNo"},
                                        .shopOnly = {"dtPayDate"},
                                        .carried = {col("sShopNo", &R::sShopNo, Stamped)},
                                    });
    return def;
}

} // namespace exchange
