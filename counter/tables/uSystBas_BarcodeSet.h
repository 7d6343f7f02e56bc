#pragma once
// Ranges of preprinted garment tag numbers, several per POS.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtBas_BarcodeSetRec {
    int nPosNo = 0;
    int nSeqNo = 0;
    int nStartNo = 0;
    int nEndNo = 0;
    int nUsed = 0; // in memory: 1 once a number was taken from this range in the current save
};

class TtBas_BarcodeSet : public tables::TableFrame<TtBas_BarcodeSetRec> {
public:
    explicit TtBas_BarcodeSet(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtBas_BarcodeSetRec>& Definition();

    using TableFrame::DeleteRecords;
    using TableFrame::InsertRecord;
    using TableFrame::UpdateRecord;

    // This POS's ranges in range order, read inside the caller's write
    // transaction under their rows' lock (a numbering row of the lock order,
    // counter/tables/RowLocks.h), so a range's numbers go out once.
    void LockPosRanges(int posNo);
    // Writes the range's next number; its other columns stay as stored.
    bool SetStartNo(const TtBas_BarcodeSetRec& r);

protected:
    const tables::TableDef<TtBas_BarcodeSetRec>& Def() const override { return Definition(); }
};

} // namespace counter
