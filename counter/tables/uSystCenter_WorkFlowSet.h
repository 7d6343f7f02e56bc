#pragma once
// The processing steps of the washing centre. Steps 9 and 10 are the
// quality-check and sending steps; 0 stamps a garment's send date.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtCenter_WorkFlowSetRec {
    int nFlowNo = 0;
    QString sFlowName;
};

class TtCenter_WorkFlowSet : public tables::TableFrame<TtCenter_WorkFlowSetRec> {
public:
    explicit TtCenter_WorkFlowSet(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtCenter_WorkFlowSetRec>& Definition();

    // Position of the first loaded step with this number (it becomes
    // CurrentRecord), -1 when none.
    int IndexOfFlowNo(int flowNo);

protected:
    const tables::TableDef<TtCenter_WorkFlowSetRec>& Def() const override { return Definition(); }
};

} // namespace counter
