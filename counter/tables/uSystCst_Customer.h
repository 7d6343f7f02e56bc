#pragma once
// The shop's customers (members and walk-in customers) and the numbering of
// new customers.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtCst_CustomerRec {
    QString sNo; // customer number, the key (NextCustomerNo)
    QString sName;
    int nSex = 0; // 0 female, 1 male
    QDateTime dtBirthDay;
    QString sIDCard; // shown as the car plate number
    QString sAddress;
    QString sPostCode;
    QString sTel1;
    QString sTel2;
    QString sMobile;
    QString sJob;
    QDateTime dtRegDate;
    QDateTime dtLastTime;
    int nUpLoad = 0;
    int nSmsMk = 0;
    QString sCustomerType; // a tCst_CustomerType.sTypeName
};

class TtCst_Customer : public tables::TableFrame<TtCst_CustomerRec> {
public:
    explicit TtCst_Customer(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtCst_CustomerRec>& Definition();

    using TableFrame::DeleteRecords;
    using TableFrame::GetRecord;    // by sNo
    using TableFrame::InsertRecord; // nUpLoad is the record's value
    using TableFrame::RecordExists; // by sNo
    using TableFrame::UpdateRecord; // all 16 columns, sNo included

    // The next free customer number of the day: shopNo + "yymmdd" + a
    // three-digit counter one above the day's highest; after 999 the first
    // free number of the following day. Only numbers of that form count.
    // Inside a write transaction the table is locked first, so two counters
    // never get the same number; the insert that uses it takes it. A database
    // error reaches the caller.
    QString NextCustomerNo(const QString& shopNo, const QDateTime& date);
    // The member's last visit (and nUpLoad 0), every other column as stored:
    // a card action never puts back a name or telephone another counter
    // changed meanwhile. False after a failed write.
    bool SetLastVisit(const QString& no, const QDateTime& when);

protected:
    const tables::TableDef<TtCst_CustomerRec>& Def() const override { return Definition(); }
};

} // namespace counter
