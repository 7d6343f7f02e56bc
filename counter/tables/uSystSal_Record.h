#pragma once
// The shift records: what a cashier took in a shift, saved when the shift is
// closed, and the same sums computed for any period over any POS and
// operator (or all of them) for the back office.
//
// A shift is the half-open period [previous close, close): a row stamped at
// the very moment of a close belongs to the next shift. A close ends its
// shift after every moment already stamped (TtSal_Record::CloseMoment).

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtSal_RecordRec {
    QDateTime dtStart, dtEnd;
    // paid at receiving
    Currency cSaleCash, cSaleCard, cSaleTicket;
    Currency cSaleCredit, cSalePDA;
    // paid at pickup
    Currency cSaleCash1, cSaleCard1, cSaleTicket1;
    Currency cSaleCredit1, cSalePDA1;
    Currency cPdaCash, cPdaCard, cHangAmt, cShopCard;
    int nNewCards = 0;
    Currency cCardInput, cPdaCardInput, cTicketSale, cFreeCard, cFreeTicket;
    int nRefundQty = 0;
    Currency cRefundCash, cRefundTicket;
    int nCancelQty = 0;
    Currency cCancelAmt;
    int nBackQty = 0;
    Currency cBackAmt;
    int nReNewQty = 0;
    Currency cReNewAmt;
    int nClothesQty = 0;
    Currency cFinalTicket, cFinalCash, cInitialTicket, cInitialCash; // always 0
    int nBillQty = 0;
    QDateTime cCloseDate;
    QString sEmployeeID; // empty: every operator
    int nPos = 0;        // -1: every POS
    int nDocNo = 0;
    Currency cTotalCash;  // actual cash income
    Currency cCardReturn; // negative: paid back for returned cards
    Currency cRenewCash, cRenewFree, cCardInputCash, cCardInputCredit;

    // Any takings, movement or count in the period, or cash the close takes
    // from the drawer (a sale voided at another POS leaves only that); the
    // re-issue sums and the cash and bank-card parts of card payments do not
    // count.
    bool HasBusiness() const;
};

class TtSal_Record : public tables::TableFrame<TtSal_RecordRec> {
public:
    explicit TtSal_Record(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSal_RecordRec>& Definition();

    using TableFrame::InsertRecord;

    // The earliest moment the shifts of this system start from: a POS and
    // operator never closed have their first shift start here.
    static QDateTime EarliestTime();

    // A shift close ends its periods at a moment it takes after this lock;
    // inside its transaction, first of its locks. Keeps the money actions of
    // MomentAfterCloses out until the close's transaction ends.
    static void LockForClose(db::Connection& c);
    // The moment a shift close ends its periods at, taken after LockForClose:
    // the clock's next millisecond (it waits for it). An action that
    // committed before the close may have stamped this very millisecond, and
    // its cash is in the drawer the close empties: it falls in the closed
    // shift. Every action after the close stamps this moment or later and
    // falls in the next one.
    static QDateTime CloseMoment();
    // The moment a money action (a sale, a pickup payment, a void, refund or
    // re-wash, a card issue, top-up or other card desk action) stamps on what
    // it writes, taken inside its transaction before any other lock: a shift
    // close already running has ended by then, and one that starts waits for
    // the action. So a close never ends its period after a moment whose rows
    // it could not yet see, and every payment falls in exactly one shift.
    static QDateTime MomentAfterCloses(db::Connection& c);

    // Greatest record number plus one (1 for none); inside a write
    // transaction under the table's write lock.
    int NextDocNo();
    // The moment of the last close of this POS and operator, or EarliestTime().
    QDateTime LastCloseTime(int posNo, const QString& employeeId);
    // Orders received in [start, end) that are not void; posNo -1 and an
    // empty operator mean every POS and every operator.
    int CountBills(int posNo, const QString& employeeId, const QDateTime& start, const QDateTime& end);
    // Computes the sums of [start, end) into a new record appended to
    // Records. With save 1 and any business in the period the record is
    // numbered and inserted (in the caller's transaction); false only when
    // that insert fails (the record stays in Records). A database error while
    // summing reaches the caller and appends nothing.
    bool ComputeShift(int posNo, const QString& employeeId, const QDateTime& start, const QDateTime& end, int save);
    // The summary's sums and counts become the totals of every record in
    // Records; its period, POS and operator are left at 0 for the caller.
    void SumRecords(TtSal_RecordRec& summary) const;

protected:
    const tables::TableDef<TtSal_RecordRec>& Def() const override { return Definition(); }
};

} // namespace counter
