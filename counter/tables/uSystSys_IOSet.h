#pragma once
// Peripheral settings of one POS: member card reader, other-shop card rule, customer display.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtSys_IOSetRec {
    int nPosNo = 0;
    int nICMk = 0;
    int nICCom = 0;
    int nICRate = 0;
    int nICType = 0;
    int nFreeFlag = 0;
    int nDisplayMk = 0;
    int nDisplayCom = 0;
    int nDisplayRate = 0;
    int nStandard = 0;
};

class TtSys_IOSet : public tables::TableFrame<TtSys_IOSetRec> {
public:
    explicit TtSys_IOSet(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSys_IOSetRec>& Definition();

    using TableFrame::DeleteRecords;
    using TableFrame::InsertRecord;

protected:
    const tables::TableDef<TtSys_IOSetRec>& Def() const override { return Definition(); }
};

} // namespace counter
