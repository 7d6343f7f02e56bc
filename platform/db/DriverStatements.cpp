// What the Qt driver runs itself, on either engine: statements of other
// kinds, and row statements the engine's own route does not take (a server
// text with values that is no row statement, a shop-file text SQLite cannot
// prepare as one statement with named values). Row statements are kept
// prepared by text.

#include "platform/db/ConnectionParts.h"
#include "platform/db/Watchdog.h"

#include <QSqlError>

namespace db {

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

} // namespace db
