#pragma once
// The rights each user group holds on each function, and the view vUserRight
// that every rights check reads.

#include "counter/tables/uRightFlags.h"

namespace counter {

struct TtGroupRightRec : TRightFlags {
    int fGroupID = 0;
    int fFunctionID = 0;
};

class TtGroupRight : public tables::TableFrame<TtGroupRightRec> {
public:
    explicit TtGroupRight(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtGroupRightRec>& Definition();

    using TableFrame::DeleteRecords;
    using TableFrame::InsertRecord;

    // The statement that creates vUserRight: the rights of every existing
    // group on every catalogued function, written once for both engines.
    static QString CreateUserRightViewText();

protected:
    const tables::TableDef<TtGroupRightRec>& Def() const override { return Definition(); }
};

} // namespace counter
