/*
 * Gives callers the insert of a module and the check that one exists, both done by TableFrame from
 * the column definition that Def() hands it.
 */
#pragma once
// The modules ("子系统") of the function catalogue.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtModuleRec {
    int fID = 0;
    QString fName;
};

class TtModule : public tables::TableFrame<TtModuleRec> {
public:
    explicit TtModule(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtModuleRec>& Definition();

    using TableFrame::InsertRecord;
    using TableFrame::RecordExists;

protected:
    const tables::TableDef<TtModuleRec>& Def() const override { return Definition(); }
};

} // namespace counter
