/*
 * Maps the tag number ranges and hands them to numbering code. Inside its write transaction the
 * caller first locks and reads a POS's ranges with LockPosRanges, then stores how far a range has
 * been used with SetStartNo.
 */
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

void TtBas_BarcodeSet::LockPosRanges(int posNo)
{
    LockRecords({QStringLiteral(" where nPosNo=:nPosNo order by nSeqNo"), {{"nPosNo", posNo}}});
}

bool TtBas_BarcodeSet::SetStartNo(const R& r)
{
    // Sets nStartNo alone, so an nEndNo changed in the table since r was read is not overwritten
    // with the older value. nPosNo and nSeqNo together pick the one range.
    return write([&] {
        Connection.exec(
            QStringLiteral("update tBas_BarcodeSet set nStartNo=:nStartNo where nPosNo=:nPosNo and nSeqNo=:nSeqNo"),
            {{"nStartNo", r.nStartNo}, {"nPosNo", r.nPosNo}, {"nSeqNo", r.nSeqNo}});
    });
}

} // namespace counter
