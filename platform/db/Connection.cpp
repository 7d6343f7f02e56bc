#include "platform/db/Connection.h"
#include "platform/db/DayAndTime.h"

#include "platform/db/BoundValues.h"
#include "platform/db/CommitOutcome.h"
#include "platform/db/Failure.h"
#include "platform/db/PgStatements.h"
#include "platform/db/TextKey.h"
#include "platform/db/Watchdog.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <libpq-fe.h>
#include <limits>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace db {

namespace {
QAtomicInt connectionCounter;

const char* const kDateTimeFormat = "yyyy-MM-dd HH:mm:ss.zzz";
// Prepared statements kept per connection; texts beyond it push out the
// least recently used.
constexpr size_t kCacheLimit = 256;

const QString kBusy = QStringLiteral("数据库正忙");
// How long a cancelled statement may take to end before its link is cut.
constexpr int kWatchdogGraceMs = 2000;
const QString kLinkLost = QStringLiteral("数据库连接已断开");

// How long opening a server link waits for the server, in seconds (libpq
// takes no less than 2). A server that accepts the connection and then says
// nothing (a paused machine, a stopped server) holds the caller until then:
// no longer than a statement may be held, and only a few seconds when the
// link is opened again after a loss.
int connectTimeoutSeconds(const ConnectionSettings& s, bool reopening)
{
    constexpr int kFirstOpen = 10;
    constexpr int kReopen = 3;
    constexpr int kLeast = 2;
    int seconds = reopening ? kReopen : kFirstOpen;
    if (s.watchdogMs > 0)
        seconds = std::min(seconds, (s.watchdogMs + kWatchdogGraceMs) / 1000);
    return std::max(seconds, kLeast);
}

// How long a statement waits for a lock another counter holds: somewhat less
// than the watchdog's limit, so that the server tells the wait for what it is
// before the watchdog gives the statement up as unanswered. 0: as the server
// is set.
int lockTimeoutMs(const ConnectionSettings& s) { return s.watchdogMs > 0 ? std::max(1, s.watchdogMs * 3 / 4) : 0; }

// What ends a server session from the server's side when its counter goes
// silent (a cable pulled, Wi-Fi gone without a reset, a machine switched
// off, a link half open at a COMMIT). Without it the backend stays, idle in
// its transaction and holding every lock it took (document numbers, a
// card, the drawer), for as long as the server keeps a dead session: two
// hours with the server's defaults, in which every other counter's new
// orders and shift closes are refused after their wait for those locks.
struct SilentCounterLimits {
    // Idle inside a transaction: half the watchdog's limit (3 s with the
    // default limit). A counter's own transactions never pause that long
    // between two statements (the longest pause is a chip being written),
    // and another counter's wait for a lock (lockTimeoutMs, three quarters
    // of the limit) outlasts it: a dead counter's locks go before anyone
    // waiting for them is refused. Never below 3 s: a shorter watchdog does
    // not shorten the pause a busy machine may make between two statements.
    // A link that watches nothing (a restore that runs long) sets no limit.
    int idleInTransactionMs = 0;
    // TCP keepalive, the same on both ends of the link: after 10 s without
    // traffic a probe every 5 s, and the link is given up after 3 unanswered
    // ones (a session outside a transaction holds no lock, only its place
    // among the server's connections).
    int keepalivesIdleS = 10;
    int keepalivesIntervalS = 5;
    int keepalivesCount = 3;
    // While a statement runs, whether its client is still there, every 5 s
    // (a server before 14 has no such setting and is not asked).
    int connectionCheckMs = 5000;
};

SilentCounterLimits silentCounterLimits(const ConnectionSettings& s)
{
    constexpr int kIdleAtLeastMs = 3000;
    SilentCounterLimits l;
    l.idleInTransactionMs = s.watchdogMs > 0 ? std::max(s.watchdogMs / 2, kIdleAtLeastMs) : 0;
    return l;
}

// The lost link, then what to do, then the driver's own words.
QString linkLostText(const QString& raw)
{
    const QString text = kLinkLost + QStringLiteral(",请检查网络和数据库服务器后重试");
    return raw.isEmpty() ? text : text + QStringLiteral("\n(") + raw + u')';
}

// The driver splits its options at ';' and hands them to libpq as
// keyword=value pairs, so a value is quoted for libpq and may hold no ';'.
bool appendTlsOptions(const ConnectionSettings& s, QString& options)
{
    static const QStringList modes = {QStringLiteral("disable"),   QStringLiteral("allow"),
                                      QStringLiteral("prefer"),    QStringLiteral("require"),
                                      QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    if (!s.sslMode.isEmpty()) {
        if (!modes.contains(s.sslMode))
            return false;
        options += QStringLiteral(";sslmode=") + s.sslMode;
    }
    if (!s.sslRootCert.isEmpty()) {
        if (s.sslRootCert.contains(u';'))
            return false;
        QString v = s.sslRootCert;
        v.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        options += QStringLiteral(";sslrootcert='") + v + u'\'';
    }
    return true;
}

bool isBusy(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    if (ok && ((code & 0xff) == 5 || (code & 0xff) == 6)) // SQLITE_BUSY, SQLITE_LOCKED
        return true;
    return e.databaseText().contains(QStringLiteral("database is locked"));
}

QString errorText(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    if (t.isEmpty())
        t = QStringLiteral("database error");
    return t;
}

// A path the program can write: some write permission bit is set (a file
// marked read-only counts as read-only even for root) and the system allows it.
bool writable(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    if (::stat(p.constData(), &st) != 0)
        return false;
    return (st.st_mode & 0222) != 0 && ::access(p.constData(), W_OK) == 0;
}

enum class Kind { Cached, Schema, Other };

// What a statement is, by its first word: row statements are kept prepared;
// a schema change empties the cache, since prepared texts may no longer fit.
Kind kindOf(const QString& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace() || c == u'(') {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            while (i < n && sql.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    // The first word in lower case; every word that decides is short and plain.
    char word[7] = {};
    for (size_t k = 0; k < sizeof word; ++k, ++i) {
        const char16_t ch = i < n ? sql.at(i).unicode() : u' ';
        if ((ch | 0x20) < u'a' || (ch | 0x20) > u'z')
            break;
        if (k + 1 == sizeof word)
            return Kind::Other;
        word[k] = char(ch | 0x20);
    }
    const auto is = [&word](const char* w) { return std::strcmp(word, w) == 0; };
    if (is("select") || is("insert") || is("update") || is("delete") || is("with") || is("values"))
        return Kind::Cached;
    if (is("create") || is("alter") || is("drop"))
        return Kind::Schema;
    return Kind::Other;
}

// Whether a statement can give the server's transaction an id: a write, or
// a read that locks rows. Others never do.
bool mayGiveTransactionId(const QString& sql)
{
    const QStringView t = QStringView(sql).trimmed();
    for (const QStringView verb : {u"insert", u"update", u"delete"})
        if (t.startsWith(verb, Qt::CaseInsensitive))
            return true;
    return t.contains(u" for update", Qt::CaseInsensitive) || t.contains(u" for share", Qt::CaseInsensitive) ||
           t.contains(u" for no key update", Qt::CaseInsensitive) || t.contains(u" for key share", Qt::CaseInsensitive);
}

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The text with each ":name" placeholder replaced by "?" (numbered "$1",
// "$2", ... for libpq), and the names in the order they stand (a name used
// twice is listed twice, as two parameters: the server may read the two
// places as different types). Quoted texts and PostgreSQL's "::" casts are
// left as they are; comments are left out.
QString toPositional(const QString& sql, QStringList& names, bool numbered = false)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            qsizetype end = sql.indexOf(c, i + 1);
            end = end < 0 ? n : end + 1;
            out += QStringView(sql).sliced(i, end - i);
            i = end;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            // Comments go: the driver would take a ":word" in one for a name.
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? n : end;
            out += u' ';
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            out += u' ';
        } else if (c == u':' && i + 1 < n && sql.at(i + 1) == u':') {
            out += QStringLiteral("::");
            i += 2;
        } else if (c == u':' && i + 1 < n && isIdentStart(sql.at(i + 1))) {
            qsizetype e = i + 1;
            while (e < n && isIdentChar(sql.at(e)))
                ++e;
            names << sql.mid(i + 1, e - i - 1);
            if (numbered)
                out += u'$' + QString::number(names.size());
            else
                out += u'?';
            i = e;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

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

} // namespace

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
    ~LiteStatement() { sqlite3_finalize(st); }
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
    PGconn* server = nullptr;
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
    static PGconn* link(Connection& c)
    {
        if (!c.cache_->server)
            c.cache_->server = c.serverHandle();
        return c.cache_->server;
    }
    // The statement kept for sql, prepared first when new.
    static const PgStatements::Statement* keptStatement(Connection& c, PGconn* pg, const QString& sql);
    // Sends what is held, then st with its values (none: only what is held)
    // and, when tellId, the ask for the transaction's id, in one round trip.
    // A held statement or read that failed fails the action as its own
    // statement would; otherwise st's answer.
    static PgResult sendWithHeld(Connection& c, PGconn* pg, const PgStatements::Statement* st,
                                 const BoundValues* values, bool tellId);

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
    [[noreturn]] static void failServer(Connection& c, const QString& sql, const pg_result* r);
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

Error::Error(const QString& text, const QString& nativeCode)
    : std::runtime_error(text.toStdString()), text_(text), nativeCode_(nativeCode)
{
}

Connection::Connection()
    : name_(QStringLiteral("shopdb-%1").arg(connectionCounter.fetchAndAddRelaxed(1))),
      cache_(std::make_unique<Cache>()), watchdog_(std::make_unique<Watchdog>())
{
}

Connection::~Connection()
{
    close();
    cache_->db = QSqlDatabase();
    if (QSqlDatabase::contains(name_))
        QSqlDatabase::removeDatabase(name_);
}

bool Connection::open(const ConnectionSettings& settings) { return openImpl(settings, false); }

bool Connection::create(const ConnectionSettings& settings) { return openImpl(settings, true); }

bool Connection::openLite(const ConnectionSettings& s, bool immutable)
{
    if (QSqlDatabase::contains(name_)) {
        close();
        cache_->db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(s.busyTimeoutMs);
    if (immutable) {
        // Read as a file nobody changes: no lock, no -shm or -wal.
        d.setDatabaseName(QUrl::fromLocalFile(QFileInfo(s.file).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                          QStringLiteral("?immutable=1"));
        options += QStringLiteral(";QSQLITE_OPEN_URI");
    } else {
        d.setDatabaseName(s.file);
    }
    // Read-only: no journal switch, no file made beside it.
    if (s.readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    d.setConnectOptions(options);
    if (!d.open()) {
        lastError_ = describeEngineFailure(d.lastError().nativeErrorCode(), errorText(d.lastError()));
        return false;
    }
    cache_->db = d;
    const QVariant handle = d.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") == 0)
        cache_->lite = *static_cast<sqlite3* const*>(handle.data());
    try {
        if (s.readOnly) {
            scalar(QStringLiteral("select count(*) from sqlite_master")); // a file that is no database fails here
        } else {
            // WAL lets the counter, the upload program and the viewer share
            // the file; FULL makes a committed sale survive a power cut.
            scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
            exec(QStringLiteral("PRAGMA synchronous=FULL"));
            // Reads through a memory map: no system call for every page of a
            // long list (the mapping only takes address space).
            scalar(QStringLiteral("PRAGMA mmap_size=1073741824"));
        }
    } catch (const Error& e) {
        lastError_ = e.text();
        close();
        return false;
    }
    return true;
}

bool Connection::openImpl(const ConnectionSettings& s, bool mayCreate)
{
    close();
    settings_ = s;
    dialect_ = Dialect(s.engine);
    lastError_.clear();
    cache_->db = QSqlDatabase();
    if (QSqlDatabase::contains(name_))
        QSqlDatabase::removeDatabase(name_);

    if (s.engine == Engine::SQLite) {
        const bool exists = QFileInfo::exists(s.file);
        if (!mayCreate && !exists) {
            lastError_ = QStringLiteral("数据库文件不存在: %1").arg(s.file);
            return false;
        }
        // SQLite opens a file it cannot write for reading without a word;
        // the first sale would fail. The folder takes the WAL files. A
        // program that only reads takes the file as it is.
        if (!s.readOnly && exists && !writable(s.file)) {
            lastError_ = QStringLiteral("数据库文件只读,请检查文件权限: %1").arg(s.file);
            return false;
        }
        const QString folder = QFileInfo(s.file).absolutePath();
        if (!s.readOnly && !writable(folder)) {
            lastError_ = QStringLiteral("数据库所在文件夹只读,请检查文件夹权限: %1").arg(folder);
            return false;
        }
        if (!openLite(s, false)) {
            // A file in WAL mode that was closed cleanly has no -wal beside it,
            // and one cannot be made where the folder may not be written: a
            // reader then takes the file as it stands, everything committed
            // being in it.
            const bool walMissing = !QFileInfo::exists(s.file + QStringLiteral("-wal"));
            if (!s.readOnly || !walMissing || !openLite(s, true))
                return false;
        }
        opened_ = true;
        lost_ = false;
        return true;
    }

    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    d.setHostName(s.host);
    d.setPort(s.port);
    d.setDatabaseName(s.database);
    d.setUserName(s.user);
    d.setPassword(s.password);
    // A silent server or a cut cable ends a waiting statement within about
    // half a minute, instead of freezing the counter for as long as it lasts.
    const SilentCounterLimits limits = silentCounterLimits(s);
    QString options = QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=%2;"
                                     "keepalives_interval=%3;keepalives_count=%4;tcp_user_timeout=30000")
                          .arg(connectTimeoutSeconds(s, reopening_))
                          .arg(limits.keepalivesIdleS)
                          .arg(limits.keepalivesIntervalS)
                          .arg(limits.keepalivesCount);
    // The program's name lets a manager see which program holds the shop.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_.-]{1,60}$"));
    if (plainName.match(QCoreApplication::applicationName()).hasMatch())
        options += QStringLiteral(";application_name=") + QCoreApplication::applicationName();
    if (!appendTlsOptions(s, options)) {
        lastError_ = QStringLiteral("invalid TLS settings");
        return false;
    }
    d.setConnectOptions(options);
    if (!d.open()) {
        lastError_ = errorText(d.lastError());
        return false;
    }
    cache_->db = d;
    try {
        exec(QStringLiteral("SET client_encoding TO 'UTF8'"));
        exec(QStringLiteral("SET client_min_messages TO warning"));
        exec(QStringLiteral("SET statement_timeout TO %1").arg(qMax(0, s.statementTimeoutMs)));
        if (const int lockMs = lockTimeoutMs(s); lockMs > 0) {
            // A limit the server sets for this user that ends the wait
            // before the watchdog would stays.
            const int serverMs = readInt(
                scalar(QStringLiteral("select cast(setting as integer) from pg_settings where name = 'lock_timeout'")));
            if (serverMs == 0 || serverMs >= s.watchdogMs)
                exec(QStringLiteral("SET lock_timeout TO %1").arg(lockMs));
        }
        scalar(QStringLiteral("select set_config('idle_in_transaction_session_timeout', :idle, false), "
                              "set_config('tcp_keepalives_idle', :kIdle, false), "
                              "set_config('tcp_keepalives_interval', :kInterval, false), "
                              "set_config('tcp_keepalives_count', :kCount, false), "
                              "case when cast(current_setting('server_version_num') as integer) >= 140000 then "
                              "set_config('client_connection_check_interval', :check, false) end"),
               {{"idle", QString::number(limits.idleInTransactionMs)},
                {"kIdle", QString::number(limits.keepalivesIdleS)},
                {"kInterval", QString::number(limits.keepalivesIntervalS)},
                {"kCount", QString::number(limits.keepalivesCount)},
                {"check", QString::number(limits.connectionCheckMs)}});
        if (!s.searchPath.isEmpty()) {
            // A schema name cannot be bound; only plain identifiers are accepted.
            for (QChar ch : s.searchPath)
                if (!(ch.isLetterOrNumber() || ch == u'_'))
                    throw Error(QStringLiteral("invalid schema name"));
            exec(QStringLiteral("SET search_path TO %1").arg(s.searchPath));
        }
    } catch (const Error& e) {
        lastError_ = e.text();
        close();
        return false;
    }
    opened_ = true;
    lost_ = false;
    return true;
}

void Connection::close()
{
    if (QSqlDatabase::contains(name_)) {
        QSqlDatabase d = QSqlDatabase::database(name_, false);
        if (d.isOpen() && depth_ > 0 && !broken_) {
            QSqlQuery q(d);
            q.exec(QStringLiteral("ROLLBACK"));
        }
        cache_->clear();
        cache_->lite = nullptr; // its statements are finalized: the driver may close it
        watchdog_->linkClosed();
        d.close();
    }
    // Guards of the old link find their transaction gone: they commit nothing.
    depth_ = 0;
    guards_ = 0;
    failed_ = false;
    broken_ = false;
    ++generation_;
}

bool Connection::isOpen() const { return cache_->db.isValid() && cache_->db.isOpen(); }

PGconn* Connection::serverHandle() const
{
    if (engine() != Engine::PostgreSQL || !cache_->db.isValid() || !cache_->db.driver())
        return nullptr;
    const QVariant h = cache_->db.driver()->handle();
    if (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn* const*>(h.data());
}

bool Connection::linkBroken() const
{
    PGconn* pg = serverHandle();
    return pg && PQstatus(pg) == CONNECTION_BAD;
}

void Connection::dropLink()
{
    lost_ = true;
    justLost_ = true;
    if (depth_ > 0) {
        failed_ = true;
        broken_ = true; // the server has ended the transaction with the link
    }
    cache_->clear();
    cache_->lite = nullptr;
    watchdog_->linkClosed();
    cache_->db.close();
}

void Connection::ensureLink()
{
    if (isOpen())
        return;
    // A link the driver found broken outside a statement of ours is lost
    // like any other: opened again below, never left "not connected".
    if (opened_ && !lost_ && linkBroken()) {
        dropLink();
        justLost_ = false;
    }
    if (lost_ && opened_ && depth_ == 0) {
        const ConnectionSettings s = settings_;
        reopening_ = true;
        const bool reopened = openImpl(s, false);
        reopening_ = false;
        if (reopened)
            return;
        lost_ = true;
        fail(linkLostText(lastError_));
    }
    fail(lost_ ? kLinkLost : QStringLiteral("数据库未连接"));
}

namespace {
// The stored form "yyyy-MM-dd HH:mm:ss.zzz".
QString storedForm(const QDateTime& dt)
{
    char out[23];
    if (!writeStoredForm(dt, out))
        return dt.toString(QString::fromLatin1(kDateTimeFormat));
    return QString::fromLatin1(out, 23);
}
} // namespace

void Connection::setLiteJoinFilters(bool on)
{
    // The planner's optimisation switch for Bloom filters (one bit of the
    // mask of disabled optimisations).
    constexpr int kBloomFilter = 0x00080000;
    if (cache_->lite)
        sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, cache_->lite, on ? 0 : kBloomFilter);
}

QVariant Connection::toBound(const QString& name, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    // Money as its exact decimal text: the engine's numeric takes it as written.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toString(4);
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return QVariant(QMetaType(QMetaType::QString));
        // One stored form per engine: text that sorts as time on SQLite, and a
        // literal PostgreSQL reads as timestamp.
        return storedForm(dt);
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid())
            return QVariant(QMetaType(QMetaType::QString));
        return storedForm(QDateTime(d, QTime(0, 0)));
    }
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UInt: return Cache::checkedInt(*this, name, v);
    default: return v;
    }
}

int Connection::Cache::checkedInt(Connection& c, const QString& name, const QVariant& v)
{
    // Integer columns are 32 bits on both engines; SQLite would keep a
    // larger value and hand it back wrapped.
    bool ok = false;
    const qlonglong i = v.toLongLong(&ok);
    const bool unsignedTooLarge =
        v.metaType().id() == QMetaType::ULongLong && v.toULongLong() > quint64(std::numeric_limits<int>::max());
    if (!ok || unsignedTooLarge || i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        c.fail(QStringLiteral("数值超出范围: %1").arg(name));
    return int(i);
}

void Connection::fail(const QString& text, const QString& nativeCode)
{
    if (depth_ > 0) {
        // A lost link marks the transaction failed before its reason is
        // known; the first reason told is the one kept.
        if (!failed_ || failure_.isEmpty())
            failure_ = text;
        failed_ = true;
    }
    throw Error(text, nativeCode);
}

void Connection::failStatement(const QString& sql, const QSqlError& e)
{
    cache_->drop(sql, depth_ > 0); // prepared again next time: the schema may have changed under it
    // The watchdog stepped in, and the statement ended by its cancel or cut
    // link; a server that answered with a reason of its own (a deadlock found
    // as the cancel went out) is told by that reason below.
    const bool timedOut = std::exchange(timedOut_, false);
    const bool cutShort = linkBroken() || e.nativeErrorCode() == QLatin1String("57014");
    cut_ = timedOut && cutShort;
    if (cut_) {
        if (linkBroken()) {
            dropLink();
            justLost_ = false; // a server that did not answer is not asked again at once
        }
        // The driver's words describe the cut or the cancel, not the server.
        fail(QStringLiteral("数据库在%1秒内没有响应,操作已取消。请稍后重试,如仍不行请检查数据库服务器")
                 .arg(settings_.watchdogMs / 1000.0),
             e.nativeErrorCode());
    }
    if (linkBroken()) {
        dropLink();
        fail(linkLostText(errorText(e)), e.nativeErrorCode());
    }
    // SQLite result codes only: a server SQLSTATE such as 42501 would look like one.
    if (engine() == Engine::SQLite)
        fail(isBusy(e) ? kBusy
                       : describeLiteFailure(e.nativeErrorCode().toInt(),
                                             cache_->lite ? sqlite3_system_errno(cache_->lite) : 0, errorText(e)),
             e.nativeErrorCode());
    fail(describeEngineFailure(e.nativeErrorCode(), errorText(e)), e.nativeErrorCode());
}

void Connection::Cache::beforeStatement(Connection& c, const QString& sql)
{
    c.justLost_ = false;
    c.timedOut_ = false;
    if (c.broken_)
        c.fail(kLinkLost);
    c.ensureLink();
    if (c.hook_) {
        const QString injected = c.hook_(sql);
        if (!injected.isEmpty())
            c.fail(describeEngineFailure({}, injected));
    }
}

namespace {

// The values the driver reads from SQLite, of the same types, so that a
// reader sees no difference between the two ways a statement runs.
QVariant liteValue(sqlite3_stmt* st, int column)
{
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, column)), sqlite3_column_bytes(st, column));
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, column));
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    default:
        return QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(st, column)),
                       sqlite3_column_bytes16(st, column) / qsizetype(sizeof(QChar)));
    }
}

bool isNullValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.metaType().id()) {
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime: return !v.toDateTime().isValid();
    case QMetaType::QDate: return !v.toDate().isValid();
    case QMetaType::QTime: return !v.toTime().isValid();
    default: return false;
    }
}

// Binds one value; what it points at lives until the statement has run.
int bindLite(sqlite3_stmt* st, int i, const BoundValues& values, const BoundValues::Value& v)
{
    switch (v.kind) {
    case BoundValues::Kind::Null: return sqlite3_bind_null(st, i);
    case BoundValues::Kind::Int: return sqlite3_bind_int64(st, i, v.integer);
    case BoundValues::Kind::Real: return sqlite3_bind_double(st, i, v.real);
    case BoundValues::Kind::Blob:
        return sqlite3_bind_blob(st, i, v.blob->constData(), int(v.blob->size()), SQLITE_STATIC);
    case BoundValues::Kind::Text: break;
    }
    return sqlite3_bind_text(st, i, values.textOf(v), int(v.size), SQLITE_STATIC);
}

} // namespace

void Connection::Cache::failLite(Connection& c, const QString& sql, int code)
{
    QString text = QString::fromUtf8(sqlite3_errmsg(c.cache_->lite)).trimmed();
    c.cache_->drop(sql, c.depth_ > 0); // prepared again next time: the schema may have changed under it
    const int primary = code & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || text.contains(QStringLiteral("database is locked")))
        c.fail(kBusy, QString::number(code));
    if (text.isEmpty())
        text = QStringLiteral("database error");
    c.fail(describeLiteFailure(code, sqlite3_system_errno(c.cache_->lite), text), QString::number(code));
}

std::shared_ptr<LiteStatement> Connection::Cache::liteStatement(Connection& c, const QString& sql)
{
    sqlite3* const h = c.cache_->lite;
    auto found = c.cache_->liteByText.find(sql);
    if (found != c.cache_->liteByText.end() && !found->second->busy)
        return found->second->st ? found->second : nullptr;
    // New text, or the same text run again from inside its own row loop.
    auto fresh = std::make_shared<LiteStatement>();
    const void* tail = nullptr;
    const char16_t* const text = reinterpret_cast<const char16_t*>(sql.utf16());
    const int rc = sqlite3_prepare16_v2(h, text, int(sql.size() * qsizetype(sizeof(QChar))), &fresh->st, &tail);
    if (rc != SQLITE_OK)
        failLite(c, sql, rc);
    // Texts the driver handles its own way: empty, several statements in
    // one, or parameters without a name. They are remembered as such.
    const qsizetype used = tail ? static_cast<const char16_t*>(tail) - text : sql.size();
    bool direct = fresh->st && QStringView(sql).sliced(used).trimmed().isEmpty();
    for (int i = 1; direct && i <= sqlite3_bind_parameter_count(fresh->st); ++i) {
        const char* name = sqlite3_bind_parameter_name(fresh->st, i);
        if (!name || name[0] != ':')
            direct = false;
        else
            fresh->names << QString::fromUtf8(name + 1);
    }
    if (!direct) {
        sqlite3_finalize(fresh->st);
        fresh->st = nullptr;
    } else {
        ++c.prepared_;
    }
    if (found == c.cache_->liteByText.end()) {
        c.cache_->makeLiteRoom();
        c.cache_->liteByText.emplace(sql, fresh);
    }
    return fresh->st ? fresh : nullptr;
}

namespace {
// A caller's values by name.
class ParamSource final : public ValueSource {
public:
    ParamSource(Connection& c, const Params& params) : c_(c), params_(params) {}
    bool write(qsizetype position, const QString& name, BoundValues& out) const override
    {
        const Param* p = findParam(params_, name, position);
        if (p)
            c_.bindValue(name, p->value, out);
        return p != nullptr;
    }

private:
    Connection& c_;
    const Params& params_;
};
} // namespace

void Connection::Cache::bindAll(Connection& c, const QStringList& names, const ValueSource& values, BoundValues& out)
{
    out.reserve(size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        if (!values.write(i, names[i], out))
            c.fail(QStringLiteral("参数未绑定: %1").arg(names[i]));
}

Params Connection::Cache::paramsOf(const QString& sql, const ValueSource& values)
{
    QStringList names;
    toPositional(sql, names);
    Params out;
    for (qsizetype i = 0; i < names.size(); ++i) {
        BoundValues one(false);
        if (!values.write(i, names[i], one))
            continue; // told as unbound where the driver binds them
        const BoundValues::Value& v = one.values().front();
        QVariant value;
        switch (v.kind) {
        case BoundValues::Kind::Null: break;
        case BoundValues::Kind::Int: value = v.integer; break;
        case BoundValues::Kind::Real: value = v.real; break;
        case BoundValues::Kind::Text: value = QString::fromUtf8(one.textOf(v), qsizetype(v.size)); break;
        case BoundValues::Kind::Blob: value = *v.blob; break;
        }
        out.push_back({names[i], value});
    }
    return out;
}

// As toBound, without a value in between: what the driver would be handed,
// written in the form the client library takes.
void Connection::bindValue(const QString& name, const QVariant& v, BoundValues& out)
{
    Connection& c = *this;
    if (isNullValue(v))
        return out.addNull();
    if (v.metaType() == QMetaType::fromType<Currency>())
        return out.addMoney(*static_cast<const Currency*>(v.constData()));
    switch (v.metaType().id()) {
    case QMetaType::QString: return out.addText(*static_cast<const QString*>(v.constData()));
    case QMetaType::Int: return out.addInt(*static_cast<const int*>(v.constData()));
    case QMetaType::Bool: return out.addInt(v.toBool() ? 1 : 0);
    case QMetaType::Double: return out.addReal(v.toDouble());
    case QMetaType::QDateTime: return out.addDateTime(v.toDateTime());
    case QMetaType::QDate: return out.addDateTime(QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UInt: return out.addInt(Cache::checkedInt(c, name, v));
    case QMetaType::QByteArray: return out.addBlob(*static_cast<const QByteArray*>(v.constData()));
    case QMetaType::QTime: return out.addText(v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    default: return out.addText(v.toString());
    }
}

void Connection::Cache::bindLiteParams(Connection& c, const QString& sql, LiteStatement& st, const ValueSource& values,
                                       BoundValues& out)
{
    sqlite3_stmt* const s = st.st;
    try {
        bindAll(c, st.names, values, out);
    } catch (...) {
        sqlite3_clear_bindings(s);
        throw;
    }
    int i = 0;
    for (const BoundValues::Value& v : out.values()) {
        const int rc = bindLite(s, ++i, out, v);
        if (rc != SQLITE_OK) {
            sqlite3_clear_bindings(s);
            failLite(c, sql, rc);
        }
    }
}

std::shared_ptr<LiteStatement> Connection::Cache::boundLite(Connection& c, const QString& sql,
                                                            const ValueSource& values, BoundValues& out)
{
    std::shared_ptr<LiteStatement> st = liteStatement(c, sql);
    if (st) {
        st->lastUse = ++c.cache_->tick;
        bindLiteParams(c, sql, *st, values, out);
    }
    return st;
}

bool Connection::Cache::runLite(Connection& c, const QString& sql, const ValueSource& values, QVariant* first,
                                int* changes)
{
    BoundValues bound(false);
    const std::shared_ptr<LiteStatement> st = boundLite(c, sql, values, bound);
    if (!st)
        return false;
    sqlite3_stmt* const s = st->st;
    // One step, as the driver runs a statement; the reset right after ends
    // the statement's read, so no lock outlives the call.
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        if (first)
            *first = liteValue(s, 0);
    } else if (rc != SQLITE_DONE) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        failLite(c, sql, rc);
    }
    if (changes)
        *changes = sqlite3_changes(c.cache_->lite);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s); // the bound texts go with this call
    return true;
}

namespace {

// The rows of a statement on the shop file, stepped as they are read, behind
// the query interface the readers of a select are given. Values and field
// names are those the driver gives.
class LiteRows final : public QSqlResult {
public:
    LiteRows(const QSqlDriver* driver, sqlite3_stmt* st) : QSqlResult(driver), st_(st)
    {
        setForwardOnly(true);
        setSelect(true);
        setActive(true);
        setAt(QSql::BeforeFirstRow);
    }
    int code() const { return code_; } // SQLITE_DONE once every row was read

protected:
    QVariant data(int i) override { return i < sqlite3_column_count(st_) ? liteValue(st_, i) : QVariant(); }
    bool isNull(int i) override { return sqlite3_column_type(st_, i) == SQLITE_NULL; }
    bool reset(const QString&) override { return false; }
    bool fetch(int i) override { return i == at() + 1 && step(); }
    bool fetchFirst() override { return at() == QSql::BeforeFirstRow && step(); }
    bool fetchNext() override { return step(); }
    bool fetchLast() override { return false; }
    int size() override { return -1; }
    int numRowsAffected() override { return -1; }
    QSqlRecord record() const override
    {
        QSqlRecord r;
        for (int i = 0; i < sqlite3_column_count(st_); ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(st_, i));
            r.append(QSqlField(name, declaredType(sqlite3_column_decltype(st_, i)), name));
        }
        return r;
    }

private:
    static QMetaType declaredType(const char* declared)
    {
        const QByteArray t = QByteArray(declared ? declared : "").toLower();
        if (t == "integer" || t == "int")
            return QMetaType::fromType<qlonglong>();
        if (t == "double" || t == "float" || t == "real" || t.startsWith("numeric"))
            return QMetaType::fromType<double>();
        if (t == "blob")
            return QMetaType::fromType<QByteArray>();
        if (t == "boolean" || t == "bool")
            return QMetaType::fromType<bool>();
        return QMetaType::fromType<QString>();
    }
    bool step()
    {
        if (at() == QSql::AfterLastRow)
            return false;
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) {
            setAt(at() + 1);
            return true;
        }
        code_ = rc;
        setAt(QSql::AfterLastRow);
        return false;
    }
    sqlite3_stmt* st_;
    int code_ = SQLITE_DONE;
};

} // namespace

bool Connection::Cache::selectLite(Connection& c, const QString& sql, const ValueSource& values,
                                   const std::function<void(const QSqlQuery&)>& onRow)
{
    BoundValues bound(false);
    const std::shared_ptr<LiteStatement> st = boundLite(c, sql, values, bound);
    if (!st)
        return false;
    sqlite3_stmt* const s = st->st;
    // Read to the end or left by a handler's exception: the reset ends the
    // read, so no lock outlives the call.
    struct Done {
        LiteStatement& st;
        ~Done()
        {
            sqlite3_reset(st.st);
            sqlite3_clear_bindings(st.st);
            st.busy = false;
        }
    } done{*st};
    st->busy = true;
    auto* rows = new LiteRows(c.cache_->db.driver(), s);
    QSqlQuery q(rows); // owns the rows
    while (q.next())
        onRow(q);
    if (rows->code() != SQLITE_DONE)
        failLite(c, sql, rows->code());
    return true;
}

Connection::Lease Connection::run(const QString& sql, const Params& params)
{
    Cache::beforeStatement(*this, sql);
    return Cache::runQuery(*this, sql, params, int(kindOf(sql)));
}

Connection::Lease Connection::Cache::runQuery(Connection& c, const QString& sql, const Params& params, int kindCode,
                                              Numerics numerics)
{
    if (c.cache_->holding())
        c.sendHeld(); // the driver's statement runs after them, in the transaction they begin
    const Kind kind = Kind(kindCode);
    const QSql::NumericalPrecisionPolicy precision =
        numerics == Numerics::Exact ? QSql::HighPrecision : QSql::LowPrecisionDouble;
    if (kind != Kind::Cached) {
        auto own = std::make_unique<Statement>(c.cache_->db, c.engine() == Engine::SQLite);
        QSqlQuery& q = own->query;
        q.setNumericalPrecisionPolicy(precision);
        bool ok = false;
        Watched watched = c.watch(c.serverHandle());
        if (params.empty()) {
            ok = q.exec(sql);
        } else {
            QStringList names;
            if (!q.prepare(toPositional(sql, names)))
                c.failStatement(sql, q.lastError());
            for (qsizetype i = 0; i < names.size(); ++i) {
                const Param* p = findParam(params, names[i], i);
                if (!p)
                    c.fail(QStringLiteral("参数未绑定: %1").arg(names[i]));
                q.bindValue(int(i), c.toBound(names[i], p->value));
            }
            ok = q.exec();
        }
        c.timedOut_ = watched.end();
        if (!ok)
            c.failStatement(sql, q.lastError());
        if (kind == Kind::Schema)
            c.cache_->schemaChanged();
        return Lease(std::move(own));
    }

    Statement* st = nullptr;
    std::unique_ptr<Statement> own;
    auto found = c.cache_->byText.find(sql);
    if (found != c.cache_->byText.end() && !found->second->busy) {
        st = found->second.get();
    } else {
        // New text, or the same text run again from inside its own row loop.
        auto fresh = std::make_unique<Statement>(c.cache_->db, c.engine() == Engine::SQLite);
        Watched watched = c.watch(c.serverHandle());
        const bool prepared = fresh->query.prepare(toPositional(sql, fresh->names));
        c.timedOut_ = watched.end();
        if (!prepared)
            c.failStatement(sql, fresh->query.lastError());
        ++c.prepared_;
        if (found == c.cache_->byText.end()) {
            c.cache_->makeRoom();
            st = fresh.get();
            c.cache_->byText.emplace(sql, std::move(fresh));
        } else {
            own = std::move(fresh);
            st = own.get();
        }
    }
    st->lastUse = ++c.cache_->tick;
    for (qsizetype i = 0; i < st->names.size(); ++i) {
        const Param* p = findParam(params, st->names[i], i);
        if (!p)
            c.fail(QStringLiteral("参数未绑定: %1").arg(st->names[i]));
        st->query.bindValue(int(i), c.toBound(st->names[i], p->value));
    }
    st->query.setNumericalPrecisionPolicy(precision); // a cached statement serves readers of both kinds
    Watched watched = c.watch(c.serverHandle());
    const bool ok = st->query.exec();
    c.timedOut_ = watched.end();
    if (!ok) {
        const QSqlError e = st->query.lastError();
        st->query.finish();
        c.failStatement(sql, e);
    }
    return own ? Lease(std::move(own)) : Lease(st);
}

bool Connection::Cache::onServer(const Connection& c, const QString& sql, int kind)
{
    if (c.engine() != Engine::PostgreSQL)
        return false;
    if (Kind(kind) == Kind::Cached)
        return true;
    QStringList names;
    toPositional(sql, names);
    return names.isEmpty();
}

const PgStatements::Statement* Connection::Cache::keptStatement(Connection& c, PGconn* pg, const QString& sql)
{
    Cache& k = *c.cache_;
    if (const PgStatements::Statement* st = k.kept.find(sql))
        return st;
    QStringList names;
    const QString positional = toPositional(sql, names, true);
    PgResult refusal;
    Watched watched = c.watch(pg);
    const PgStatements::Statement* st = k.kept.prepare(pg, sql, positional, std::move(names), &refusal);
    c.timedOut_ = watched.end();
    if (!st)
        failServer(c, sql, refusal.get());
    ++c.prepared_;
    return st;
}

PgResult Connection::Cache::sendWithHeld(Connection& c, PGconn* pg, const PgStatements::Statement* st,
                                         const BoundValues* values, bool tellId)
{
    Cache& k = *c.cache_;
    // The reads are prepared first: a refused one leaves what is held as it was.
    std::vector<const PgStatements::Statement*> prepared;
    for (const QString& read : k.ahead)
        prepared.push_back(keptStatement(c, pg, read));
    std::vector<QString> texts = std::move(k.held);
    std::vector<QString> reads = std::move(k.ahead);
    k.held.clear();
    k.ahead.clear();
    k.beginHeld = false;
    std::vector<PgStatements::Step> steps;
    for (const QString& text : texts)
        steps.push_back({nullptr, nullptr, text.toUtf8()});
    for (const PgStatements::Statement* read : prepared)
        steps.push_back({read, nullptr, {}});
    const size_t own = steps.size();
    if (st)
        steps.push_back({st, values, {}});
    if (st && tellId)
        steps.push_back(PgStatements::transactionIdStep());

    std::vector<PgResult> answers;
    Watched watched = c.watch(pg);
    if (!PgStatements::runPipeline(pg, steps, answers)) {
        // A link that takes no pipeline: one round trip each.
        static const BoundValues none(true);
        answers.clear();
        for (const PgStatements::Step& step : steps) {
            answers.push_back(step.text.isEmpty()
                                  ? PgStatements::run(pg, *step.statement, step.values ? *step.values : none)
                                  : PgStatements::runOnce(pg, QString::fromUtf8(step.text)));
            if (!succeeded(answers.back().get()))
                break;
        }
        answers.resize(steps.size());
    }
    c.timedOut_ = watched.end();
    // The first that failed is the failure; those after it never ran.
    for (size_t i = 0; i < own; ++i) {
        const QString& sql = i < texts.size() ? texts[i] : reads[i - texts.size()];
        if (!succeeded(answers[i].get()))
            failServer(c, sql, answers[i].get());
        if (i >= texts.size())
            k.aheadAnswers[sql] = std::move(answers[i]);
    }
    if (!st)
        return {};
    if (tellId)
        k.transactionId = PgStatements::transactionIdOf(answers[own + 1].get());
    // No answer at all: the failure the link holds, as a result.
    return answers[own] ? std::move(answers[own]) : PgResult(PQmakeEmptyPGresult(pg, PGRES_FATAL_ERROR));
}

PgResult Connection::Cache::runServer(Connection& c, const QString& sql, const ValueSource& values, int kind)
{
    Cache& k = *c.cache_;
    PGconn* const pg = link(c);
    k.kept.flushRetired(pg);
    if (Kind(kind) != Kind::Cached) {
        // A transaction's begin or end, a lock, a setting, a schema change:
        // once, as it stands (a text of several statements too, which a
        // pipeline does not take: what is held goes first, on its own).
        if (k.holding())
            sendWithHeld(c, pg, nullptr, nullptr, false);
        Watched watched = c.watch(pg);
        PgResult r = PgStatements::runOnce(pg, sql);
        c.timedOut_ = watched.end();
        if (!succeeded(r.get()))
            failServer(c, sql, r.get());
        if (Kind(kind) == Kind::Schema)
            k.schemaChanged();
        return r;
    }
    for (bool firstTry = true;; firstTry = false) {
        const PgStatements::Statement* st = keptStatement(c, pg, sql);
        BoundValues& bound = k.serverValues;
        bound.clear();
        bindAll(c, st->names, values, bound);
        // The transaction's id comes with its first write (or locked read),
        // in the same round trip, and so does what the transaction holds.
        const bool tellId = c.depth_ > 0 && k.transactionId.isEmpty() && mayGiveTransactionId(sql);
        PgResult r;
        if (tellId || k.holding()) {
            r = sendWithHeld(c, pg, st, &bound, tellId);
        } else {
            Watched watched = c.watch(pg);
            r = PgStatements::run(pg, *st, bound);
            c.timedOut_ = watched.end();
        }
        if (succeeded(r.get()))
            return r;
        // A pooled link that handed the session to a server connection which
        // never saw the statement: prepared again once, where no transaction
        // went with the refusal.
        if (firstTry && c.depth_ == 0 && !c.timedOut_ && sqlState(r.get()) == QLatin1String("26000") &&
            !c.linkBroken()) {
            k.kept.retire(sql);
            continue;
        }
        failServer(c, sql, r.get());
    }
}

void Connection::Cache::failServer(Connection& c, const QString& sql, const pg_result* r)
{
    // In the words of the driver, so that every failure is told one way.
    c.failStatement(sql, QSqlError(QStringLiteral("QPSQL: Unable to create query"), failureText(c.cache_->server, r),
                                   QSqlError::StatementError, sqlState(r)));
}

int Connection::exec(const QString& sql, const Params& params)
{
    return Cache::exec(*this, sql, ParamSource(*this, params), &params);
}

int Connection::exec(const QString& sql, const ValueSource& values) { return Cache::exec(*this, sql, values, nullptr); }

int Connection::Cache::exec(Connection& c, const QString& sql, const ValueSource& values, const Params* params)
{
    beforeStatement(c, sql);
    const Kind kind = kindOf(sql);
    int changes = 0;
    if (c.cache_->lite && kind != Kind::Schema && runLite(c, sql, values, nullptr, &changes))
        return changes;
    if (onServer(c, sql, int(kind)))
        return rowsTouched(runServer(c, sql, values, int(kind)).get());
    Lease l = runQuery(c, sql, params ? *params : paramsOf(sql, values), int(kind));
    return l.query().numRowsAffected();
}

namespace {
// A statement that only reads, by its first word.
bool isPlainSelect(const QString& sql)
{
    const QStringView t = QStringView(sql).trimmed();
    return t.size() > 6 && t.first(6).compare(u"select", Qt::CaseInsensitive) == 0 && t.at(6).isSpace();
}
} // namespace

template <class Read>
auto Connection::retriedRead(const QString& sql, Read&& read)
{
    // Outside a transaction nothing of an earlier statement went with the
    // link, and a read changes nothing: trying it again is safe.
    if (depth_ > 0 || engine() != Engine::PostgreSQL || !isPlainSelect(sql))
        return read();
    try {
        return read();
    } catch (const Error&) {
        if (!justLost_)
            throw;
    }
    return read();
}

void Connection::select(const QString& sql, const Params& params, const std::function<void(const QSqlQuery&)>& onRow,
                        Numerics numerics)
{
    bool rowsSeen = false;
    retriedRead(sql, [&] {
        if (rowsSeen)
            throw Error(linkLostText(QString())); // rows already handed on are never handed on twice
        selectOnce(
            sql, params,
            [&](const QSqlQuery& q) {
                rowsSeen = true;
                onRow(q);
            },
            numerics);
    });
}

QVariant Connection::scalar(const QString& sql, const Params& params)
{
    return retriedRead(sql, [&] { return scalarOnce(sql, params); });
}

void Connection::selectOnce(const QString& sql, const Params& params,
                            const std::function<void(const QSqlQuery&)>& onRow, Numerics numerics)
{
    if (params.empty() && depth_ > 0) {
        if (PgResult ahead = cache_->takeAhead(sql)) {
            QSqlQuery q(pgRows(cache_->db.driver(), std::move(ahead), numerics == Numerics::Exact));
            while (q.next())
                onRow(q);
            return;
        }
    }
    Cache::beforeStatement(*this, sql);
    const Kind kind = kindOf(sql);
    const ParamSource values(*this, params);
    if (cache_->lite && kind == Kind::Cached && Cache::selectLite(*this, sql, values, onRow))
        return;
    if (Cache::onServer(*this, sql, int(kind))) {
        QSqlQuery q(
            pgRows(cache_->db.driver(), Cache::runServer(*this, sql, values, int(kind)), numerics == Numerics::Exact));
        while (q.next())
            onRow(q);
        return;
    }
    Lease l = Cache::runQuery(*this, sql, params, int(kind), numerics);
    QSqlQuery& q = l.query();
    while (q.next())
        onRow(q);
    if (q.lastError().isValid())
        failStatement(sql, q.lastError());
}

QVariant Connection::scalarOnce(const QString& sql, const Params& params)
{
    if (params.empty() && depth_ > 0) {
        if (const PgResult ahead = cache_->takeAhead(sql))
            return PQntuples(ahead.get()) > 0 && PQnfields(ahead.get()) > 0 ? pgValue(ahead.get(), 0, 0, false)
                                                                            : QVariant();
    }
    Cache::beforeStatement(*this, sql);
    const Kind kind = kindOf(sql);
    QVariant value;
    const ParamSource values(*this, params);
    if (cache_->lite && kind != Kind::Schema && Cache::runLite(*this, sql, values, &value, nullptr))
        return value;
    if (Cache::onServer(*this, sql, int(kind))) {
        const PgResult r = Cache::runServer(*this, sql, values, int(kind));
        return PQntuples(r.get()) > 0 && PQnfields(r.get()) > 0 ? pgValue(r.get(), 0, 0, false) : QVariant();
    }
    Lease l = Cache::runQuery(*this, sql, params, int(kind));
    QSqlQuery& q = l.query();
    if (q.next())
        return q.value(0);
    if (q.lastError().isValid())
        failStatement(sql, q.lastError());
    return QVariant();
}

// --- transactions -----------------------------------------------------------

void Connection::beginLevel(bool guard)
{
    if (depth_ > 0 && failed_ && guards_ == 0) {
        // Begun by hand and left open by an action that failed: no scope is
        // alive that could still end it.
        endTransaction();
    }
    if (depth_ == 0) {
        if (commitInDoubt())
            settleDoubtBeforeBegin(); // throws with nothing open while it refuses
        failure_.clear();
        commitSubject_.clear();
        cache_->transactionId.clear();
        commitWork_.clear();
        const QString begin = dialect_.beginTransaction();
        if (engine() == Engine::PostgreSQL) {
            // Sent with the transaction's first statement, in its round trip.
            Cache::beforeStatement(*this, begin); // throws with nothing open on failure
            cache_->dropHeld();
            cache_->held.push_back(begin);
            cache_->beginHeld = true;
        } else {
            exec(begin); // throws with nothing open on failure
        }
        failed_ = false;
        broken_ = false;
    }
    ++depth_;
    if (guard)
        ++guards_;
}

bool Connection::commitLevel(bool guard)
{
    if (depth_ == 0)
        return false;
    // Taken while the transaction is still open on this link: a failure here
    // fails the transaction, it is never read again on a fresh link.
    QString id;
    if (depth_ == 1 && !failed_ && !cache_->beginHeld) {
        try {
            // Asked on its own only when no statement of the transaction told it.
            id = cache_->transactionId.isEmpty() ? serverTransactionId(*this) : cache_->transactionId;
        } catch (const Error&) {
            // failed: rolled back below with its reason
        }
    }
    if (guard)
        --guards_;
    if (--depth_ > 0)
        return !failed_;
    if (failed_) {
        endTransaction();
        return false;
    }
    try {
        cut_ = false;
        if (cache_->beginHeld)
            cache_->dropHeld(); // nothing of it reached the server: nothing to commit
        else
            exec(QStringLiteral("COMMIT"));
    } catch (const Error& e) {
        failure_ = e.text(); // the commit's own reason, for the clerk
        // A link that went with the COMMIT on its way took the answer, not
        // necessarily the commit.
        const bool unanswered = lost_ && !id.isEmpty();
        endTransaction();
        return unanswered ? commitUnanswered(id) : false;
    }
    failed_ = false;
    guards_ = 0;
    ++generation_; // a guard left from this transaction cannot touch the next one
    cache_->retired.clear();
    cache_->dropHeld();
    return true;
}

void Connection::rollbackLevel(bool guard)
{
    if (depth_ == 0)
        return;
    if (guard)
        --guards_;
    failed_ = true;
    if (--depth_ == 0)
        endTransaction();
}

void Connection::endTransaction()
{
    // A transaction whose BEGIN is still held never reached the server.
    const bool sendRollback = !broken_ && isOpen() && !cache_->beginHeld;
    cache_->dropHeld();
    depth_ = 0;
    guards_ = 0;
    failed_ = false;
    broken_ = false;
    ++generation_;
    if (sendRollback)
        rollbackOnServer();
    cache_->retired.clear();
}

void Connection::rollbackOnServer()
{
    QSqlQuery q(cache_->db);
    bool ok = false;
    {
        Watched watched = watch(serverHandle());
        ok = q.exec(QStringLiteral("ROLLBACK"));
    }
    // The server ends the transaction with a link that went; the link itself
    // is opened again by the next statement.
    if (!ok && (linkBroken() || !isOpen()))
        dropLink();
}

bool Connection::commitUnanswered(const QString& id)
{
    // After the watchdog's wait there is no time left to ask: the next
    // transaction asks first.
    const CommitOutcome outcome = cut_ ? CommitOutcome::Unknown : askOutcome(*this, id);
    if (outcome == CommitOutcome::Unknown) {
        doubtId_ = id;
        doubtSubject_ = commitSubject_;
        doubtWork_ = commitWork_;
        doubtActions_.clear();
        failure_ = outcomeUnknownText(doubtSubject_);
        return false;
    }
    settledId_ = id;
    settled_ = outcome;
    if (outcome == CommitOutcome::RolledBack) {
        failure_ = notSavedText(commitSubject_);
        return false;
    }
    failure_.clear();
    return true;
}

CommitOutcome Connection::outcomeOf(const QString& id)
{
    if (id.isEmpty())
        return CommitOutcome::Unknown;
    if (id != doubtId_)
        return id == settledId_ ? settled_ : askOutcome(*this, id);
    const CommitOutcome outcome = askOutcome(*this, id);
    if (outcome != CommitOutcome::Unknown)
        settleDoubt(id, outcome);
    return outcome;
}

void Connection::settleDoubt(const QString& id, CommitOutcome outcome)
{
    // The state first: an action or the notice may run statements or events
    // that look at it again.
    const QString subject = doubtSubject_;
    const std::vector<SettleAction> actions = std::move(doubtActions_);
    doubtActions_.clear();
    doubtId_.clear();
    settledId_ = id;
    settled_ = outcome;
    if (outcome == CommitOutcome::Committed) {
        savedSubject_ = subject;
        savedWork_ = doubtWork_;
    }
    QStringList told{outcome == CommitOutcome::Committed ? savedLaterText(subject) : notSavedText(subject)};
    for (const SettleAction& action : actions) {
        try {
            const QString line = action(outcome);
            if (!line.isEmpty())
                told << line;
        } catch (const std::exception&) {
            // what the action could not do stays for whoever meets it next
        }
    }
    if (notice_)
        notice_(told.join(u'\n'));
}

void Connection::whenSettled(SettleAction action)
{
    if (commitInDoubt() && action)
        doubtActions_.push_back(std::move(action));
}

void Connection::setCommitSubject(const QString& subject, const QString& work)
{
    commitSubject_ = subject;
    commitWork_ = work.isEmpty() ? subject : work;
    // The same work as a save that was in doubt and turned out saved: done
    // again it would be saved twice. Refused once; the clerk who still
    // means it does it again.
    if (depth_ > 0 && !savedWork_.isEmpty() && commitWork_ == savedWork_) {
        const QString saved = std::exchange(savedSubject_, QString());
        savedWork_.clear();
        fail(savedBeforeText(saved), QString::fromLatin1(kCommitInDoubt));
    }
}

void Connection::settleDoubtBeforeBegin()
{
    const QString subject = doubtSubject_;
    if (outcomeOf(doubtId_) == CommitOutcome::Unknown)
        throw Error(outcomeUnknownText(subject), QString::fromLatin1(kCommitInDoubt));
}

void Connection::beginTransaction() { beginLevel(false); }

bool Connection::commitTransaction() { return commitLevel(false); }

void Connection::rollbackTransaction() { rollbackLevel(false); }

void Connection::selectForUpdate(const QString& sql, const Params& params,
                                 const std::function<void(const QSqlQuery&)>& onRow, const QString& lockOf,
                                 Numerics numerics)
{
    if (depth_ == 0)
        fail(QStringLiteral("加锁读取必须在事务中进行"));
    select(sql + dialect_.lockForUpdate(lockOf), params, onRow, numerics);
}

namespace {

void execInTransaction(Connection& c, bool inTransaction, const QString& sql)
{
    if (inTransaction && !sql.isEmpty())
        c.exec(sql);
}

} // namespace

void Connection::lockTableForWrite(const QString& table)
{
    execInTransaction(*this, depth_ > 0, dialect_.lockTable(table));
}

void Connection::lockNumbering(const QString& table)
{
    execInTransaction(*this, depth_ > 0, dialect_.lockNumbering(table));
}

void Connection::lockTableShared(const QString& table)
{
    const QString sql = dialect_.lockTableShared(table);
    if (depth_ == 0 || sql.isEmpty())
        return;
    // Its only answer is the wait (every money action takes it): it goes
    // with the next statement, which the server runs once the lock is taken
    // and not at all when taking it fails.
    Cache::beforeStatement(*this, sql);
    cache_->held.push_back(sql);
}

void Connection::readAhead(const QString& sql)
{
    if (depth_ == 0 || engine() != Engine::PostgreSQL || kindOf(sql) != Kind::Cached ||
        cache_->aheadAnswers.count(sql) != 0 ||
        std::find(cache_->ahead.begin(), cache_->ahead.end(), sql) != cache_->ahead.end())
        return;
    Cache::beforeStatement(*this, sql);
    cache_->ahead.push_back(sql);
}

void Connection::sendHeld()
{
    if (engine() != Engine::PostgreSQL || !cache_->holding())
        return;
    Cache::sendWithHeld(*this, Cache::link(*this), nullptr, nullptr, false);
}

Watched Connection::watch(pg_conn* pg)
{
    if (pg)
        ++roundTrips_;
    return Watched(watchdog_.get(), pg, settings_.watchdogMs, kWatchdogGraceMs);
}

// --- values -----------------------------------------------------------------

QString Connection::readText(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

int Connection::readInt(const QVariant& v)
{
    if (v.isNull())
        return 0;
    const auto tooLarge = [&] { return Error(QStringLiteral("数据库中的数值超出整数范围: %1").arg(v.toString())); };
    const int type = v.metaType().id();
    const bool floating = type == QMetaType::Double || type == QMetaType::Float;
    bool ok = false;
    const qlonglong i = floating ? 0 : v.toLongLong(&ok);
    if (ok) {
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
            throw tooLarge();
        return int(i);
    }
    const double d = v.toDouble(&ok);
    if (!ok)
        return 0; // text that is no number reads as nothing, as before
    // Whole part only, as before; a value beyond int (or not a number) is
    // reported rather than converted, which would be undefined.
    if (!(d > double(std::numeric_limits<int>::min()) - 1.0 && d < double(std::numeric_limits<int>::max()) + 1.0))
        throw tooLarge();
    return static_cast<int>(d);
}

double Connection::readDouble(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

Currency Connection::readCurrency(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return Currency();
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: return Currency::fromDouble(v.toDouble()); // the one place a double becomes money
    case QMetaType::Int:
    case QMetaType::LongLong: return Currency::fromInt(v.toLongLong());
    default: break;
    }
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    if (const auto c = Currency::parse(v.toString()))
        return *c;
    return Currency(); // text that is no number reads as nothing, as readDouble does
}

namespace {
// The stored form "yyyy-MM-dd HH:mm:ss.zzz", also as the server writes it
// (without the fraction, or with one to six of its digits; a day alone),
// read digit by digit: the general parser costs tens of microseconds a value,
// which long lists of dates feel. Digits below the millisecond are dropped.
bool readStoredForm(const QString& s, QDate& day, QTime& time)
{
    const qsizetype n = s.size();
    if (n != 10 && n != 19 && (n < 21 || n > 26))
        return false;
    auto number = [&](int pos, int len) {
        int v = 0;
        for (int i = pos; i < pos + len; ++i) {
            const char16_t ch = s.at(i).unicode();
            if (ch < u'0' || ch > u'9')
                return -1;
            v = v * 10 + (ch - u'0');
        }
        return v;
    };
    if (s.at(4) != u'-' || s.at(7) != u'-')
        return false;
    day = QDate(number(0, 4), number(5, 2), number(8, 2));
    if (n == 10) {
        time = QTime(0, 0);
        return day.isValid();
    }
    if ((s.at(10) != u' ' && s.at(10) != u'T') || s.at(13) != u':' || s.at(16) != u':' || (n > 19 && s.at(19) != u'.'))
        return false;
    int ms = 0;
    if (n > 19) {
        const int digits = static_cast<int>(std::min<qsizetype>(n - 20, 3));
        ms = number(20, digits);
        for (int i = digits; i < 3; ++i)
            ms *= 10;
        if (ms < 0 || number(20, static_cast<int>(n - 20)) < 0)
            return false;
    }
    time = QTime(number(11, 2), number(14, 2), number(17, 2), ms);
    return day.isValid() && time.isValid();
}

bool readStoredForm(const QString& s, QDateTime& out)
{
    QDate d;
    QTime t;
    if (!readStoredForm(s, d, t))
        return false;
    out = QDateTime(d, t);
    return out.isValid();
}
} // namespace

QDateTime Connection::readDateTime(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QDateTime();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return QDateTime();
    QDateTime dt;
    if (readStoredForm(s, dt))
        return dt;
    dt = QDateTime::fromString(s, QString::fromLatin1(kDateTimeFormat));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return dt;
}

bool readDayAndTime(const QVariant& v, QDate& day, QTime& time)
{
    const int type = v.metaType().id();
    if (!v.isNull() && v.isValid() && type != QMetaType::QDateTime && type != QMetaType::QDate &&
        readStoredForm(v.toString().trimmed(), day, time))
        return true;
    const QDateTime dt = Connection::readDateTime(v);
    day = dt.date();
    time = dt.time();
    return dt.isValid();
}

// --- the guard --------------------------------------------------------------

Transaction::Transaction(Connection& c) : c_(c), generation_(0)
{
    c_.beginLevel(true);
    generation_ = c_.generation_;
}

Transaction::~Transaction()
{
    if (!done_)
        rollback();
}

bool Transaction::commit()
{
    if (done_)
        return false;
    done_ = true;
    if (generation_ != c_.generation_) {
        failure_ = kLinkLost; // the connection was closed or reopened: the work went with it
        return false;
    }
    const bool ok = c_.commitLevel(true);
    if (!ok)
        failure_ = c_.failure_.isEmpty() ? QStringLiteral("数据提交失败") : c_.failure_;
    return ok;
}

void Transaction::rollback()
{
    if (done_)
        return;
    done_ = true;
    if (generation_ != c_.generation_)
        return;
    c_.rollbackLevel(true);
}

} // namespace db
