#pragma once
// The one database connection class of the system: the shop file (SQLite) or a
// server database (PostgreSQL), named-parameter statements with bound values,
// and transactions that are always ended (commit on success, roll back on any
// failure). The provider's error text reaches the caller as db::Error.

#include "platform/db/Dialect.h"
#include "platform/db/Values.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class QDateTime;

namespace db {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& text);
    QString text() const { return text_; }

private:
    QString text_;
};

struct ConnectionSettings {
    Engine engine = Engine::SQLite;
    QString file;           // SQLite: full path of the database file
    QString host;           // PostgreSQL
    int port = 5432;
    QString database;
    QString user;
    QString password;
    QString searchPath;     // PostgreSQL: schema to work in (empty: the default)
    int busyTimeoutMs = 5000;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens with the given settings; false with lastError() on failure. A
    // missing SQLite file is an error: a shop file is never created by opening.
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
    // Runs a select and calls onRow for each row in result order.
    void select(const QString& sql, const Params& params, const std::function<void(const QSqlQuery&)>& onRow);
    // First column of the first row, or an invalid QVariant when no row came back.
    QVariant scalar(const QString& sql, const Params& params = {});

    // Transactions. A transaction found open by beginTransaction() was left by a
    // failed action: it is rolled back, never committed. A transaction in which
    // a statement failed is rolled back by commitTransaction(), which then
    // returns false.
    bool inTransaction() const { return inTransaction_; }
    bool transactionFailed() const { return failed_; }
    void beginTransaction();
    bool commitTransaction();
    void rollbackTransaction();

    // Test seam for fault injection: called with each statement's text before
    // it runs (the begin and commit of a transaction included); a non-empty
    // answer fails that statement with the answer as its error text.
    using StatementCheck = std::function<QString(const QString& sql)>;
    void setStatementCheck(StatementCheck check) { check_ = std::move(check); }

    // A prepared statement this connection keeps (internal).
    struct Statement;

    // Value conversions shared by every reader of this connection.
    static QString readText(const QVariant& v);
    static int readInt(const QVariant& v);
    static double readDouble(const QVariant& v);
    static QDateTime readDateTime(const QVariant& v);

private:
    friend class Transaction;
    bool openImpl(const ConnectionSettings& settings, bool mayCreate);
    struct StatementCache;
    // Runs a statement; one with bound values is prepared once per text and
    // kept for the next run of the same text, which waits until the caller
    // has let go of the statement returned.
    std::shared_ptr<Statement> run(const QString& sql, const Params& params);
    void bindAll(QSqlQuery& q, const Params& params) const;
    QVariant toBound(const QVariant& v) const;
    void fail(const QString& text);

    QString name_;
    ConnectionSettings settings_;
    Dialect dialect_{Engine::SQLite};
    QString lastError_;
    bool inTransaction_ = false;
    bool failed_ = false;
    int guardDepth_ = 0;
    StatementCheck check_;
    std::unique_ptr<StatementCache> cache_;
};

// Scoped transaction: begins on construction, rolls back on destruction unless
// commit() succeeded. A guard made while another guard of the same connection
// is alive joins the outer transaction; the outer guard decides, and a nested
// guard that did not commit makes the whole transaction roll back.
class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // True when the work is committed (or, nested, handed to the outer guard).
    bool commit();
    void rollback();

private:
    Connection& c_;
    bool done_ = false;
};

} // namespace db
