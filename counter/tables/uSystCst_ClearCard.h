#pragma once
// The log of cards whose balance was cleared.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtCst_ClearCardRec {
    QString sCardNo;
    QDateTime dtYmd;
    QString sEmployeeNo;
    int nPosNo = 0;
    Currency cInputCash; // principal balance cleared
    Currency cFreeCost;  // bonus balance cleared
    int nID = 0;           // row number (NextIndexNo)
    int nUpLoad = 0;
};

class TtCst_ClearCard : public tables::TableFrame<TtCst_ClearCardRec> {
public:
    explicit TtCst_ClearCard(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtCst_ClearCardRec>& Definition();

    using TableFrame::InsertRecord;
    // Largest nID plus one (1 on an empty table); locks the table inside a
    // write transaction.
    int NextIndexNo() { return NextNumber(QStringLiteral("nID")); }

protected:
    const tables::TableDef<TtCst_ClearCardRec>& Def() const override { return Definition(); }
};

} // namespace counter
