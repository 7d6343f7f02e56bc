#pragma once
// Storage places: rails or garment conveyors with a range of numbered hooks.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtBas_StoreRec {
    QString sStkNo;
    QString sStkName;
    int nStartPoint = 0;
    int nEndPoint = 0;
    int nCanHangQty = 0; // garments one hook takes
    bool nAutoBelt = false;
    int nWaitLong = 0;
    int nPointQty = 0;
    bool nBeltFlag = false;
    int nCom = 0;      // conveyor port, 0 is COM1
    int nLastHook = 0; // last hook given out; the free-hook search continues after it
    int nType = 0;
    int nChanged = 0; // in memory: 1 when the hanging form must write the row back
};

class TtBas_Store : public tables::TableFrame<TtBas_StoreRec> {
public:
    explicit TtBas_Store(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtBas_StoreRec>& Definition();

    using TableFrame::GetRecord; // by sStkNo
    using TableFrame::LockRecord; // by sStkNo, inside the caller's transaction
    using TableFrame::InsertRecord;
    using TableFrame::UpdateRecord;

    int IndexOfStkNo(const QString& code);
    bool SetLastHook(const QString& code, int hookNo);

protected:
    const tables::TableDef<TtBas_StoreRec>& Def() const override { return Definition(); }
    void InitMemoryFields(TtBas_StoreRec& r) const override { r.nChanged = 0; }
};

} // namespace counter
