#pragma once
// Re-wash documents, one header per re-wash, numbered from the counter that
// refunds and re-washes share.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtSal_ReWashMastRec {
    QString sDocNo;
    QString sSalNo; // the order re-washed
    QDateTime dtDate;
    QString sPayMethod; // the counter writes it empty
    Currency cCash;
    Currency cTicket;
    QString sRemarks;
    int nPosNo = 0;
    QString sEmployeeID;
    QString sPermiter;
    int nUpLoad = 0;
};

class TtSal_ReWashMast : public tables::TableFrame<TtSal_ReWashMastRec> {
public:
    explicit TtSal_ReWashMast(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSal_ReWashMastRec>& Definition();

    using TableFrame::InsertRecord; // nUpLoad written 0

    // The next number of the counter refunds share (TakeRefundNo).
    QString NextRefundNo();

protected:
    const tables::TableDef<TtSal_ReWashMastRec>& Def() const override { return Definition(); }
};

} // namespace counter
