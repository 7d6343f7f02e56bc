#pragma once
// Refund and claim documents, one header per refund, numbered from the
// counter that refunds and re-washes share.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtSal_RefundMastRec {
    QString sDocNo;
    QString sSalNo; // the order refunded
    QDateTime dtYmd;
    QString sType; // "退款", "索赔" or "退款和索赔"
    Currency cCash;
    Currency cTicket;
    QString sRemarks;
    int nPosNo = 0;
    QString sEmployeeID;
    QString sPermiter;
    int nUpLoad = 0;
};

// Takes the next refund or re-wash number and advances the shared counter,
// inside the caller's transaction under the counter row's write lock. Empty,
// after a "数据信息" box, when no number was taken (no counter row, a number
// longer than 20 characters, a failed update).
QString TakeRefundNo(db::Connection& c);

class TtSal_RefundMast : public tables::TableFrame<TtSal_RefundMastRec> {
public:
    explicit TtSal_RefundMast(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSal_RefundMastRec>& Definition();

    using TableFrame::InsertRecord; // nUpLoad written 0

    QString NextRefundNo() { return TakeRefundNo(Connection); }
    // True when the order already has a refund document.
    bool RecordExists(const QString& salNo);

protected:
    const tables::TableDef<TtSal_RefundMastRec>& Def() const override { return Definition(); }
};

} // namespace counter
