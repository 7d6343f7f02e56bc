/*
 * Maps the table of extra services onto its record and totals the extras chosen for one garment.
 * cValue and nQty have no column, so InitMemoryFields starts them at zero and TotalPlusCost counts
 * only quantities set afterwards.
 */
#include "counter/tables/uSystBas_ServicePlus.h"

namespace counter {

using R = TtBas_ServicePlusRec;
using namespace tables;

QString InsuredWashingName() { return QStringLiteral("保值洗"); }

const TableDef<R>& TtBas_ServicePlus::Definition()
{
    static const TableDef<R> def("tBas_ServicePlus", {},
                                 {
                                     col("sPlusNo", &R::sPlusNo, NoFlags, nullptr, 10),
                                     col("sPlusName", &R::sPlusName, NoFlags, nullptr, 50),
                                     col("cPrice", &R::cPrice),
                                 },
                                 {"sPlusNo"});
    return def;
}

void TtBas_ServicePlus::InitMemoryFields(R& r) const
{
    r.cValue = Currency();
    r.nQty = 0;
}

Currency TtBas_ServicePlus::TotalPlusCost() const
{
    const QString insured = InsuredWashingName();
    Currency total;
    // Two extras at 5 and 10 with quantities 2 and 0 total 10. Insured washing is recognised by
    // name alone; under another name its percentage would be added as money.
    for (const auto& r : Records)
        if (r->sPlusName != insured)
            total += r->cPrice * r->nQty;
    return total;
}

} // namespace counter
