#pragma once
// Card input devices of each shop and POS: number entry, contact reader, Mifare reader.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtCardUseRec {
    int nID = 0;
    int nType = 0;
    int nPort = 0;
    int nMacType = 0;
    int nBaud = 0;
    int nSts = 0;
    int nPosNo = 0;
    QString sShopNo;
};

class TtCardUse : public tables::TableFrame<TtCardUseRec> {
public:
    explicit TtCardUse(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtCardUseRec>& Definition();

    using TableFrame::DeleteRecords;
    using TableFrame::InsertRecord;

protected:
    const tables::TableDef<TtCardUseRec>& Def() const override { return Definition(); }
};

} // namespace counter
