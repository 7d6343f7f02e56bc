#include "platform/db/Connection.h"

#include <QAtomicInt>
#include <QHash>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>

namespace db {

namespace {
QAtomicInt connectionCounter;

QString errorText(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    if (t.isEmpty())
        t = QStringLiteral("database error");
    return t;
}

const char* const kDateTimeFormat = "yyyy-MM-dd HH:mm:ss.zzz";
} // namespace

// Prepared statements of this connection by their text. A statement in use
// (a select whose rows are still being read) is not handed out again.
struct Connection::Statement {
    QSqlQuery query;
    bool busy = false;
};
struct Connection::StatementCache {
    QHash<QString, std::shared_ptr<Statement>> entries;
};

namespace {
// Marks a statement idle again and lets go of its result when the caller is
// done with it, also when a row handler throws.
struct InUse {
    std::shared_ptr<Connection::Statement> s;
    explicit InUse(std::shared_ptr<Connection::Statement> st) : s(std::move(st)) { s->busy = true; }
    ~InUse()
    {
        s->query.finish();
        s->busy = false;
    }
    QSqlQuery& q() { return s->query; }
};
} // namespace

Error::Error(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}

Connection::Connection()
    : name_(QStringLiteral("shopdb-%1").arg(connectionCounter.fetchAndAddRelaxed(1))),
      cache_(std::make_unique<StatementCache>())
{
}

Connection::~Connection()
{
    close();
    if (QSqlDatabase::contains(name_))
        QSqlDatabase::removeDatabase(name_);
}

bool Connection::open(const ConnectionSettings& settings) { return openImpl(settings, false); }

bool Connection::create(const ConnectionSettings& settings) { return openImpl(settings, true); }

bool Connection::openImpl(const ConnectionSettings& s, bool mayCreate)
{
    close();
    settings_ = s;
    dialect_ = Dialect(s.engine);
    lastError_.clear();
    if (QSqlDatabase::contains(name_))
        QSqlDatabase::removeDatabase(name_);

    if (s.engine == Engine::SQLite) {
        if (!mayCreate && !QFileInfo::exists(s.file)) {
            lastError_ = QStringLiteral("数据库文件不存在: %1").arg(s.file);
            return false;
        }
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        d.setDatabaseName(s.file);
        d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(s.busyTimeoutMs));
        if (!d.open()) {
            lastError_ = errorText(d.lastError());
            return false;
        }
        try {
            // WAL lets the counter, the upload program and the viewer share the file.
            scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
            exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        } catch (const Error& e) {
            lastError_ = e.text();
            close();
            return false;
        }
        return true;
    }

    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    d.setHostName(s.host);
    d.setPort(s.port);
    d.setDatabaseName(s.database);
    d.setUserName(s.user);
    d.setPassword(s.password);
    d.setConnectOptions(QStringLiteral("connect_timeout=10"));
    if (!d.open()) {
        lastError_ = errorText(d.lastError());
        return false;
    }
    try {
        exec(QStringLiteral("SET client_encoding TO 'UTF8'"));
        exec(QStringLiteral("SET client_min_messages TO warning"));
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
    return true;
}

void Connection::close()
{
    cache_->entries.clear();
    if (!QSqlDatabase::contains(name_))
        return;
    QSqlDatabase d = QSqlDatabase::database(name_, false);
    if (d.isOpen()) {
        if (inTransaction_)
            rollbackTransaction();
        d.close();
    }
    inTransaction_ = false;
    failed_ = false;
    guardDepth_ = 0;
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

QVariant Connection::toBound(const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return QVariant(QMetaType(QMetaType::QString));
        // One stored form per engine: text that sorts as time on SQLite, and a
        // literal PostgreSQL reads as timestamp.
        return dt.toString(QString::fromLatin1(kDateTimeFormat));
    }
    if (v.metaType().id() == QMetaType::QDate) {
        const QDate d = v.toDate();
        if (!d.isValid())
            return QVariant(QMetaType(QMetaType::QString));
        return QDateTime(d, QTime(0, 0)).toString(QString::fromLatin1(kDateTimeFormat));
    }
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v;
}

void Connection::bindAll(QSqlQuery& q, const Params& params) const
{
    for (const Param& p : params) {
        const QString name = p.name.startsWith(u':') ? p.name : QStringLiteral(":") + p.name;
        q.bindValue(name, toBound(p.value));
    }
}

void Connection::fail(const QString& text)
{
    if (inTransaction_)
        failed_ = true;
    throw Error(text);
}

std::shared_ptr<Connection::Statement> Connection::run(const QString& sql, const Params& params)
{
    if (!isOpen())
        fail(QStringLiteral("数据库未连接"));
    if (check_) {
        const QString refused = check_(sql);
        if (!refused.isEmpty())
            fail(refused);
    }
    if (params.empty()) {
        // A changed table must not meet a statement prepared for its old shape.
        const QString head = sql.trimmed().left(6).toLower();
        if (head.startsWith(QLatin1String("create")) || head.startsWith(QLatin1String("alter")) ||
            head.startsWith(QLatin1String("drop")))
            cache_->entries.clear();
        auto st = std::make_shared<Statement>();
        st->query = QSqlQuery(QSqlDatabase::database(name_, false));
        st->query.setForwardOnly(true);
        if (!st->query.exec(sql))
            fail(errorText(st->query.lastError()));
        return st;
    }
    std::shared_ptr<Statement> st = cache_->entries.value(sql);
    if (!st || st->busy) {
        const bool keep = !st;
        st = std::make_shared<Statement>();
        st->query = QSqlQuery(QSqlDatabase::database(name_, false));
        st->query.setForwardOnly(true);
        if (!st->query.prepare(sql))
            fail(errorText(st->query.lastError()));
        if (keep)
            cache_->entries.insert(sql, st);
    }
    QSqlQuery& q = st->query;
    bindAll(q, params);
    if (!q.exec()) {
        const QString error = errorText(q.lastError());
        q.finish();
        fail(error);
    }
    return st;
}

int Connection::exec(const QString& sql, const Params& params)
{
    InUse st(run(sql, params));
    return st.q().numRowsAffected();
}

void Connection::select(const QString& sql, const Params& params,
                        const std::function<void(const QSqlQuery&)>& onRow)
{
    InUse st(run(sql, params));
    QSqlQuery& q = st.q();
    while (q.next())
        onRow(q);
    if (q.lastError().isValid())
        fail(errorText(q.lastError()));
}

QVariant Connection::scalar(const QString& sql, const Params& params)
{
    InUse st(run(sql, params));
    QSqlQuery& q = st.q();
    if (q.next())
        return q.value(0);
    if (q.lastError().isValid())
        fail(errorText(q.lastError()));
    return QVariant();
}

void Connection::beginTransaction()
{
    if (inTransaction_)
        rollbackTransaction(); // left open by a failed action: never commit half of it
    exec(dialect_.beginTransaction());
    inTransaction_ = true;
    failed_ = false;
}

bool Connection::commitTransaction()
{
    if (!inTransaction_)
        return true;
    if (failed_) {
        rollbackTransaction();
        return false;
    }
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (const Error&) {
        rollbackTransaction();
        return false;
    }
    inTransaction_ = false;
    failed_ = false;
    return true;
}

void Connection::rollbackTransaction()
{
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    failed_ = false;
    if (!isOpen())
        return;
    QSqlQuery q(QSqlDatabase::database(name_, false));
    q.exec(QStringLiteral("ROLLBACK")); // nothing more to do when this fails: the server ends it
}

QString Connection::readText(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

int Connection::readInt(const QVariant& v)
{
    if (v.isNull())
        return 0;
    bool ok = false;
    const int i = v.toInt(&ok);
    if (ok)
        return i;
    return static_cast<int>(v.toDouble());
}

double Connection::readDouble(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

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
    QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(kDateTimeFormat));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return dt;
}

Transaction::Transaction(Connection& c) : c_(c)
{
    if (c_.guardDepth_ == 0)
        c_.beginTransaction();
    ++c_.guardDepth_;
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
    if (--c_.guardDepth_ > 0)
        return !c_.failed_;
    return c_.commitTransaction();
}

void Transaction::rollback()
{
    if (done_)
        return;
    done_ = true;
    if (--c_.guardDepth_ > 0) {
        c_.failed_ = true; // the outer guard must not commit a half-done inner step
        return;
    }
    c_.rollbackTransaction();
}

} // namespace db
