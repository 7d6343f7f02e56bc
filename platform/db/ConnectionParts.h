#pragma once
// The inside of a connection, shared by the files that make it up: the
// prepared statements of its link (the driver's, SQLite's own and those kept
// through libpq), what a server transaction holds for its next round trip,
// and the few helpers every route of a statement uses. Only the files of
// the connection include it; the rest of the program sees Connection.h.

#include "platform/db/BoundValues.h"
#include "platform/db/Connection.h"
#include "platform/db/PgStatements.h"
#include "platform/db/TextKey.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QSqlError;
struct sqlite3;
struct sqlite3_stmt;

namespace db {

inline constexpr const char* kDateTimeFormat = "yyyy-MM-dd HH:mm:ss.zzz";
// Prepared statements kept per connection; texts beyond it push out the
// least recently used.
inline constexpr size_t kCacheLimit = 256;
// How long a cancelled statement may take to end before its link is cut.
inline constexpr int kWatchdogGraceMs = 2000;
inline const QString kLinkLost = QStringLiteral("数据库连接已断开");

// The driver's text of a failure, or a plain one when it has none.
QString errorText(const QSqlError& e);

enum class Kind { Cached, Schema, Other };

// What a statement is, by its first word: row statements are kept prepared;
// a schema change empties the cache, since prepared texts may no longer fit.
Kind kindOf(const QString& sql);

// The text with each ":name" placeholder replaced by "?" (numbered "$1",
// "$2", ... for libpq), and the names in the order they stand (a name used
// twice is listed twice, as two parameters: the server may read the two
// places as different types). Quoted texts and PostgreSQL's "::" casts are
// left as they are; comments are left out.
QString toPositional(const QString& sql, QStringList& names, bool numbered = false);

struct Statement {
    QSqlQuery query;
    QStringList names; // the parameter at each position
    quint64 lastUse = 0;
    bool busy = false;
    // Forward-only on SQLite, where rows are stepped as they are read. The
    // server driver reads a forward-only result row by row from the link, and
    // a second statement run from inside a row loop would cut it off; there
    // the whole result comes at once.
    Statement(const QSqlDatabase& d, bool forwardOnly) : query(d) { query.setForwardOnly(forwardOnly); }
};

// A statement the shop file runs through SQLite itself: the ":name" of each
// parameter number, taken from the prepared statement.
struct LiteStatement {
    sqlite3_stmt* st = nullptr;
    QStringList names; // names[i] is parameter i + 1, without the ':'
    quint64 lastUse = 0;
    bool busy = false; // its rows are being read
    LiteStatement() = default;
    LiteStatement(const LiteStatement&) = delete;
    LiteStatement& operator=(const LiteStatement&) = delete;
    ~LiteStatement();
};

// The prepared statements of one link, by their SQL text as the caller wrote it.
class Connection::Cache {
public:
    QSqlDatabase db;
    std::unordered_map<QString, std::unique_ptr<Statement>, TextKeyHash> byText;
    quint64 tick = 0;
    // SQLite: the driver's own handle, and the statements that return no rows
    // or one value, run on it without the driver. They are reset after every
    // run, so they never hold a lock or a read that the driver's statements
    // would wait for, and are finalized before the driver closes the handle.
    sqlite3* lite = nullptr;
    // Shared with a row loop that is reading one, so that a statement taken
    // out of the cache meanwhile is finalized only when its reader is done.
    std::unordered_map<QString, std::shared_ptr<LiteStatement>, TextKeyHash> liteByText;
    // PostgreSQL: the driver's link, taken when a kept statement first runs
    // on it, and the statements kept on it through libpq (row statements).
    pg_conn* server = nullptr;
    PgStatements kept;
    // The values of the statement being sent; libpq has copied them when it
    // returns, so the room serves every statement of the link.
    BoundValues serverValues{true};
    // The server's id of the open transaction, told with the first of its
    // statements that gave it one; empty until then. The commit's doubt
    // needs it, and asking for it on its own would cost a round trip.
    QString transactionId;
    // Inside a transaction: what goes to the server with the transaction's
    // next row statement, in its round trip. Statements that need no answer
    // before it (the transaction's BEGIN, a lock it waits for), and reads it
    // will ask for (readAhead), whose answers wait in aheadAnswers.
    std::vector<QString> held;
    std::vector<QString> ahead;
    bool beginHeld = false; // the BEGIN is held: nothing of the transaction reached the server
    std::unordered_map<QString, PgResult, TextKeyHash> aheadAnswers;
    bool holding() const { return !held.empty() || !ahead.empty(); }
    // The answer read ahead for sql, taken out; null when none waits.
    PgResult takeAhead(const QString& sql)
    {
        const auto it = aheadAnswers.find(sql);
        if (it == aheadAnswers.end())
            return {};
        PgResult r = std::move(it->second);
        aheadAnswers.erase(it);
        return r;
    }
    void dropHeld()
    {
        held.clear();
        ahead.clear();
        beginHeld = false;
        aheadAnswers.clear();
    }
    // The server link the kept statements run on, taken on first use.
    static pg_conn* link(Connection& c)
    {
        if (!c.cache_->server)
            c.cache_->server = c.serverHandle();
        return c.cache_->server;
    }
    // The statement kept for sql, prepared first when new.
    static const PgStatements::Statement* keptStatement(Connection& c, pg_conn* pg, const QString& sql);
    // Sends what is held, then st with its values (none: only what is held)
    // and, when tellId, the ask for the transaction's id, in one round trip.
    // A held statement or read that failed fails the action as its own
    // statement would; otherwise st's answer.
    static PgResult sendWithHeld(Connection& c, pg_conn* pg, const PgStatements::Statement* st,
                                 const BoundValues* values, bool tellId);
    // The same with st once for each of values, all in the one round trip;
    // st's answers in their order.
    static std::vector<PgResult> sendManyWithHeld(Connection& c, pg_conn* pg, const PgStatements::Statement* st,
                                                  const std::vector<const BoundValues*>& values, bool tellId);

    // The answer read ahead for a read without values (readAhead), handed
    // to onRow or into value; false when none waits for sql.
    static bool selectAhead(Connection& c, const QString& sql, const std::function<void(const QSqlQuery&)>& onRow,
                            Numerics numerics);
    static bool scalarAhead(Connection& c, const QString& sql, QVariant& value);

    // Opens the link of s, the shop file or the server; false with the
    // connection's lastError on failure.
    static bool openShopFile(Connection& c, const ConnectionSettings& s, bool mayCreate);
    static bool openServer(Connection& c, const ConnectionSettings& s);

    // What every statement goes through first: a lost link, a reopening, the
    // tests' statement hook.
    static void beforeStatement(Connection& c, const QString& sql);
    // Through the driver, kept prepared by text (cached kinds).
    static Lease runQuery(Connection& c, const QString& sql, const Params& params, int kind,
                          Numerics numerics = Numerics::AsDouble);
    // Every value of a statement in the form the engine's client library
    // takes, in the order of names; the params must outlive the run.
    static void bindAll(Connection& c, const QStringList& names, const ValueSource& values, BoundValues& out);
    // An integer for a 32-bit column, or the statement fails.
    static int checkedInt(Connection& c, const QString& name, const QVariant& v);
    // PostgreSQL: whether the text runs through libpq itself: a row
    // statement, kept prepared, or another without values, run as it stands.
    static bool onServer(const Connection& c, const QString& sql, int kind);
    // PostgreSQL: runs a statement through libpq; its result, or the
    // statement fails.
    static PgResult runServer(Connection& c, const QString& sql, const ValueSource& values, int kind);
    // PostgreSQL, inside a transaction: a row statement once for each of
    // values, in one round trip; the rows each touched, or the first failure.
    static std::vector<int> runServerEach(Connection& c, const QString& sql,
                                          const std::vector<const ValueSource*>& values);
    [[noreturn]] static void failServer(Connection& c, const QString& sql, const pg_result* r);
    // PostgreSQL: a select or a single value run through libpq (onServer).
    static void selectServer(Connection& c, const QString& sql, const ValueSource& values, int kind,
                             const std::function<void(const QSqlQuery&)>& onRow, Numerics numerics);
    static QVariant scalarServer(Connection& c, const QString& sql, const ValueSource& values, int kind);
    // SQLite: runs the statement on the driver's handle; false when the text
    // is one the driver must run.
    static bool runLite(Connection& c, const QString& sql, const ValueSource& values, QVariant* first, int* changes);
    // SQLite: reads the rows of a select on the driver's handle; false when
    // the text is one the driver must run.
    static bool selectLite(Connection& c, const QString& sql, const ValueSource& values,
                           const std::function<void(const QSqlQuery&)>& onRow);
    // The prepared statement for a text (null when the driver must run it); a
    // second one of its own when the cached one is being read.
    static std::shared_ptr<LiteStatement> liteStatement(Connection& c, const QString& sql);
    // Binds every parameter; values keeps what is bound alive.
    static void bindLiteParams(Connection& c, const QString& sql, LiteStatement& st, const ValueSource& values,
                               BoundValues& out);
    // The statement for a text with its parameters bound; null when the
    // driver must run the text.
    static std::shared_ptr<LiteStatement> boundLite(Connection& c, const QString& sql, const ValueSource& values,
                                                    BoundValues& out);
    // A source's values as the driver takes them, for a text it must run.
    static Params paramsOf(const QString& sql, const ValueSource& values);
    // Connection::exec with values from either kind of source; params are
    // the caller's own, when it gave them so.
    static int exec(Connection& c, const QString& sql, const ValueSource& values, const Params* params);
    [[noreturn]] static void failLite(Connection& c, const QString& sql, int code);
    // SQLite: a failure of the driver's statement as the clerk reads it.
    static QString liteFailure(Connection& c, const QSqlError& e);

    // The link is closed or lost: its statements went with it.
    void clear()
    {
        dropAll();
        kept.forgetAll();
        server = nullptr;
        transactionId.clear();
        dropHeld();
    }
    // The schema changed: prepared texts may no longer fit.
    void schemaChanged()
    {
        dropAll();
        kept.retireAll();
        kept.flushRetired(server);
    }
    // Takes a statement out of use. Inside a transaction the server may refuse
    // to free it (PostgreSQL ignores everything after a failure until the
    // transaction ends): it is freed once the transaction is over.
    void drop(const QString& sql, bool inTransaction)
    {
        liteByText.erase(sql);
        kept.retire(sql);
        auto it = byText.find(sql);
        if (it == byText.end() || it->second->busy)
            return;
        if (inTransaction)
            retired.push_back(std::move(it->second));
        byText.erase(it);
    }
    std::vector<std::unique_ptr<Statement>> retired;
    void makeLiteRoom() { makeRoomIn(liteByText); }
    void makeRoom() { makeRoomIn(byText); }

private:
    void dropAll()
    {
        liteByText.clear();
        // A statement still being read (a select whose row handler changed the
        // schema) is left to its reader.
        for (auto it = byText.begin(); it != byText.end();) {
            if (it->second->busy)
                it->second.release()->busy = false; // freed by the lease that holds it
            it = byText.erase(it);
        }
        retired.clear();
    }
    // Frees the least recently used statements that are not being read until
    // there is room for one more.
    template <class Map>
    static void makeRoomIn(Map& map)
    {
        while (map.size() >= kCacheLimit) {
            auto oldest = map.end();
            for (auto it = map.begin(); it != map.end(); ++it)
                if (!isBusy(*it->second) && (oldest == map.end() || it->second->lastUse < oldest->second->lastUse))
                    oldest = it;
            if (oldest == map.end())
                return;
            map.erase(oldest);
        }
    }
    static bool isBusy(const Statement& s) { return s.busy; }
    static bool isBusy(const LiteStatement& s) { return s.busy; }
};

// One running statement: a cached one (handed back when done) or one of its own.
class Connection::Lease {
public:
    explicit Lease(Statement* cached) : cached_(cached) { cached_->busy = true; }
    explicit Lease(std::unique_ptr<Statement> own) : own_(std::move(own)) { own_->busy = true; }
    Lease(Lease&& o) noexcept : cached_(o.cached_), own_(std::move(o.own_)) { o.cached_ = nullptr; }
    Lease& operator=(Lease&&) = delete;
    ~Lease()
    {
        if (!cached_)
            return;
        cached_->query.finish(); // ends the read, keeps the statement prepared
        if (!cached_->busy)
            delete cached_; // dropped from the cache while it was read
        else
            cached_->busy = false;
    }
    QSqlQuery& query() { return cached_ ? cached_->query : own_->query; }

private:
    Statement* cached_ = nullptr;
    std::unique_ptr<Statement> own_;
};

} // namespace db
