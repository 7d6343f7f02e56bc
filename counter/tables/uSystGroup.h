#pragma once
// The user groups (roles). An operator's nRoleID is a group's fID, and the
// rights view reports it as fUserID.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtGroupRec {
    int fID = 0;   // group id
    QString fCode; // group number, unique
    QString fName;
    QString fNotes;
};

class TtGroup : public tables::TableFrame<TtGroupRec> {
public:
    explicit TtGroup(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtGroupRec>& Definition();

    using TableFrame::DeleteRecords;
    using TableFrame::InsertRecord;

protected:
    const tables::TableDef<TtGroupRec>& Def() const override { return Definition(); }
};

} // namespace counter
