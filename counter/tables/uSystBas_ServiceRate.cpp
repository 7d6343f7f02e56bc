/*
 * Maps the named discounts, one rate for each pair of discount name and service, and reads the
 * service's name along with them.
 */
#include "counter/tables/uSystBas_ServiceRate.h"

namespace counter {

using R = TtBas_ServiceRateRec;
using namespace tables;

const TableDef<R>& TtBas_ServiceRate::Definition()
{
    // The left join keeps a rate whose service has no row in tBas_Service. sServiceNo exists in
    // both tables, so the select expressions need the aliases r and s.
    static const TableDef<R> def("tBas_ServiceRate",
                                 "tBas_ServiceRate r left join tBas_Service s on r.sServiceNo=s.sServiceNo ",
                                 {
                                     col("sDiscountName", &R::sDiscountName, NoFlags, "r.sDiscountName", 20),
                                     col("sServiceNo", &R::sServiceNo, NoFlags, "r.sServiceNo", 10),
                                     col("sServiceName", &R::sServiceName, Joined, "s.sServiceName"),
                                     col("fRate", &R::fRate, NoFlags, "r.fRate"),
                                 },
                                 {"sDiscountName", "sServiceNo"});
    return def;
}

} // namespace counter
