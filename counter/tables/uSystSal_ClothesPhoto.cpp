/*
 * Describes tSal_ClothesPhoto, whose key nID is numbered by the database, so one garment can have
 * several photos.
 */
#include "counter/tables/uSystSal_ClothesPhoto.h"

namespace counter {

using R = TtSal_ClothesPhotoRec;
using namespace tables;

const TableDef<R>& TtSal_ClothesPhoto::Definition()
{
    static const TableDef<R> def = [] {
        TableDef<R> d("tSal_ClothesPhoto", {},
                      {
                          col("nID", &R::nID, AutoNumbered),
                          col("sDocNo", &R::sDocNo, NoFlags, nullptr, 20),
                          col("sSeqNo", &R::sSeqNo, NoFlags, nullptr, 30),
                          col("Photo", &R::Photo),
                      },
                      {"nID"});
        // One index over both columns together: a lookup by order and tag number can use it, while
        // the key nID would not help.
        d.schema.indexes << QStringLiteral("sDocNo,sSeqNo");
        return d;
    }();
    return def;
}

} // namespace counter
