#pragma once
// The handheld import from the memory card without its window: the pre-read
// of the terminal's transaction image into rows of the card journal, the
// balance changes those rows would make, and the import in one transaction.
//
// Only a card read whole is imported: a read that fails part way leaves no
// rows. The memory card is emptied after the import has been committed, so
// a failed import leaves the card as it was. The balances a memory card
// carries are not authenticated: the import shows them and needs the
// operator's confirmation before it writes them.

#include "counter/members/uTerminalCards.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_CardExchange.h"

#include <functional>
#include <vector>

namespace counter {

class TMCImport {
public:
    explicit TMCImport(db::Connection& c);

    // The shop and POS of the rows, the operator the pre-read gives them.
    QString ShopNo;
    int PosNo = 0;

    TtCst_CardExchange Exchanges; // the import set, in list order
    TtCst_Card Cards;
    // Header of the last pre-read.
    int RecordCount = 0;
    QString CardTotalConsume, CardTotalIncome, CashTotalConsume;
    QDateTime ReadMoment;
    // Set by a pre-read that read the whole card; the import then empties it.
    bool CardRead = false;
    // The records the last import refused (a card lost before them,
    // returned, re-issued onto a new chip, of another shop without a chip)
    // or gave to a re-issue's new card.
    std::vector<TTerminalNote> Notes;

    enum class ReadResult { Done, Failed, Empty };
    // Replaces the import set with the card's records. progress(n, count)
    // after each record. A failure leaves the set empty (after its box).
    ReadResult PreRead(int port, int baud, const QString& operatorId, const QDateTime& now,
                       const std::function<void(int, int)>& progress = {});

    struct TBalanceChange {
        QString sCardNo;
        Currency principalBefore, bonusBefore;
        Currency principalAfter, bonusAfter;
        int counterBefore = 0, counterAfter = 0;
    };
    // What the import would make of the card rows: per card, the balances
    // now and after its rows not yet in the journal (ApplyToCard), read under
    // the import's locks and checks.
    std::vector<TBalanceChange> PlanBalanceChanges();
    static QString BalanceChangeText(const std::vector<TBalanceChange>& changes);

    enum class ImportResult { Done, NoData, Declined, Failed };
    // Writes the set in one transaction (after `confirm` accepted the balance
    // changes, when there are any), leaving out rows already in the journal;
    // the records whose card refuses them are kept at the shop with their
    // reason (TtCst_TermRefused) in the same transaction and listed, the rest
    // is imported. Then empties the memory card when it was read whole and
    // is still the card read. A card that cannot be emptied is reported; the
    // import stays.
    ImportResult Import(int port, int baud, const QString& operatorId, const QDateTime& now,
                        const std::function<bool(const std::vector<TBalanceChange>&)>& confirm);

    // The row made from a memory card record; false when its time or money
    // fields do not convert.
    bool MakeRow(const QByteArray& record, const QString& operatorId, TtCst_CardExchangeRec& row);

    static int FlagOfKind(QChar kind);
    static QString KindText(QChar kind);
    static QString FlagText(int flag);

private:
    // The cards the set's card rows move, locked (TTerminalCards::Lock).
    bool lockCards(TTerminalCards& cards);
    // One try of the import's transaction: the set's rows not yet in the
    // journal, and their cards. False when a write or the commit failed, or
    // (again set) when a re-issue came between its reads: nothing is written.
    bool writeRows(const QString& operatorId, const QDateTime& now, int& skipped, bool& again);
    // The card in the reader still holds what the last pre-read read.
    bool CardUnchanged(int port, int baud);

    // The count bytes and the records as the pre-read read them.
    std::vector<QByteArray> readImage_;
};

} // namespace counter
