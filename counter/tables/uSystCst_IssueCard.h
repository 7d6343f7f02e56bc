#pragma once
// The log of card re-issues: the old card, the new card that replaces it, the fee.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtCst_IssueCardRec {
    QString sCardNo1; // the old card
    QString sCardNo2; // the new card
    int nCardType = 0;
    Currency cCashPay; // fee taken for the re-issue
    QDateTime dtYmd;
    QString sEmployeeID;
    int nPosNo = 0;
    int nID = 0; // row number (NextIndexNo)
};

class TtCst_IssueCard : public tables::TableFrame<TtCst_IssueCardRec> {
public:
    explicit TtCst_IssueCard(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtCst_IssueCardRec>& Definition();

    // The insert leaves nUpLoad out: its default 0 marks the row as not sent.
    using TableFrame::DeleteRecords;
    using TableFrame::InsertRecord;
    using TableFrame::RecordExists; // by the old card: it has been replaced already

    // Largest nID plus one (1 on an empty table); locks the table inside a
    // write transaction.
    int NextIndexNo() { return NextNumber(QStringLiteral("nID")); }
    // The first row of the caller's condition into r; false (r untouched) when none.
    bool FindRecord(const db::Where& where, TtCst_IssueCardRec& r);

protected:
    const tables::TableDef<TtCst_IssueCardRec>& Def() const override { return Definition(); }
};

} // namespace counter
