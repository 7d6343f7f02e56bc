#pragma once
// The payment lines of the orders: one row for each kind of payment taken.

#include "counter/tables/TableFrame.h"

namespace counter {

// Kinds of a payment line.
enum PaymentKind { PayVoucher = 0, PayMemberCard = 1, PayCash = 2, PayBankCard = 3, PayHandheld = 4 };

struct TtSal_PaymentRec {
    QString sDocNo;
    int nIndexNo = 0; // from 1 within the order
    int nPosNo = 0;
    int nPayType = 0; // PaymentKind
    QString sCardNo;  // member card payments only
    int nInputType = -1;
    Currency cAmt;
    QString sEmployeeID;
    int nUpLoad = 0;
    QDateTime dtPayDate; // the moment it was paid: the shift it belongs to
};

class TtSal_Payment : public tables::TableFrame<TtSal_PaymentRec> {
public:
    explicit TtSal_Payment(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSal_PaymentRec>& Definition();

    using TableFrame::InsertRecord;
    // The order's highest line number plus one (1 for an order without
    // lines). Call it holding the order's header locked: the lines of one
    // order are numbered by one counter at a time, and a counter saving
    // another order never waits for it.
    int NextIndexNo(const QString& docNo);

protected:
    const tables::TableDef<TtSal_PaymentRec>& Def() const override { return Definition(); }
};

} // namespace counter
