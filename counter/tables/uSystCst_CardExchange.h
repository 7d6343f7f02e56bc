#pragma once
// The card journal: every money movement on a stored-value card, and the
// numbering of journal rows. Rows are only ever inserted.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtCst_CardExchangeRec {
    QString sCardNo;
    int nCardType = 0;
    Currency cCashPay; // principal part; negative for a card return
    int nInputType = 0;
    Currency cFreeCost; // bonus part
    QString sDocNo;
    QDateTime dtYmd;
    QString sEmployee;
    int nFlag = 0;       // kind of movement (0 issue, 1 top-up, 2 spending, ... 99 old-card import)
    Currency cLeftAmt; // balance after the movement
    QString sExchID;     // journal number (NextExchID)
    QString sNewShopNo;  // the card's own shop
    QString sShopNo;     // the shop of the movement
    int nPos = 0;
    int nUpLoad = 0;
    Currency cCardAmt;
    Currency cCash;   // issue and top-up only
    Currency cCredit; // issue and top-up only
    // In memory only, filled by the handheld import.
    Currency cCashAfter; // principal after the movement
    Currency cFreeAfter; // bonus after the movement
    int nTermCount = 0;  // the terminal's transaction counter
};

class TtCst_CardExchange : public tables::TableFrame<TtCst_CardExchangeRec> {
public:
    explicit TtCst_CardExchange(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtCst_CardExchangeRec>& Definition();

    // Only movements of kind 0 and 1 take money in cash or by bank card: for
    // every other kind cCash and cCredit are set to 0 in the record first.
    bool InsertRecord(TtCst_CardExchangeRec& r);
    // A row of that card, kind and exact moment exists.
    bool RecordExists(const QString& cardNo, int flag, const QDateTime& moment);
    // A terminal's movement already in the journal: the same card, kind,
    // moment and terminal document number (its counter or record number),
    // so that a terminal's data read twice is saved once.
    bool TerminalRowExists(const TtCst_CardExchangeRec& r);
    // The next free journal number of the day: shopNo + "yymmdd" + a six-digit
    // counter one above the day's highest; past 999999 the first free number
    // of the following day. Only numbers of that form count. Inside a write
    // transaction the table is locked first, so two counters never get the
    // same number; the insert that uses it takes it.
    QString NextExchID(const QString& shopNo, const QDateTime& date);
    // The card's type as its tCst_Card row records it; 0 when the card has no
    // row (the handheld import's value for an unknown card).
    int GetCardType(const QString& cardNo);

protected:
    const tables::TableDef<TtCst_CardExchangeRec>& Def() const override { return Definition(); }
};

} // namespace counter
