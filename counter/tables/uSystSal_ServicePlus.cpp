/*
 * Maps the extras of order lines to tSal_ServicePlus, with their names read from the catalogue,
 * and adds up their cost from the records in memory.
 */
#include "counter/tables/uSystSal_ServicePlus.h"

#include "counter/tables/uSystBas_ServicePlus.h"

namespace counter {

using R = TtSal_ServicePlusRec;
using namespace tables;

const TableDef<R>& TtSal_ServicePlus::Definition()
{
    // The left join keeps an extra whose catalogue row is gone; an inner join would drop it, and
    // its price from the total.
    static const TableDef<R> def("tSal_ServicePlus",
                                 "tSal_ServicePlus s1 left join tBas_ServicePlus s2 on s1.sPlusNo = s2.sPlusNo ",
                                 {
                                     col("sDocNo", &R::sDocNo, NoFlags, nullptr, 20),
                                     col("sSeqNo", &R::sSeqNo, NoFlags, nullptr, 30),
                                     col("sPlusNo", &R::sPlusNo, NoFlags, "s1.sPlusNo", 10),
                                     col("sPlusName", &R::sPlusName, Joined, "s2.sPlusName"),
                                     col("cPrice", &R::cPrice, NoFlags, "s1.cPrice"),
                                     col("nQty", &R::nQty, NoFlags, "s1.nQty"),
                                 },
                                 {"sDocNo", "sSeqNo", "sPlusNo"}, {}, {},
                                 // The upload mark: the counter inserts extras without it, so unsent is the default.
                                 {Column{"nUpLoad", ColType::Integer, 0, NoFlags, {}, "0"}});
    return def;
}

// Works on Records as they stand, so they must be loaded first; none gives zero. Two at 5.00 and
// one at 3.50 give 13.50, and a row named as InsuredWashingName() adds nothing.
Currency TtSal_ServicePlus::TotalPlusCost() const
{
    const QString insured = InsuredWashingName();
    Currency total;
    for (const auto& r : Records)
        if (r->sPlusName != insured)
            total += r->cPrice * r->nQty;
    return total;
}

} // namespace counter
