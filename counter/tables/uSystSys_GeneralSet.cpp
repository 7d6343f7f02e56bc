/*
 * Maps the one row of shop-wide settings to tSys_GeneralSet.
 */
#include "counter/tables/uSystSys_GeneralSet.h"

namespace counter {

using R = TtSys_GeneralSetRec;
using namespace tables;

const TableDef<R>& TtSys_GeneralSet::Definition()
{
    // The type of a column follows from its member: Currency for the amounts, double for
    // fTicketRate and int for the rest. A new setting needs both a member in the record and a line
    // here; with the line left out it is neither read nor saved and keeps its default.
    static const TableDef<R> def("tSys_GeneralSet", {},
                                 {
                                     col("nFreeDays", &R::nFreeDays),
                                     col("cPricePerDay", &R::cPricePerDay),
                                     col("nDayLimit", &R::nDayLimit),
                                     col("fTicketRate", &R::fTicketRate),
                                     col("nModifyInput", &R::nModifyInput),
                                     col("nDisType", &R::nDisType),
                                     col("nRatioType", &R::nRatioType),
                                     col("cCostValue", &R::cCostValue),
                                     col("cInputValue", &R::cInputValue),
                                     col("nSend", &R::nSend),
                                     col("nCheck", &R::nCheck),
                                     col("nHang", &R::nHang),
                                 },
                                 {});
    return def;
}

} // namespace counter
