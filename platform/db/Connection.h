#pragma once
// The one database connection class of the system: the shop file (SQLite) or a
// server database (PostgreSQL), named-parameter statements with bound values,
// and transactions that are always ended (commit on success, roll back on any
// failure). The provider's error text reaches the caller as db::Error.
//
// Each connection keeps the statements it ran prepared, by their SQL text, and
// runs them again with new values; the named parameters (":sDocNo") are turned
// into positions once, when a text is first prepared.

#include "platform/db/CommitOutcome.h"
#include "platform/db/Dialect.h"
#include "platform/db/Values.h"
#include "platform/types/Currency.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

class QDateTime;
struct pg_conn;

namespace db {

class BoundValues;
class ValueSource;
class Watchdog;
class Watched;

class Error : public std::runtime_error {
public:
    explicit Error(const QString& text, const QString& nativeCode = {});
    QString text() const { return text_; }
    // The engine's own error code (SQLSTATE, SQLite result code); empty for
    // errors of this program.
    QString nativeCode() const { return nativeCode_; }

private:
    QString text_;
    QString nativeCode_;
};

struct ConnectionSettings {
    Engine engine = Engine::SQLite;
    QString file; // SQLite: full path of the database file
    QString host; // PostgreSQL
    int port = 5432;
    QString database;
    QString user;
    QString password;
    QString searchPath;             // PostgreSQL: schema to work in (empty: the default)
    QString sslMode;                // PostgreSQL: libpq's sslmode (empty: libpq's default)
    QString sslRootCert;            // PostgreSQL: file of the certificates that sign the server's one
    bool readOnly = false;          // SQLite: a program that only reads; the file is never changed
    int busyTimeoutMs = 5000;       // SQLite: how long a write waits for another program's lock
    int statementTimeoutMs = 30000; // PostgreSQL: the longest a statement may run
    // PostgreSQL: a statement still running after this long is cancelled by
    // the program itself (a stopped backend or a silent server never lets the
    // server's own limit fire); 0 watches nothing.
    int watchdogMs = 6000;
};

// How a select hands over the server's numeric columns: as doubles (what
// every reader of a figure takes), or as their exact decimal text, so that
// readCurrency takes money without a binary step. SQLite hands over its
// numbers as it keeps them either way.
enum class Numerics { AsDouble, Exact };

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens with the given settings; false with lastError() on failure. A
    // missing SQLite file is an error: a shop file is never created by opening.
    // A shop file or folder that cannot be written is an error too, found here
    // rather than at the first sale (unless settings.readOnly, for a program
    // that only reads). Opening again ends the nesting of the
    // transactions of the old link (their guards commit nothing).
    bool open(const ConnectionSettings& settings);
    // Opens a SQLite file, creating it when missing (used when a new shop file is made).
    bool create(const ConnectionSettings& settings);
    void close();
    bool isOpen() const;
    QString lastError() const { return lastError_; }
    const ConnectionSettings& settings() const { return settings_; }
    Engine engine() const { return dialect_.engine(); }
    const Dialect& dialect() const { return dialect_; }

    // Runs a statement that returns no rows; returns the number of rows touched.
    int exec(const QString& sql, const Params& params = {});
    // The same with values the caller writes straight into their bound form
    // (a record's fields).
    int exec(const QString& sql, const ValueSource& values);
    // Inside a transaction on a server: the statement once for each set of
    // values, all sent in one round trip with what the transaction holds; the
    // rows each one touched. A set that fails fails the transaction as exec
    // would, and the ones after it never ran. Elsewhere one exec each.
    std::vector<int> execEach(const QString& sql, const std::vector<Params>& values);
    // Writes a caller's value in its bound form, as exec binds it; a number an
    // integer column cannot hold fails the statement (db::Error).
    void bindValue(const QString& name, const QVariant& v, BoundValues& out);
    // Runs a select and calls onRow for each row in result order.
    void select(const QString& sql, const Params& params, const std::function<void(const QSqlQuery&)>& onRow,
                Numerics numerics = Numerics::AsDouble);
    // First column of the first row, or an invalid QVariant when no row came back.
    QVariant scalar(const QString& sql, const Params& params = {});

    // Transactions: the by-hand calls below and db::Transaction share one
    // nesting. A begin inside an open transaction joins it; only the
    // outermost commit ends it. A statement that fails anywhere inside, or a
    // level rolled back, marks the whole transaction failed: the outermost
    // commit then rolls back and returns false, and so does every inner commit
    // after the failure. A transaction begun by hand that a failed action left
    // open (no guard alive) is rolled back, never committed, by the next begin.
    // A commit with no transaction open returns false: nothing was committed.
    bool inTransaction() const { return depth_ > 0; }
    bool transactionFailed() const { return failed_; }
    // Why the last transaction could not commit: the first statement that
    // failed inside it, or the commit's own reason (a full disk, a lost link).
    // Empty while nothing failed.
    QString transactionFailure() const { return failure_; }
    void beginTransaction();
    [[nodiscard]] bool commitTransaction();
    // Rolls back one level; the transaction as a whole can no longer commit.
    void rollbackTransaction();
    // Runs a select of rows the action is about to change, inside its write
    // transaction, and keeps them locked until it ends: another counter's
    // change of them waits, so the action computes from what is stored now.
    // (PostgreSQL: the dialect's "for update", appended here; SQLite: the
    // write transaction holds the file's write lock from its begin.) lockOf
    // as Dialect::lockForUpdate. Outside a transaction it is an error: a lock
    // that ends with the statement protects nothing.
    void selectForUpdate(const QString& sql, const Params& params, const std::function<void(const QSqlQuery&)>& onRow,
                         const QString& lockOf = {}, Numerics numerics = Numerics::AsDouble);
    // Refuses the action at hand with text before anything reaches the
    // engine, as a failed statement would: inside a transaction it can no
    // longer commit, and text is its failure. Throws Error.
    [[noreturn]] void refuse(const QString& text) { fail(text); }
    // Inside a transaction, keeps other writers of the table out until it ends
    // (the dialect's table lock); nothing outside a transaction.
    void lockTableForWrite(const QString& table);
    // Inside a transaction, waits for a holder of lockTableForWrite's lock
    // and keeps the next one out until it ends; others doing the same are not
    // kept out. Nothing outside a transaction. On a server the lock goes with
    // the transaction's next statement, in its round trip: the wait (and a
    // failure to take it) comes with that statement.
    void lockTableShared(const QString& table);
    // Inside a transaction on a server: a read without values that the
    // transaction will make (select or scalar of the same text) goes to the
    // server with its next statement, in that statement's round trip, and
    // the read, when made, takes the answer kept for it: the rows as they
    // stood when it was sent, so only for what the transaction's own writes
    // do not change. Anywhere else nothing: the read runs when it is made.
    void readAhead(const QString& sql);
    // Inside a transaction, keeps others taking numbers of the table
    // (lockNumbering) out until it ends; nothing outside a transaction.
    void lockNumbering(const QString& table);

    // A lost server link is noticed at the statement that fails: the action
    // fails ("数据库连接已断开"), and the next statement outside a transaction
    // opens the connection again with the same settings. A select outside a
    // transaction that finds the link lost is run once more on the fresh
    // link before anyone is told; a write never is.
    //
    // A server statement still running after settings().watchdogMs is
    // cancelled by the program (and its link cut when even that gets no
    // answer): the statement fails with a message saying so. A lock another
    // counter holds is waited for a little less than that, and told as such.
    // Opening a link waits at most the watchdog's limit and its grace, and a
    // few seconds when it is opened again after a loss.
    bool linkLost() const { return lost_; }

    // A commit whose answer never came (the link went while the server had
    // it) is not a failure: the connection asks the server what became of
    // it. Known at once, the commit returns as the server decided; otherwise
    // the commit returns false, its failure says the outcome is not known yet
    // (naming the subject), and until the server tells, every new
    // transaction on this connection is refused (Error with kCommitInDoubt):
    // the work is never done twice. Once the server tells (asked by the next
    // begin, by outcomeOf, or by a DoubtWatch), the doubt is settled: its
    // settle actions run and the outcome is told on its own through the
    // outcome notice; new work goes on. Only the same work again (the work
    // named by setCommitSubject) is refused, once, after a doubt that turned
    // out saved.
    //
    // What the open transaction saves, as the clerk would look for it
    // ("订单 A000002"), and the work itself, as the same work done again
    // would name it (a top-up of one card by one amount; empty: the
    // subject). Cleared by the next transaction. Naming the work of a save
    // that was in doubt and turned out saved refuses the transaction, once
    // (Error with kCommitInDoubt, saying it was saved).
    void setCommitSubject(const QString& subject, const QString& work = {});
    bool commitInDoubt() const { return !doubtId_.isEmpty(); }
    // The server's id of the transaction whose commit is in doubt; empty when none.
    QString commitInDoubtId() const { return doubtId_; }
    // What became of the transaction of that id (or of the one settled last),
    // asked of the server while not known.
    CommitOutcome outcomeOf(const QString& id);
    // Something the transaction in doubt did outside the database (a card's
    // chip written before the commit) and what to do about it once the
    // outcome is known: called once with it by whoever settles the doubt,
    // and its answer (empty, or a line for the clerk) is told with the
    // outcome. Only while a commit is in doubt; dropped otherwise.
    using SettleAction = std::function<QString(CommitOutcome)>;
    void whenSettled(SettleAction action);
    // Where the outcome of a commit in doubt is told once it is known ("订单
    // A000002 后来已保存"); nothing is told without one.
    using OutcomeNotice = std::function<void(const QString& text)>;
    void setOutcomeNotice(OutcomeNotice notice) { notice_ = std::move(notice); }

    // What a layer above keeps with this link for as long as the connection
    // lives, one object of each type, made empty on first use (the chips of
    // saves rolled back after their commit was in doubt, until they are put
    // back).
    template <class T>
    T& companion()
    {
        std::shared_ptr<void>& slot = companions_[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    // SQLite: whether the planner may build a filter over a whole joined
    // table before it joins (a Bloom filter). A list read a page at a time in
    // key order ends each page long before such a filter pays for itself:
    // building it reads every row of the table the where clause keeps, for
    // each page. Statements prepared from now on follow it.
    void setLiteJoinFilters(bool on);

    // How many statements this connection prepared since it was made; a
    // statement run again from the cache adds nothing.
    int preparedCount() const { return prepared_; }
    // How many times this connection waited for a server's answer since it
    // was made (a prepare, a statement, statements sent together).
    int roundTrips() const { return roundTrips_; }

    // Tests: called before every statement with its text; a non-empty text
    // returned makes that statement fail with it, as the provider would.
    using StatementHook = std::function<QString(const QString& sql)>;
    void setStatementHook(StatementHook hook) { hook_ = std::move(hook); }

    // Value conversions shared by every reader of this connection. readInt
    // throws Error for a number an int cannot hold (never wraps it).
    static QString readText(const QVariant& v);
    static int readInt(const QVariant& v);
    static double readDouble(const QVariant& v);
    // Money from a numeric column: exact from a server's decimal text or an
    // integer; a double (SQLite's stored form) is taken as the shortest
    // decimal that reads back as it. Null is 0.
    static Currency readCurrency(const QVariant& v);
    static QDateTime readDateTime(const QVariant& v);

private:
    friend class Transaction;
    friend class DumpReplay;
    friend class DoubtWatch;
    class Cache;
    class Lease;
    bool openImpl(const ConnectionSettings& settings, bool mayCreate);
    // Whether execEach sends its statements through libpq in one round trip.
    bool onServerEach(const QString& sql) const;
    // Opens the SQLite file of s; immutable reads it as a file nobody changes.
    bool openLite(const ConnectionSettings& s, bool immutable);
    Lease run(const QString& sql, const Params& params);
    QVariant toBound(const QString& name, const QVariant& v);
    [[noreturn]] void fail(const QString& text, const QString& nativeCode = {});
    [[noreturn]] void failStatement(const QString& sql, const class QSqlError& e);
    void ensureLink();
    bool linkBroken() const;
    pg_conn* serverHandle() const;
    // Runs a read, once more on a fresh link when the first try found the
    // link lost (an idle link the server or the network dropped).
    template <class Read>
    auto retriedRead(const QString& sql, Read&& read);
    void selectOnce(const QString& sql, const Params& params, const std::function<void(const QSqlQuery&)>& onRow,
                    Numerics numerics);
    QVariant scalarOnce(const QString& sql, const Params& params);
    void dropLink();
    // Sends what the transaction holds for its next statement, on its own
    // (a statement that does not go through the held round trip follows).
    void sendHeld();
    // Arms the watchdog over one round trip to pg (none: SQLite) and counts it.
    Watched watch(pg_conn* pg);

    void beginLevel(bool guard);
    bool commitLevel(bool guard);
    void rollbackLevel(bool guard);
    void endTransaction();
    // The server's rollback of the open transaction; a link that does not
    // take it is dropped, so the next statement opens a fresh one.
    void rollbackOnServer();
    // After a COMMIT whose answer never came: asks what became of the
    // transaction id (unless the watchdog's wait has used up the time) and
    // returns the commit's result; keeps the id when the outcome is unknown.
    bool commitUnanswered(const QString& id);
    // Before a new transaction: refuses it while an earlier commit's outcome
    // is unknown.
    void settleDoubtBeforeBegin();
    // The doubt is over: runs its settle actions and tells the outcome.
    void settleDoubt(const QString& id, CommitOutcome outcome);

    QString name_;
    ConnectionSettings settings_;
    Dialect dialect_{Engine::SQLite};
    QString lastError_;
    std::unique_ptr<Cache> cache_;
    std::unique_ptr<Watchdog> watchdog_;
    StatementHook hook_;
    int prepared_ = 0;
    int roundTrips_ = 0;
    bool opened_ = false;    // open() succeeded with settings_ at least once
    bool lost_ = false;      // the server link broke; reopened outside a transaction
    bool justLost_ = false;  // the link broke at the statement now running
    bool timedOut_ = false;  // the watchdog cancelled the statement now failing
    bool cut_ = false;       // the statement that failed last was given up by the watchdog
    bool reopening_ = false; // the link is opened again after a loss
    QString commitSubject_;  // what the open transaction saves
    QString commitWork_;     // the work it does, as the same work again would name it
    QString doubtId_;        // server id of a transaction whose commit got no answer
    QString doubtSubject_;   // what that transaction saved
    QString doubtWork_;      // and the work it did
    std::vector<SettleAction> doubtActions_;
    QString settledId_; // the transaction whose doubt was settled last, and how
    CommitOutcome settled_ = CommitOutcome::Unknown;
    QString savedSubject_; // a save in doubt that turned out saved, until its work is refused once
    QString savedWork_;
    OutcomeNotice notice_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> companions_;

    int depth_ = 0;          // open transaction levels, by hand and by guards
    int guards_ = 0;         // live guards among them
    bool failed_ = false;    // a statement or level failed: the outermost commit rolls back
    bool broken_ = false;    // the open transaction went with a lost link
    QString failure_;        // why the transaction failed (see transactionFailure)
    quint64 generation_ = 0; // changes whenever the link is closed
};

// Scoped transaction: begins on construction (or joins the transaction open on
// the connection, begun by hand or by another guard), rolls back on
// destruction unless commit() was called. The outermost level decides; a
// joined guard that did not commit makes the whole transaction roll back.
class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // True when the work is committed (or, joined, handed on to the outer
    // level with nothing failed so far). False when anything in the
    // transaction failed, or the connection was reopened meanwhile.
    [[nodiscard]] bool commit();
    void rollback();
    // After commit() returned false: why, as the clerk reads it (the cause in
    // Chinese, then the engine's text).
    QString failure() const { return failure_; }

private:
    Connection& c_;
    QString failure_;
    quint64 generation_;
    bool done_ = false;
};

} // namespace db
