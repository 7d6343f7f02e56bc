#pragma once
// Order headers, one row per order, and the order numbers taken from the
// counter row of tSys_DocSet.

#include "counter/tables/TableFrame.h"

#include <cstdint>

namespace counter {

struct TtSys_DocSetRec;

struct TtSal_RecMastRec {
    QString sDocNo;
    QString sHangNo;
    QString sBackNo;
    QDateTime dtYmd;
    QString sCstNo;
    QString sCstName;
    int nSex = 0;
    QString sAddress;
    QString sTel;
    QString sMobile;
    int nClothesQty = 0;
    int nPayType = 0;
    QDateTime dtPayDate;
    QDateTime dtPlanDate;
    QDateTime dtCloseDate;
    QDateTime dtRecvDate;
    int nPayFlag = 0;
    QString sRecvEmployee;
    QString sSendEmployee;
    int nIsClose = 0;
    int nLoseFlag = 0;
    QString sCardNo;
    int nKeepDays = 0;
    Currency cKeepCost;
    Currency cPlusCost;
    Currency cTotalAmt;
    Currency cCash;
    Currency cCardPay;
    Currency cTicketCost;
    Currency cChgTicket;
    int nPayTime = 0;
    QString sMemo;
    Currency cFavAmt;
    Currency cRatioAmt;
    Currency cDisAmt;
    int nSpecFlag = 0;
    int nPos = 0;
    int nUpLoad = 0;
    QString sDiscountName;
    QString sIDCard;
    Currency cTotalCost;
    Currency cChange; // in memory only: the change given, set by payment for the receipt
    Currency cCredit;
    Currency cPDAPay;
};

// Order numbers are at most this many characters.
inline constexpr int kMaxDocNoLength = 20;

// The order number for one counter value, or why none can be made.
struct DocNoResult {
    QString docNo; // empty when none can be made
    QString error; // the message for the clerk; empty on success
    bool ok() const { return error.isEmpty(); }
};

// Prefix followed by the counter in decimal, padded with zeros in front to
// `digits` digits and never cut. Refused when the number would be longer than
// kMaxDocNoLength characters, or when the counter is negative or cannot be
// advanced within the counter column (a 32-bit integer): advancing it would
// fail or wrap and hand out a number again.
DocNoResult MakeDocNo(const QString& prefix, std::int64_t counter, int digits);

// The columns of one of tSys_DocSet's counters: its next value, its number
// of digits, its prefix; extraDigits is added to the stored digit count.
struct DocCounterColumns {
    QString start;
    QString length;
    QString prefix;
    int extraDigits = 0;
};

// Takes the next number of a counter and advances it, inside the caller's
// transaction (its own when none is open), holding the counter row's write
// lock until that transaction ends, so two counters never take the same
// number. Empty when no number was taken (no counter row, a number too long,
// a counter at its end, a failed read or update): inside the caller's
// transaction the reason is that transaction's failure, for the caller's one
// message; on its own it is shown in a "数据信息" box.
QString TakeCounterNumber(db::Connection& c, const DocCounterColumns& cols);
// The number TakeCounterNumber would give now; writes nothing.
QString PeekCounterNumber(db::Connection& c, const DocCounterColumns& cols);

class TtSal_RecMast : public tables::TableFrame<TtSal_RecMastRec> {
public:
    explicit TtSal_RecMast(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSal_RecMastRec>& Definition();

    using TableFrame::GetRecord; // the change field keeps the caller's value
    using TableFrame::InsertRecord;
    using TableFrame::LockRecord; // by sDocNo
    using TableFrame::UpdateRecord;

    // Takes the next order number (TakeCounterNumber on the order counter).
    QString TakeDocNo();
    // The same, handing back the whole numbering row as it was read under
    // its lock (the tag numbering a new order's garments follow), so that the
    // save need not read it again.
    QString TakeDocNo(TtSys_DocSetRec& numbering);
    // The number TakeDocNo would give now; writes nothing. Empty, after the
    // same box, when no number can be made.
    QString PeekDocNo();

protected:
    const tables::TableDef<TtSal_RecMastRec>& Def() const override { return Definition(); }
};

} // namespace counter
