#pragma once
// The handheld terminals' records the shop did not take into the card
// journal as they came (a card lost before them, returned, re-issued onto a
// new chip, of another shop without a chip): kept at the shop, with their
// reason, from the moment of the import that met them, whatever the
// terminal or its memory card does next, until a manager settles each one
// (charged to its card later, or settled by hand with a note). Never sent
// to the centre: what is settled reaches it as the journal row it became.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtCst_CardExchangeRec;

struct TtCst_TermRefusedRec {
    int nID = 0; // numbered by the database
    // The record as the terminal made it.
    QString sCardNo;
    int nFlag = 0; // 3 top-up, 4 payment by the card
    QDateTime dtYmd;
    Currency cCashPay;   // principal part
    Currency cFreeCost;  // bonus part
    Currency cLeftAmt;   // balance after, as the terminal saw it
    Currency cCashAfter; // principal after, as the terminal saw it
    Currency cFreeAfter; // bonus after, as the terminal saw it
    int nTermCount = 0;  // the terminal's transaction counter
    QString sDocNo;      // the terminal's number of the record
    QString sShopNo;     // the terminal's shop
    int nPos = 0;
    int nSource = 0; // 1 memory card, 2 serial download
    // Why it was not taken, when and by whom.
    QString sReason;
    QDateTime dtRefused;
    QString sEmployee;
    // 0 waiting, 1 charged to its card since (sExchID the journal row), 2
    // settled by hand (sNote says how).
    int nState = 0;
    QDateTime dtSettled;
    QString sSettledBy;
    QString sExchID;
    QString sNote;
};

class TtCst_TermRefused : public tables::TableFrame<TtCst_TermRefusedRec> {
public:
    explicit TtCst_TermRefused(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtCst_TermRefusedRec>& Definition();

    using TableFrame::GetRecord;  // by nID
    using TableFrame::LockRecord; // by nID, inside the caller's transaction
    using TableFrame::UpdateRecord;

    static constexpr int kMemoryCard = 1, kSerial = 2;
    static constexpr int kWaiting = 0, kCharged = 1, kSettled = 2;

    // Inside the import's transaction: keeps the record with its reason,
    // unless the same record (card, kind, moment and the terminal's number)
    // is kept already, whose reason then becomes this one.
    bool Keep(const TtCst_CardExchangeRec& record, int source, const QString& reason, const QString& employee,
              const QDateTime& now);
    // The records still waiting (all: those settled too), newest first.
    void LoadList(bool all);
    // The record as the journal row it would become.
    static TtCst_CardExchangeRec JournalRow(const TtCst_TermRefusedRec& r);

protected:
    const tables::TableDef<TtCst_TermRefusedRec>& Def() const override { return Definition(); }
};

} // namespace counter
