#pragma once
// The hooks of the storage places: how many garments hang on each, whether
// it takes more, and the order that occupies it.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtBas_HangPointRec {
    QString sStkNo;
    int nHookNo = 0;
    int nQty = 0;
    int nHangFlag = 1; // 1 usable, 0 full
    QString sDocNo;
    int nChanged = 0; // in memory: 1 when the caller must write the hook back
};

class TtBas_HangPoint : public tables::TableFrame<TtBas_HangPointRec> {
public:
    explicit TtBas_HangPoint(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtBas_HangPointRec>& Definition();

    using TableFrame::DeleteRecords;
    using TableFrame::InsertRecord;
    using TableFrame::LockRecords;
    using TableFrame::UpdateRecord;

    int IndexOfHook(const QString& code, int hookNo);
    // A usable hook of the place that already holds the order.
    bool FindDocHook(const QString& code, const QString& docNo, TtBas_HangPointRec& out);
    // The usable, empty hook of the place with the lowest number above afterHook.
    bool NextFreeHook(const QString& code, int afterHook, TtBas_HangPointRec& out);
    // Writes one hook back, keyed by its place and number.
    bool UpdateHook(const TtBas_HangPointRec& r);

protected:
    const tables::TableDef<TtBas_HangPointRec>& Def() const override { return Definition(); }
    void InitMemoryFields(TtBas_HangPointRec& r) const override { r.nChanged = 0; }
};

} // namespace counter
