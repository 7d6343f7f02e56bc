/*
 * Turns statements with named parameters into the positional form each engine takes, then runs
 * them straight through sqlite3 or libpq. A caller works through BareClient; run(), names() and
 * change() go through the implementation's prepared(), which rewrites and prepares a text on its
 * first use and afterwards finds it in a map. run() looks its values up by name, while change()
 * takes them already in the order names() gives, which lets a caller arrange them outside the
 * timed part. Failures to connect, to prepare or to find a value end the whole process through
 * die().
 */
#pragma once
// Bare clients of both engines for the benchmarks' baselines: the same
// statement text with :name parameters, prepared once per text through
// sqlite3 or libpq, every column of the rows read as text.

#include <benchmark/benchmark.h>

#include "platform/db/Values.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Being noreturn, it lets paramValue() end on a call to it without a return value.
[[noreturn]] inline void die(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

// ":name" parameters in order of appearance, for the bare clients' binding.
struct Statement {
    QString sql;
    // One entry per occurrence, without the colon: entry 0 belongs to the first placeholder, and a
    // name used twice is listed twice.
    std::vector<QString> names;
};

// Copies the text character by character and swaps each parameter for "$n" (dollar) or "?". With
// dollar, "a = :x and b = :y or c = :x" becomes "a = $1 and b = $2 or c = $3", with names x, y, x.
inline Statement positional(const QString& sql, bool dollar)
{
    Statement st;
    QString out;
    bool quoted = false;
    for (qsizetype k = 0; k < sql.size(); ++k) {
        const QChar ch = sql.at(k);
        // A colon inside a string literal is plain text. A doubled quote within a literal flips
        // the flag twice, so the literal goes on as it should.
        if (ch == u'\'')
            quoted = !quoted;
        // Both colons of a PostgreSQL cast such as "i::text" are left alone: the first is not
        // followed by a letter or underscore, the second has a colon before it.
        if (!quoted && ch == u':' && k + 1 < sql.size() && (sql.at(k + 1).isLetter() || sql.at(k + 1) == u'_') &&
            (k == 0 || sql.at(k - 1) != u':')) {
            qsizetype end = k + 1;
            while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == u'_'))
                ++end;
            st.names.push_back(sql.mid(k + 1, end - k - 1));
            out += dollar ? QStringLiteral("$%1").arg(st.names.size()) : QStringLiteral("?");
            // Stops on the name's last character, since the loop's own ++k then moves past it.
            k = end - 1;
            continue;
        }
        out += ch;
    }
    st.sql = out;
    return st;
}

// Date-times get a fixed form with a space and milliseconds, e.g. "2022-01-01 09:00:00.000",
// because QVariant's own conversion writes the ISO form with a "T". An empty variant becomes empty
// text, not NULL; change() is the way to bind NULL.
inline std::string boundText(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
    return v.toString().toStdString();
}

// Accepts parameters stored with or without their leading colon; the first match wins.
inline QVariant paramValue(const db::Params& params, const QString& name)
{
    for (const db::Param& p : params)
        if (p.name == name || p.name == QStringLiteral(":") + name)
            return p.value;
    die("no value for :" + name.toStdString());
}

class BareClient {
public:
    virtual ~BareClient() = default;
    // Runs the statement (prepared once per text) and reads every column of
    // the first `rows` rows (all when negative); returns the rows read. The
    // first column of each row read is kept in firstColumn when given.
    virtual int run(const QString& sql, const db::Params& params, int rows = -1,
                    std::vector<std::string>* firstColumn = nullptr) = 0;
    // Sends the text as it stands, with no :name rewriting and no cache; the constructors use it
    // for session settings.
    virtual void exec(const char* sql) = 0;
    // The statement's parameter names in the order change() takes its values.
    virtual const std::vector<QString>& names(const QString& sql) = 0;
    // Runs the statement (prepared once per text) with its values in that
    // order, each as text (nullptr binds NULL); returns the rows it changed.
    virtual int change(const QString& sql, const std::vector<const char*>& values) = 0;
};

class BareSqlite : public BareClient {
public:
    explicit BareSqlite(const QString& file)
    {
        // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new, empty database.
        if (sqlite3_open_v2(file.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            die("sqlite3_open_v2 failed");
        // Waits up to 5 s for a lock held by another connection to the same file.
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA mmap_size=1073741824"); // as the system's connection reads
    }
    ~BareSqlite() override
    {
        // Statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        for (auto& [k, st] : cache_)
            sqlite3_finalize(st.second);
        sqlite3_close(db_);
    }
    int run(const QString& sql, const db::Params& params, int rows,
            std::vector<std::string>* firstColumn = nullptr) override
    {
        const auto it = prepared(sql);
        sqlite3_stmt* s = it->second.second;
        const auto& names = it->second.first;
        std::vector<std::string> values;
        // SQLITE_STATIC makes sqlite3 keep the pointer without copying the text. Were the vector
        // to grow while binding, its strings would move and the pointers bound earlier would
        // dangle.
        values.reserve(names.size());
        for (size_t k = 0; k < names.size(); ++k) {
            values.push_back(boundText(paramValue(params, names[k])));
            sqlite3_bind_text(s, static_cast<int>(k + 1), values.back().c_str(), -1, SQLITE_STATIC);
        }
        int n = 0;
        // The limit is tested before the step, so with rows = 100 the 101st row is never computed.
        while ((rows < 0 || n < rows) && sqlite3_step(s) == SQLITE_ROW) {
            const int cols = sqlite3_column_count(s);
            // sqlite3 converts a column to text only when asked, so this loop is part of the
            // measured work; DoNotOptimize keeps the unused results from being dropped.
            for (int k = 0; k < cols; ++k)
                benchmark::DoNotOptimize(sqlite3_column_text(s, k));
            if (firstColumn)
                firstColumn->emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            ++n;
        }
        // Ends the read and makes the cached statement ready for new bindings, which sqlite3
        // refuses while a statement is under way.
        sqlite3_reset(s);
        return n;
    }
    void exec(const char* sql) override { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    const std::vector<QString>& names(const QString& sql) override { return prepared(sql)->second.first; }
    int change(const QString& sql, const std::vector<const char*>& values) override
    {
        sqlite3_stmt* s = prepared(sql)->second.second;
        for (size_t k = 0; k < values.size(); ++k)
            sqlite3_bind_text(s, static_cast<int>(k + 1), values[k], -1, SQLITE_STATIC);
        // One step carries a change out in full; SQLITE_ROW is accepted too, for a statement that
        // also returns rows.
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            die(std::string("sqlite3_step: ") + sqlite3_errmsg(db_));
        return sqlite3_changes(db_);
    }
    // The rows of a select without parameters, every column as text.
    std::vector<std::vector<std::optional<std::string>>> fetch(const QString& sql)
    {
        sqlite3_stmt* s = prepared(sql)->second.second;
        std::vector<std::vector<std::optional<std::string>>> out;
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::optional<std::string>> row;
            for (int k = 0; k < sqlite3_column_count(s); ++k) {
                // The pointer holds only until the next step, hence the copy. A null pointer is
                // SQL NULL and becomes nullopt, so it stays distinct from empty text.
                const unsigned char* t = sqlite3_column_text(s, k);
                row.push_back(t ? std::optional<std::string>(reinterpret_cast<const char*>(t)) : std::nullopt);
            }
            out.push_back(std::move(row));
        }
        sqlite3_reset(s);
        return out;
    }

private:
    using Cache = std::map<QString, std::pair<std::vector<QString>, sqlite3_stmt*>>;
    // Keyed by the caller's text, not the rewritten one. Map entries stay put when others are
    // added, so the reference names() returns remains valid as long as the client lives.
    Cache::iterator prepared(const QString& sql)
    {
        auto it = cache_.find(sql);
        if (it == cache_.end()) {
            Statement st = positional(sql, false);
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db_, st.sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
                die(std::string("prepare: ") + sqlite3_errmsg(db_));
            it = cache_.emplace(sql, std::make_pair(st.names, s)).first;
        }
        return it;
    }

    sqlite3* db_ = nullptr;
    Cache cache_;
};

class BarePostgres : public BareClient {
public:
    BarePostgres(const QString& dsn, const QString& schema)
    {
        conn_ = PQconnectdb(dsn.toUtf8().constData());
        if (PQstatus(conn_) != CONNECTION_OK)
            die(std::string("libpq: ") + PQerrorMessage(conn_));
        // Lets statements name their tables without a schema. The name goes in unquoted, so it has
        // to be a plain lower-case identifier.
        exec(QStringLiteral("set search_path to %1").arg(schema).toUtf8().constData());
    }
    ~BarePostgres() override { PQfinish(conn_); }
    int run(const QString& sql, const db::Params& params, int rows,
            std::vector<std::string>* firstColumn = nullptr) override
    {
        const auto it = prepared(sql);
        const auto& names = it->second.first;
        std::vector<std::string> values;
        std::vector<const char*> ptrs;
        values.reserve(names.size());
        for (const QString& nm : names)
            values.push_back(boundText(paramValue(params, nm)));
        // Pointers are taken only once every string is in place, and the strings outlive the call
        // that reads them.
        for (const std::string& v : values)
            ptrs.push_back(v.c_str());
        PGresult* r = PQexecPrepared(conn_, it->second.second.c_str(), static_cast<int>(ptrs.size()), ptrs.data(),
                                     nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            die(std::string("PQexecPrepared: ") + PQerrorMessage(conn_));
        const int total = PQntuples(r);
        // libpq has already received the complete result here, so unlike in BareSqlite a row limit
        // saves only the reading of rows, not their computing or transfer.
        const int n = rows < 0 ? total : std::min(rows, total);
        for (int row = 0; row < n; ++row) {
            for (int k = 0; k < PQnfields(r); ++k)
                benchmark::DoNotOptimize(PQgetvalue(r, row, k));
            if (firstColumn)
                firstColumn->emplace_back(PQgetvalue(r, row, 0));
        }
        PQclear(r);
        return n;
    }
    void exec(const char* sql) override
    {
        PGresult* r = PQexec(conn_, sql);
        PQclear(r);
    }
    const std::vector<QString>& names(const QString& sql) override { return prepared(sql)->second.first; }
    int change(const QString& sql, const std::vector<const char*>& values) override
    {
        PGresult* r = PQexecPrepared(conn_, prepared(sql)->second.second.c_str(), static_cast<int>(values.size()),
                                     values.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            die(std::string("PQexecPrepared: ") + PQerrorMessage(conn_));
        // The count comes as text owned by the result, so it is read before PQclear; a command
        // without a count gives an empty string, hence 0.
        const int n = std::atoi(PQcmdTuples(r));
        PQclear(r);
        return n;
    }

private:
    using Cache = std::map<QString, std::pair<std::vector<QString>, std::string>>;
    Cache::iterator prepared(const QString& sql)
    {
        auto it = cache_.find(sql);
        if (it == cache_.end()) {
            Statement st = positional(sql, true);
            // Entries are never removed, so the cache's size gives a name unused on this
            // connection: s0, then s1.
            const std::string name = "s" + std::to_string(cache_.size());
            // No parameter types are given: the server infers each one from where its $n stands,
            // and the values then arrive as text.
            PGresult* r = PQprepare(conn_, name.c_str(), st.sql.toUtf8().constData(), 0, nullptr);
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                die(std::string("PQprepare: ") + PQerrorMessage(conn_));
            PQclear(r);
            it = cache_.emplace(sql, std::make_pair(st.names, name)).first;
        }
        return it;
    }

    PGconn* conn_ = nullptr;
    Cache cache_;
};

} // namespace bench
