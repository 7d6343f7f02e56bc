#pragma once
// Order, refund and re-wash numbering and garment tag numbering. One row.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtSys_DocSetRec {
    QString sEXPrefix;
    int nSuffixLong = 0;
    int nSuffixStart = 0;
    int nHandwork = 0;
    QString sRefundPrefix;
    int nRefundSuff = 0;
    int nRefundStart = 0;
    int nClotherType = 0;
    int nType1 = 0;
    QString sClothesPrefix;
    int nClothesSuff = 0;
    int nClotherStart = 0;
};

class TtSys_DocSet : public tables::TableFrame<TtSys_DocSetRec> {
public:
    explicit TtSys_DocSet(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSys_DocSetRec>& Definition();

    using TableFrame::DeleteRecords;
    using TableFrame::InsertRecord;
    // The row read again under its lock inside the caller's write
    // transaction; false when the settings were never saved.
    bool LockRow(TtSys_DocSetRec& out) { return LockFirst({}, out); }

protected:
    const tables::TableDef<TtSys_DocSetRec>& Def() const override { return Definition(); }
};

} // namespace counter
