#include "counter/tables/uSystBas_BarcodeSet.h"

namespace counter {

using R = TtBas_BarcodeSetRec;
using namespace tables;

const TableDef<R>& TtBas_BarcodeSet::Definition()
{
    static const TableDef<R> def("tBas_BarcodeSet", {},
                                 {
                                     col("nPosNo", &R::nPosNo),
                                     col("nSeqNo", &R::nSeqNo),
                                     col("nStartNo", &R::nStartNo),
                                     col("nEndNo", &R::nEndNo),
                                 },
                                 {"nPosNo", "nSeqNo"});
    return def;
}

} // namespace counter
