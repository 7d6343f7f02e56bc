#pragma once
// The cash drawer row of each POS: the float, the cash and voucher takings
// since the last shift close, and the POS's last business day.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtSal_MoneyBoxRec {
    int nPosNo = -1;
    Currency cBakAmt; // float kept as change money; the drawer's cash is cBakAmt + cCash
    Currency cCash;   // cash taken since the last shift close
    Currency cTicket; // vouchers taken since the last shift close
    QDateTime dtStartDate;
    QString EmployeeNo;
    QDateTime dtYmd; // last business day (whole day)
    int nSts = 0;
};

class TtSal_MoneyBox : public tables::TableFrame<TtSal_MoneyBoxRec> {
public:
    explicit TtSal_MoneyBox(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSal_MoneyBoxRec>& Definition();

    using TableFrame::InsertRecord;
    using TableFrame::RecordExists; // by nPosNo
    using TableFrame::UpdateRecord;

    // The POS's row. The record is first set to nPosNo -1 and zero amounts,
    // which it keeps (with false) when the POS has no row.
    bool GetRecord(int posNo, TtSal_MoneyBoxRec& out);
    // Holds the POS's row under its write lock until the caller's transaction
    // ends; the drawer is the last row of a money path to be locked.
    bool Lock(int posNo);
    // Adds cash and vouchers (negative to take money back) to the POS's row
    // as a relative update under its write lock, creating the row (float 0,
    // created now by employeeId, business day today) when the POS has none.
    // Runs in the caller's transaction.
    bool AddAmounts(int posNo, const Currency& cash, const Currency& ticket, const QString& employeeId);
    // The shift close: takings back to 0; float and dates stay.
    bool ResetAmounts(int posNo);

protected:
    const tables::TableDef<TtSal_MoneyBoxRec>& Def() const override { return Definition(); }
};

} // namespace counter
