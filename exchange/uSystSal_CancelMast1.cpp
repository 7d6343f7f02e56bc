/*
 * Describes how voided orders go to the centre, extending the counter's table definition with the
 * shop number, which the upload run stamps on each row before sending.
 */
#include "exchange/uSystSal_CancelMast1.h"

namespace exchange {

using R = TtSal_CancelMastRec;

const ExchangeDef<R>& TtSal_CancelMast::Definition()
{
    // Two shops may both have nIndexNo 5, so the centre's key adds sShopNo; the mark key finds the
    // row in the shop's own table and needs no shop.
    static const ExchangeDef<R> def(counter::TtSal_CancelMast::Definition(),
                                    CentreTable<R>{
                                        .key = {"nIndexNo", "sShopNo"},
                                        .markKey = {"nIndexNo"},
                                        .carried = {col("sShopNo", &R::sShopNo, Stamped)},
                                    });
    return def;
}

} // namespace exchange
