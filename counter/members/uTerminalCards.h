#pragma once
// The card rows a batch of handheld terminal records moves, taken as every
// card writer takes them: inside the import's write transaction, each under
// its lock, in card-number order, with TtCst_Card::LockForTerminal's checks.
// A record of a card reported lost or returned, or of another shop's card
// without a chip, is refused with its reason and moves nothing. A card
// without a chip that was re-issued since is carried by its new card, where
// the re-issue put its balance; a chip card re-issued since is refused, since
// its balance is on the new chip, which is not at the counter.

#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_CardExchange.h"

#include <functional>
#include <map>
#include <vector>

namespace counter {

// What becomes of one record, after TTerminalCards::Lock.
struct TTerminalTake {
    bool skip = false;             // already in the journal: written before
    QString refusal;               // why it is refused; nothing of it is written
    TtCst_CardExchangeRec row;     // the journal row to write: the record, on the card it moves
    TtCst_CardRec* card = nullptr; // that card's row, locked; null: no row here, the journal row alone
};

// A record the import did not take as it came, told to the clerk: refused
// (nothing of it written) or carried by the re-issue's new card (newCardNo).
struct TTerminalNote {
    QString cardNo;
    QDateTime dtYmd;
    Currency amount;
    QString refusal;
    QString newCardNo;
};
// The refused records with their reasons, then those carried by a new card;
// empty when there is none.
QString TerminalNotesText(const std::vector<TTerminalNote>& notes);

class TTerminalCards {
public:
    // cards: the import's card object on its connection, with this shop set.
    explicit TTerminalCards(TtCst_Card& cards);

    // Inside the caller's write transaction: reads where the re-issues of the
    // cards took them, then locks and checks every card row the records of
    // cardNos may move (the cards and their new cards) in card-number order.
    // False when a re-issue was saved between that read and the locks: the
    // caller's transaction runs again from its start.
    bool Lock(const std::vector<QString>& cardNos);
    // What becomes of record (whose card Lock took when moves is true; a
    // record that moves no card is written as it is unless it is in the
    // journal already). A record refused or carried by a new card is noted.
    TTerminalTake Take(TtCst_CardExchange& journal, const TtCst_CardExchangeRec& record, bool moves);
    // The records Take refused or gave a new card, in turn.
    const std::vector<TTerminalNote>& Notes() const { return notes_; }

private:
    // The card a record of cardNo moves: cardNo, or the new card a re-issue
    // gave it, with its locked row (null when there is none) or the refusal.
    struct Card {
        QString cardNo;
        TtCst_CardRec* row = nullptr;
        QString refusal;
    };
    Card cardFor(const QString& cardNo);
    struct Locked {
        bool found = false;
        TtCst_CardRec row;
        QString refusal;
    };
    // Where the re-issue log takes each card of cardNos, following each new
    // card that was re-issued again.
    std::map<QString, QString> readReissues(const std::vector<QString>& cardNos);

    TtCst_Card& cards_;
    std::map<QString, QString> reissued_; // old card -> its new card
    std::map<QString, Locked> locked_;
    std::vector<TTerminalNote> notes_;
};

// Runs an import's transaction: tryOnce (one whole try, which sets again
// when TTerminalCards::Lock found a re-issue between its reads) runs again
// while that happens, a few times at most, and once more when the server gave
// it up for a lock conflict. False when it failed; cause then holds the
// database's reason.
bool RunTerminalImport(db::Connection& c, const std::function<bool(bool& again)>& tryOnce, QString& cause);

} // namespace counter
