#pragma once
// Garment photos stored with their order: rows of tSal_ClothesPhoto.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtSal_ClothesPhotoRec {
    int nID = 0; // numbered by the database
    QString sDocNo;
    QString sSeqNo;
    QByteArray Photo; // the picture as a bitmap file image
};

class TtSal_ClothesPhoto : public tables::TableFrame<TtSal_ClothesPhotoRec> {
public:
    explicit TtSal_ClothesPhoto(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSal_ClothesPhotoRec>& Definition();

    using TableFrame::InsertRecord;

protected:
    const tables::TableDef<TtSal_ClothesPhotoRec>& Def() const override { return Definition(); }
};

} // namespace counter
