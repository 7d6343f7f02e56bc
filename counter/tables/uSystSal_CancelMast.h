#pragma once
// Voids of orders, one row per void under a running number.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtSal_CancelMastRec {
    int nIndexNo = 0;
    QString sSalNo; // the order voided
    QDateTime dtCancelDate;
    Currency cAmt; // the order's amount
    QString sRemarks;
    int nPosNo = 0;
    QString sEmployeeID;
    QString sPermiter;
    int nUpLoad = 0;
};

class TtSal_CancelMast : public tables::TableFrame<TtSal_CancelMastRec> {
public:
    explicit TtSal_CancelMast(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSal_CancelMastRec>& Definition();

    using TableFrame::InsertRecord; // nUpLoad written 0

    // The highest running number plus one (1 for none); inside a write
    // transaction under the table's write lock.
    int NextIndexNo() { return NextNumber(QStringLiteral("nIndexNo")); }

protected:
    const tables::TableDef<TtSal_CancelMastRec>& Def() const override { return Definition(); }
};

} // namespace counter
