/*
 * Maps the single row of numbering settings to tSys_DocSet, which holds the number formats and
 * also the counters that advance as numbers are taken.
 */
#include "counter/tables/uSystSys_DocSet.h"

namespace counter {

using R = TtSys_DocSetRec;
using namespace tables;

const TableDef<R>& TtSys_DocSet::Definition()
{
    // TakeRefundNo names nRefundStart, nRefundSuff and sRefundPrefix as plain strings, so a column
    // renamed here must be renamed there too; the compiler will not notice. The empty key list
    // fits a one-row table: LockRow passes no key either and takes the first row.
    static const TableDef<R> def("tSys_DocSet", {},
                                 {
                                     col("sEXPrefix", &R::sEXPrefix, NoFlags, nullptr, 10),
                                     col("nSuffixLong", &R::nSuffixLong),
                                     col("nSuffixStart", &R::nSuffixStart),
                                     col("nHandwork", &R::nHandwork),
                                     col("sRefundPrefix", &R::sRefundPrefix, NoFlags, nullptr, 10),
                                     col("nRefundSuff", &R::nRefundSuff),
                                     col("nRefundStart", &R::nRefundStart),
                                     col("nClotherType", &R::nClotherType),
                                     col("nType1", &R::nType1),
                                     col("sClothesPrefix", &R::sClothesPrefix, NoFlags, nullptr, 10),
                                     col("nClothesSuff", &R::nClothesSuff),
                                     col("nClotherStart", &R::nClotherStart),
                                 },
                                 {});
    return def;
}

} // namespace counter
