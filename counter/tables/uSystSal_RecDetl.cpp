/*
 * Describes the order lines of tSal_RecDetl, keyed by order and tag number, along with the service
 * name looked up from tBas_Service. A load reads through the joined from-text, while inserts and
 * updates write the line's own columns. Service number, price and grade are stored on the line, so
 * just the service name follows later changes in the service table.
 */
#include "counter/tables/uSystSal_RecDetl.h"

namespace counter {

using R = TtSal_RecDetlRec;
using namespace tables;

const TableDef<R>& TtSal_RecDetl::Definition()
{
    // The left join keeps a line whose service row is gone, with sServiceName empty; an inner join
    // would drop that line from a load. sServiceNo exists in both tables, so its select text names
    // d, as the bare name would be ambiguous. A column added here whose name tBas_Service also has
    // needs the same prefix. Joined marks sServiceName as read from the join and not written.
    static const TableDef<R> def("tSal_RecDetl",
                                 "tSal_RecDetl d left join tBas_Service s on d.sServiceNo=s.sServiceNo ",
                                 {
                                     col("sDocNo", &R::sDocNo, NoFlags, nullptr, 20),
                                     col("sSeqNo", &R::sSeqNo, NoFlags, nullptr, 30),
                                     col("sClothesNo", &R::sClothesNo, NoFlags, nullptr, 20),
                                     col("sClothesName", &R::sClothesName, NoFlags, nullptr, 50),
                                     col("nClothesQty", &R::nClothesQty),
                                     col("sUnitName", &R::sUnitName, NoFlags, nullptr, 20),
                                     col("sServiceNo", &R::sServiceNo, NoFlags, "d.sServiceNo", 20),
                                     col("sServiceName", &R::sServiceName, Joined, "s.sServiceName"),
                                     col("sGradeName", &R::sGradeName, NoFlags, nullptr, 50),
                                     col("cServicePrice", &R::cServicePrice, NoFlags, "d.cServicePrice"),
                                     col("nPriceType", &R::nPriceType),
                                     col("nSpeedIndex", &R::nSpeedIndex),
                                     col("sSpeedName", &R::sSpeedName, NoFlags, nullptr, 50),
                                     col("nHurryHours", &R::nHurryHours),
                                     col("cHurryPrice", &R::cHurryPrice),
                                     col("nFreeFlag", &R::nFreeFlag),
                                     col("fCardRate", &R::fCardRate),
                                     col("fGradeRate", &R::fGradeRate),
                                     col("fRatioRate", &R::fRatioRate),
                                     col("nCanDiscount", &R::nCanDiscount),
                                     col("sPlusService", &R::sPlusService, NoFlags, nullptr, 200),
                                     col("cPlusCost", &R::cPlusCost),
                                     col("cTruePrice", &R::cTruePrice),
                                     col("cValuePrice", &R::cValuePrice),
                                     col("cValue", &R::cValue),
                                     col("nUpLoad", &R::nUpLoad, UploadZero, nullptr, 0, "0"),
                                 },
                                 {"sDocNo", "sSeqNo"});
    return def;
}

} // namespace counter
