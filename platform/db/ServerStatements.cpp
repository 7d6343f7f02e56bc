// A server connection's statements through libpq itself, on the link the
// driver opened: which texts go that way, kept prepared by text, run with
// their values, read back as rows, and told as the driver tells a failure.

#include "platform/db/ConnectionParts.h"
#include "platform/db/Watchdog.h"

#include <QSqlDriver>
#include <QSqlError>

#include <libpq-fe.h>

namespace db {

namespace {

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

} // namespace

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

std::vector<int> Connection::Cache::runServerEach(Connection& c, const QString& sql,
                                                  const std::vector<const ValueSource*>& values)
{
    Cache& k = *c.cache_;
    PGconn* const pg = link(c);
    k.kept.flushRetired(pg);
    const PgStatements::Statement* st = keptStatement(c, pg, sql);
    std::vector<BoundValues> bound(values.size(), BoundValues(true));
    std::vector<const BoundValues*> sent;
    for (size_t i = 0; i < values.size(); ++i) {
        bindAll(c, st->names, *values[i], bound[i]);
        sent.push_back(&bound[i]);
    }
    const bool tellId = k.transactionId.isEmpty() && mayGiveTransactionId(sql);
    const std::vector<PgResult> answers = sendManyWithHeld(c, pg, st, sent, tellId);
    std::vector<int> touched;
    for (const PgResult& r : answers) {
        if (!succeeded(r.get()))
            failServer(c, sql, r.get());
        touched.push_back(rowsTouched(r.get()));
    }
    return touched;
}

void Connection::Cache::failServer(Connection& c, const QString& sql, const pg_result* r)
{
    // In the words of the driver, so that every failure is told one way.
    c.failStatement(sql, QSqlError(QStringLiteral("QPSQL: Unable to create query"), failureText(c.cache_->server, r),
                                   QSqlError::StatementError, sqlState(r)));
}

void Connection::Cache::selectServer(Connection& c, const QString& sql, const ValueSource& values, int kind,
                                     const std::function<void(const QSqlQuery&)>& onRow, Numerics numerics)
{
    QSqlQuery q(pgRows(c.cache_->db.driver(), runServer(c, sql, values, kind), numerics == Numerics::Exact));
    while (q.next())
        onRow(q);
}

QVariant Connection::Cache::scalarServer(Connection& c, const QString& sql, const ValueSource& values, int kind)
{
    const PgResult r = runServer(c, sql, values, kind);
    return PQntuples(r.get()) > 0 && PQnfields(r.get()) > 0 ? pgValue(r.get(), 0, 0, false) : QVariant();
}

} // namespace db
