#pragma once
// The card rows a batch of handheld terminal records moves, taken as every
// card writer takes them: inside the import's write transaction, each under
// its lock, in card-number order, with TtCst_Card::LockForTerminal's checks.
// A record of a card returned, or of another shop's card without a chip, is
// refused with its reason and moves nothing. A card reported lost takes the
// records made before its loss (charged to the card, or to the new card of a
// re-issue since, where the re-issue put its balance, when that new card is a
// row alone) and refuses those made after. A card re-issued onto a chip
// refuses them: its balance is on the new chip, which is not at the counter.
// Every refused record is kept at the shop (TtCst_TermRefused) in the
// import's transaction.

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
    bool lost = false;             // that card was reported lost after the record: its row is the card now
};

// Where a batch of terminal records comes from.
enum class TTerminalSource {
    // The memory card: each record carries the terminal's balances after it,
    // which a chip card in use takes (the highest counter wins).
    MemoryCard = 1,
    // The serial download: a chip card in use is left to its chip, which its
    // row follows when the card is next used at the counter.
    Serial = 2,
};

// What a payment (4) or top-up (3) does to the card row it moves (locked). A
// card without a chip, and a lost card (its chip does not come back: the row
// is the card now), take the movement on what they hold now, so that the row
// stays equal to its journal, whatever the counter did with the card since:
// from the memory card a payment the bonus first, from the serial download
// the parts the terminal gives; the row's balance after becomes the card's.
// A chip card in use as its source says. Both count the amount in cSumCost.
// True when the card changed.
bool ApplyTerminalRecord(TtCst_CardRec& card, TtCst_CardExchangeRec& row, TTerminalSource source, bool lost);

// The text of a record refused for a loss reported before it.
QString LostBeforeRecordText(const QDateTime& lostAt);

// A record the import did not take as it came, told to the clerk: refused
// (nothing of it written) or carried by the re-issue's new card (newCardNo).
struct TTerminalNote {
    QString cardNo;
    QDateTime dtYmd;
    Currency amount;
    QString refusal;
    QString newCardNo;
};
// The refused records with their reasons (and where they are kept), then
// those carried by a new card; empty when there is none.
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
    // Writes a record Take took (neither skipped nor refused): its card
    // moved as ApplyTerminalRecord says, and its journal row numbered for
    // shopNo at now. False when a write failed.
    bool WriteTaken(TtCst_CardExchange& journal, TTerminalTake& take, TTerminalSource source, const QString& shopNo,
                    const QDateTime& now);
    // The records Take refused or gave a new card, in turn.
    const std::vector<TTerminalNote>& Notes() const { return notes_; }

private:
    // The card a record of cardNo moves: cardNo, or the new card a re-issue
    // gave it, with its locked row (null when there is none) or the refusal.
    struct Card {
        QString cardNo;
        TtCst_CardRec* row = nullptr;
        QString refusal;
        bool lost = false;
    };
    // The card a record of cardNo made at `when` moves.
    Card cardFor(const QString& cardNo, const QDateTime& when);
    using Locked = TtCst_Card::TTerminalCardRow;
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
