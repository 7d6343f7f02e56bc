/*
 * Describes tSal_ReWashDetl, the garment rows of a re-wash, keyed by document and tag number
 * together, so a tag can appear under several re-washes but once within a document.
 */
#include "counter/tables/uSystSal_ReWashDetl.h"

#include "counter/tables/uSystSal_RecMast.h"

namespace counter {

using R = TtSal_ReWashDetlRec;
using namespace tables;

const TableDef<R>& TtSal_ReWashDetl::Definition()
{
    static const TableDef<R> def("tSal_ReWashDetl", {},
                                 {
                                     col("sDocNo", &R::sDocNo, NoFlags, nullptr, kMaxDocNoLength),
                                     col("sSeqNo", &R::sSeqNo, NoFlags, nullptr, 20),
                                     col("sClothesNo", &R::sClothesNo, NoFlags, nullptr, 20),
                                 },
                                 {"sDocNo", "sSeqNo"});
    return def;
}

} // namespace counter
