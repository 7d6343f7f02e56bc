/*
 * Maps the peripheral settings to tSys_IOSet, one row per POS.
 */
#include "counter/tables/uSystSys_IOSet.h"

namespace counter {

using R = TtSys_IOSetRec;
using namespace tables;

const TableDef<R>& TtSys_IOSet::Definition()
{
    // Unlike the shop-wide settings tables this one has a key, nPosNo, since each POS has its own
    // devices. nPosNo starts at 0 in a new record, so it must be set before InsertRecord or the
    // row is filed under POS 0.
    static const TableDef<R> def("tSys_IOSet", {},
                                 {
                                     col("nPosNo", &R::nPosNo),
                                     col("nICMk", &R::nICMk),
                                     col("nICCom", &R::nICCom),
                                     col("nICRate", &R::nICRate),
                                     col("nICType", &R::nICType),
                                     col("nFreeFlag", &R::nFreeFlag),
                                     col("nDisplayMk", &R::nDisplayMk),
                                     col("nDisplayCom", &R::nDisplayCom),
                                     col("nDisplayRate", &R::nDisplayRate),
                                     col("nStandard", &R::nStandard),
                                 },
                                 {"nPosNo"});
    return def;
}

} // namespace counter
