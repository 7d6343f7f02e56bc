#pragma once
// The few SQL texts that differ between the shop file (SQLite) and the server
// (PostgreSQL). Everything else is written once, portable between both.

#include <QString>

namespace db {

enum class Engine { SQLite, PostgreSQL };

class Dialect {
public:
    explicit Dialect(Engine e) : engine_(e) {}
    Engine engine() const { return engine_; }

    // Statement that starts a write transaction. SQLite takes the write lock
    // at once so two counters never dead-lock upgrading a read lock.
    QString beginTransaction() const;
    // Appended to a select that reads rows it is about to change: they stay
    // locked until the transaction ends. of: the table (or its alias) whose
    // rows are locked when the select joins others; empty: every table read.
    // Empty on SQLite, whose write transaction holds the file's write lock
    // from its begin.
    QString lockForUpdate(const QString& of = {}) const;
    // Statement that keeps other writers of a table out until the current
    // transaction ends; empty where the transaction's begin already holds
    // the write lock (SQLite's BEGIN IMMEDIATE locks the whole file).
    QString lockTable(const QString& table) const;
    // Statement that waits for the holder of lockTable's lock and then keeps
    // it out until the current transaction ends, while others that take this
    // lock go on side by side; empty on SQLite, as for lockTable.
    QString lockTableShared(const QString& table) const;
    // Statement that keeps the others taking the next number of a table
    // (largest plus one) out until the current transaction ends, and nobody
    // else: the table's rows stay free to read, change and lock. Empty on
    // SQLite, as for lockTable.
    QString lockNumbering(const QString& table) const;
    // " limit n" for both engines today; kept here since it is engine syntax.
    QString limit(int n) const;
    // Follows a LIKE whose pattern escapes %, _ and \ with a backslash
    // (PostgreSQL's own escape character; SQLite has none by default).
    QString likeEscape() const;
    // Expression giving 'yyyy-mm' of a date-time column, for grouping by month.
    QString monthOf(const QString& column) const;
    // Expression adding a number of days (an integer expression) to a date-time.
    QString addDays(const QString& dateExpr, const QString& daysExpr) const;
    // Expression giving the date part of a date-time column.
    QString dateOf(const QString& column) const;

    // Condition "column contains the searched text", ignoring letter case,
    // against a parameter bound to containsPattern(text).
    QString containsText(const QString& column, const QString& param) const;
    // The bound value for containsText: %, _ and \ in the searched text stand
    // for themselves.
    static QString containsPattern(const QString& text);
    // text with the LIKE wildcards and the escape character escaped by '\'.
    static QString escapeLike(const QString& text);

    // Column types for the DDL.
    QString textType(int length) const; // length 0: unbounded
    QString integerType() const { return "integer"; }
    QString moneyType() const { return "numeric(19,4)"; }
    QString floatType() const;
    QString dateTimeType() const { return "timestamp"; }
    QString blobType() const;
    QString autoNumberType() const; // an integer key that numbers itself

private:
    Engine engine_;
};

} // namespace db
