#pragma once
// The garments of the refund documents, one row per refunded garment.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtSal_RefundDetlRec {
    QString sDocNo;
    QString sSalNo;
    QString sClothesNo; // the garment's tag number (sSeqNo)
};

class TtSal_RefundDetl : public tables::TableFrame<TtSal_RefundDetlRec> {
public:
    explicit TtSal_RefundDetl(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSal_RefundDetlRec>& Definition();

    using TableFrame::InsertRecord;

protected:
    const tables::TableDef<TtSal_RefundDetlRec>& Def() const override { return Definition(); }
};

} // namespace counter
