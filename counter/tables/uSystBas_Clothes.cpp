/*
 * Maps garment kinds, with the names of their front and back defect areas, to records, and finds a
 * kind in the list already loaded. The definition drives the inherited loading and reading, while
 * IndexOfClothesNo works on memory alone and sends no query.
 */
#include "counter/tables/uSystBas_Clothes.h"

namespace counter {

using R = TtBas_ClothesRec;
using namespace tables;

// The definition is built on the first call and shared by every instance from then on, so it must
// not depend on a connection or on one object's state. Each area name has a column and a member of
// its own: another area needs the member in the record, a line here and the column in the table.
// The text lengths belong to the stored columns; sClothesType has 5, the same as
// tBas_ClothesType.sTypeNo, which it refers to. bIcon is listed apart from the mapped columns and
// has no member bound to it, which is why the record's bIcon stays empty after a load.
const TableDef<R>& TtBas_Clothes::Definition()
{
    static const TableDef<R> def("tBas_Clothes", {},
                                 {
                                     col("sClothesNo", &R::sClothesNo, NoFlags, nullptr, 20),
                                     col("sClothesName", &R::sClothesName, NoFlags, nullptr, 50),
                                     col("sClothesType", &R::sClothesType, NoFlags, nullptr, 5),
                                     col("sUnitName", &R::sUnitName, NoFlags, nullptr, 20),
                                     col("Area1f", &R::Area1f, NoFlags, nullptr, 20),
                                     col("Area2f", &R::Area2f, NoFlags, nullptr, 20),
                                     col("Area3f", &R::Area3f, NoFlags, nullptr, 20),
                                     col("Area4f", &R::Area4f, NoFlags, nullptr, 20),
                                     col("Area5f", &R::Area5f, NoFlags, nullptr, 20),
                                     col("Area6f", &R::Area6f, NoFlags, nullptr, 20),
                                     col("Area7f", &R::Area7f, NoFlags, nullptr, 20),
                                     col("Area8f", &R::Area8f, NoFlags, nullptr, 20),
                                     col("Area9f", &R::Area9f, NoFlags, nullptr, 20),
                                     col("Area10f", &R::Area10f, NoFlags, nullptr, 20),
                                     col("Area11f", &R::Area11f, NoFlags, nullptr, 20),
                                     col("Area12f", &R::Area12f, NoFlags, nullptr, 20),
                                     col("Area13f", &R::Area13f, NoFlags, nullptr, 20),
                                     col("Area1b", &R::Area1b, NoFlags, nullptr, 20),
                                     col("Area2b", &R::Area2b, NoFlags, nullptr, 20),
                                     col("Area3b", &R::Area3b, NoFlags, nullptr, 20),
                                     col("Area4b", &R::Area4b, NoFlags, nullptr, 20),
                                     col("Area5b", &R::Area5b, NoFlags, nullptr, 20),
                                     col("Area6b", &R::Area6b, NoFlags, nullptr, 20),
                                     col("Area7b", &R::Area7b, NoFlags, nullptr, 20),
                                     col("Area8b", &R::Area8b, NoFlags, nullptr, 20),
                                     col("Area9b", &R::Area9b, NoFlags, nullptr, 20),
                                     col("Area10b", &R::Area10b, NoFlags, nullptr, 20),
                                     col("Area11b", &R::Area11b, NoFlags, nullptr, 20),
                                     col("Area12b", &R::Area12b, NoFlags, nullptr, 20),
                                     col("Area13b", &R::Area13b, NoFlags, nullptr, 20),
                                 },
                                 {"sClothesNo"}, {}, {},
                                 // The garment's picture: receiving reads it with a query of its own.
                                 {Column{"bIcon", ColType::Blob, 0, NoFlags, {}, {}}});
    return def;
}

int TtBas_Clothes::IndexOfClothesNo(const QString& clothesNo)
{
    // Case counts in this compare: "a01" does not find "A01". The position holds only as long as
    // the loaded list is not reloaded or changed.
    return IndexOf([&](const R& r) { return r.sClothesNo == clothesNo; });
}

} // namespace counter
