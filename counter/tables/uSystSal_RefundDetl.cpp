/*
 * Maps the refunded garments to tSal_RefundDetl; TableFrame reaches this mapping through the
 * virtual Def(), so the columns are stated only here.
 */
#include "counter/tables/uSystSal_RefundDetl.h"

#include "counter/tables/uSystSal_RecMast.h"

namespace counter {

using R = TtSal_RefundDetlRec;
using namespace tables;

const TableDef<R>& TtSal_RefundDetl::Definition()
{
    // The key pairs document and garment, so a garment can stand once in a refund document but
    // again in a later one.
    static const TableDef<R> def("tSal_RefundDetl", {},
                                 {
                                     col("sDocNo", &R::sDocNo, NoFlags, nullptr, kMaxDocNoLength),
                                     col("sSalNo", &R::sSalNo, NoFlags, nullptr, kMaxDocNoLength),
                                     col("sClothesNo", &R::sClothesNo, NoFlags, nullptr, 20),
                                 },
                                 {"sDocNo", "sClothesNo"}, {}, {},
                                 // The exchange's upload mark; the counter never writes it.
                                 {Column{"nUpLoad", ColType::Integer, 0, NoFlags, {}, "0"}});
    return def;
}

} // namespace counter
