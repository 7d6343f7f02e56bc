#include "platform/db/Connection.h"

#include "platform/db/BoundValues.h"
#include "platform/db/ConnectionParts.h"
#include "platform/db/Failure.h"
#include "platform/db/Watchdog.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QSqlError>
#include <QStringList>

#include <cstring>
#include <limits>
#include <utility>

// The connection itself: opening and losing its link, the failures of its
// statements, values bound as the engines take them, and the one way every
// statement goes to the engine that runs it (LiteStatements.cpp for the shop
// file, ServerStatements.cpp for a server, DriverStatements.cpp for what the
// driver runs itself).

namespace db {

namespace {
QAtomicInt connectionCounter;

// The lost link, then what to do, then the driver's own words.
QString linkLostText(const QString& raw)
{
    const QString text = kLinkLost + QStringLiteral(",请检查网络和数据库服务器后重试");
    return raw.isEmpty() ? text : text + QStringLiteral("\n(") + raw + u')';
}

} // namespace

QString errorText(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    if (t.isEmpty())
        t = QStringLiteral("database error");
    return t;
}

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

namespace {
bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

} // namespace

QString toPositional(const QString& sql, QStringList& names, bool numbered)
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

bool Connection::openImpl(const ConnectionSettings& s, bool mayCreate)
{
    close();
    settings_ = s;
    dialect_ = Dialect(s.engine);
    lastError_.clear();
    cache_->db = QSqlDatabase();
    if (QSqlDatabase::contains(name_))
        QSqlDatabase::removeDatabase(name_);
    const bool ok = s.engine == Engine::SQLite ? Cache::openShopFile(*this, s, mayCreate) : Cache::openServer(*this, s);
    if (!ok)
        return false;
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
        fail(Cache::liteFailure(*this, e), e.nativeErrorCode());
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

} // namespace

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

int Connection::exec(const QString& sql, const Params& params)
{
    return Cache::exec(*this, sql, ParamSource(*this, params), &params);
}

int Connection::exec(const QString& sql, const ValueSource& values) { return Cache::exec(*this, sql, values, nullptr); }

std::vector<int> Connection::execEach(const QString& sql, const std::vector<Params>& values)
{
    std::vector<int> touched;
    if (depth_ == 0 || values.size() < 2 || !onServerEach(sql)) {
        for (const Params& p : values)
            touched.push_back(exec(sql, p));
        return touched;
    }
    for (size_t i = 0; i < values.size(); ++i)
        Cache::beforeStatement(*this, sql); // each is a statement of its own to the tests' hook
    std::vector<ParamSource> sources;
    sources.reserve(values.size());
    std::vector<const ValueSource*> each;
    for (const Params& p : values) {
        sources.emplace_back(*this, p);
        each.push_back(&sources.back());
    }
    return Cache::runServerEach(*this, sql, each);
}

bool Connection::onServerEach(const QString& sql) const
{
    const Kind kind = kindOf(sql);
    return engine() == Engine::PostgreSQL && kind == Kind::Cached && Cache::onServer(*this, sql, int(kind));
}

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
    if (params.empty() && depth_ > 0 && Cache::selectAhead(*this, sql, onRow, numerics))
        return;
    Cache::beforeStatement(*this, sql);
    const Kind kind = kindOf(sql);
    const ParamSource values(*this, params);
    if (cache_->lite && kind == Kind::Cached && Cache::selectLite(*this, sql, values, onRow))
        return;
    if (Cache::onServer(*this, sql, int(kind)))
        return Cache::selectServer(*this, sql, values, int(kind), onRow, numerics);
    Lease l = Cache::runQuery(*this, sql, params, int(kind), numerics);
    QSqlQuery& q = l.query();
    while (q.next())
        onRow(q);
    if (q.lastError().isValid())
        failStatement(sql, q.lastError());
}

QVariant Connection::scalarOnce(const QString& sql, const Params& params)
{
    QVariant value;
    if (params.empty() && depth_ > 0 && Cache::scalarAhead(*this, sql, value))
        return value;
    Cache::beforeStatement(*this, sql);
    const Kind kind = kindOf(sql);
    const ParamSource values(*this, params);
    if (cache_->lite && kind != Kind::Schema && Cache::runLite(*this, sql, values, &value, nullptr))
        return value;
    if (Cache::onServer(*this, sql, int(kind)))
        return Cache::scalarServer(*this, sql, values, int(kind));
    Lease l = Cache::runQuery(*this, sql, params, int(kind));
    QSqlQuery& q = l.query();
    if (q.next())
        return q.value(0);
    if (q.lastError().isValid())
        failStatement(sql, q.lastError());
    return QVariant();
}

Watched Connection::watch(pg_conn* pg)
{
    if (pg)
        ++roundTrips_;
    return Watched(watchdog_.get(), pg, settings_.watchdogMs, kWatchdogGraceMs);
}

} // namespace db
