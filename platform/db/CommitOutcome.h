#pragma once
// A commit whose answer never came: the server may have received it and
// committed (a backend stopped just after it read the COMMIT commits when it
// goes on), or not. Until the server says which, the work is neither saved
// nor failed, and doing it again could save it twice.

#include <QString>

namespace db {

class Connection;

enum class CommitOutcome { Committed, RolledBack, Unknown };

// The native code of an Error that refuses a transaction because an earlier
// commit's outcome is still unknown, or because that earlier commit turned out
// saved (doing the work again would save it twice). The text says it all; no
// failure is to be put before it.
inline constexpr const char* kCommitInDoubt = "commit-in-doubt";

// The server's id of a transaction, as text; asked inside the transaction
// before its COMMIT. Empty when the transaction wrote nothing (its outcome
// then does not matter) or the engine has no such id.
QString serverTransactionId(Connection& c);

// What became of the transaction with that id, asked on c (a fresh link when
// the old one went). Unknown while the server does not answer or the
// transaction is still open in a backend that does not go on.
CommitOutcome askOutcome(Connection& c, const QString& transactionId);

// One save of a window whose commit may end in doubt, so that trying the
// save again never does it twice: a try whose own commit got no answer is
// remembered, and before the next try the server is asked what became of it.
// Saved, the window goes on as after that save; not saved, the try runs.
class DoubtfulCommit {
public:
    // Call just before the transaction of a try.
    void beforeTry(const Connection& c);
    // After a try that did not commit: true when its own commit is in doubt
    // (remembered, with told, what the clerk was told).
    bool failedInDoubt(const Connection& c, const QString& told);
    bool pending() const { return !id_.isEmpty(); }
    // What became of the remembered commit. Unknown keeps it (tell told()
    // again); Committed and RolledBack forget it.
    CommitOutcome settle(Connection& c);
    const QString& told() const { return told_; }

private:
    QString before_; // the connection's commit in doubt before the try
    QString id_;
    QString told_;
};

// The clerk's texts, naming what was saved ("订单 A000002"; empty: the work).
QString outcomeUnknownText(const QString& subject);
QString savedBeforeText(const QString& subject);
QString notSavedText(const QString& subject);
// The outcome of a save in doubt, told on its own once the server told it saved.
QString savedLaterText(const QString& subject);

} // namespace db
