#pragma once
// The garments of the re-wash documents, one row per re-washed garment.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtSal_ReWashDetlRec {
    QString sDocNo;
    QString sSeqNo;     // tag number of the garment
    QString sClothesNo; // its garment kind
};

class TtSal_ReWashDetl : public tables::TableFrame<TtSal_ReWashDetlRec> {
public:
    explicit TtSal_ReWashDetl(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSal_ReWashDetlRec>& Definition();

    using TableFrame::InsertRecord;

protected:
    const tables::TableDef<TtSal_ReWashDetlRec>& Def() const override { return Definition(); }
};

} // namespace counter
