#pragma once
// The function catalogue of the rights: one row per function number with the
// rights that apply to it. The login adds the rows a newer program needs.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtFunctionRec {
    int fID = 0;        // function number
    int fModuleID = 0;  // the area: first digit of the number
    QString fActionName;
    QString fName;
    bool fRun = false;
    bool fInsert = false;
    bool fEdit = false;
    bool fDelete = false;
    bool fPrint = false;
    bool fConfirm = false;
    bool fCancel = false;
    bool fFinish = false;
    bool fStart = false;
    bool fOther2 = false;
    bool fOther3 = false;
    bool fOther4 = false;
    bool fOther5 = false;
};

class TtFunction : public tables::TableFrame<TtFunctionRec> {
public:
    explicit TtFunction(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtFunctionRec>& Definition();

    // A row with this function number exists; a failing query reaches the caller.
    using TableFrame::RecordExists;
    // False, after the "数据信息" box, when the insert fails.
    using TableFrame::InsertRecord;

protected:
    const tables::TableDef<TtFunctionRec>& Def() const override { return Definition(); }
};

} // namespace counter
