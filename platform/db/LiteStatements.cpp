// The shop file's statements, run through SQLite itself on the driver's
// handle: opening the file, preparing and binding, stepping rows as they are
// read, and telling SQLite's failures.

#include "platform/db/BoundValues.h"
#include "platform/db/ConnectionParts.h"
#include "platform/db/Failure.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUrl>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

const QString kBusy = QStringLiteral("数据库正忙");

bool isBusyFailure(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    if (ok && ((code & 0xff) == 5 || (code & 0xff) == 6)) // SQLITE_BUSY, SQLITE_LOCKED
        return true;
    return e.databaseText().contains(QStringLiteral("database is locked"));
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

LiteStatement::~LiteStatement() { sqlite3_finalize(st); }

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

bool Connection::Cache::openShopFile(Connection& c, const ConnectionSettings& s, bool mayCreate)
{
    const bool exists = QFileInfo::exists(s.file);
    if (!mayCreate && !exists) {
        c.lastError_ = QStringLiteral("数据库文件不存在: %1").arg(s.file);
        return false;
    }
    // SQLite opens a file it cannot write for reading without a word;
    // the first sale would fail. The folder takes the WAL files. A
    // program that only reads takes the file as it is.
    if (!s.readOnly && exists && !writable(s.file)) {
        c.lastError_ = QStringLiteral("数据库文件只读,请检查文件权限: %1").arg(s.file);
        return false;
    }
    const QString folder = QFileInfo(s.file).absolutePath();
    if (!s.readOnly && !writable(folder)) {
        c.lastError_ = QStringLiteral("数据库所在文件夹只读,请检查文件夹权限: %1").arg(folder);
        return false;
    }
    if (!c.openLite(s, false)) {
        // A file in WAL mode that was closed cleanly has no -wal beside it,
        // and one cannot be made where the folder may not be written: a
        // reader then takes the file as it stands, everything committed
        // being in it.
        const bool walMissing = !QFileInfo::exists(s.file + QStringLiteral("-wal"));
        if (!s.readOnly || !walMissing || !c.openLite(s, true))
            return false;
    }
    return true;
}

void Connection::setLiteJoinFilters(bool on)
{
    // The planner's optimisation switch for Bloom filters (one bit of the
    // mask of disabled optimisations).
    constexpr int kBloomFilter = 0x00080000;
    if (cache_->lite)
        sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, cache_->lite, on ? 0 : kBloomFilter);
}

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

QString Connection::Cache::liteFailure(Connection& c, const QSqlError& e)
{
    return isBusyFailure(e)
               ? kBusy
               : describeLiteFailure(e.nativeErrorCode().toInt(),
                                     c.cache_->lite ? sqlite3_system_errno(c.cache_->lite) : 0, errorText(e));
}

} // namespace db
