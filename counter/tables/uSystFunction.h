#pragma once
// The function catalogue of the rights: one row per function number with the
// rights that apply to it. The login adds the rows a newer program needs.

#include "counter/tables/uRightFlags.h"

namespace counter {

struct TtFunctionRec : TRightFlags {
    int fID = 0;       // function number
    int fModuleID = 0; // the area: first digit of the number
    QString fActionName;
    QString fName;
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
