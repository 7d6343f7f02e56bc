// What a server transaction holds for its next round trip: its BEGIN, the
// locks it waits for and the reads it will make, sent in one pipeline with
// the statement that follows them, and the answers read ahead kept until
// the transaction asks for them.

#include "platform/db/ConnectionParts.h"
#include "platform/db/Watchdog.h"

#include <QSqlDriver>

#include <algorithm>
#include <libpq-fe.h>

namespace db {

PgResult Connection::Cache::sendWithHeld(Connection& c, PGconn* pg, const PgStatements::Statement* st,
                                         const BoundValues* values, bool tellId)
{
    std::vector<PgResult> answers = sendManyWithHeld(c, pg, st, {values}, tellId);
    return st ? std::move(answers.front()) : PgResult();
}

std::vector<PgResult> Connection::Cache::sendManyWithHeld(Connection& c, PGconn* pg, const PgStatements::Statement* st,
                                                          const std::vector<const BoundValues*>& values, bool tellId)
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
        for (const BoundValues* v : values)
            steps.push_back({st, v, {}});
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
        k.transactionId = PgStatements::transactionIdOf(answers[own + values.size()].get());
    // No answer at all: the failure the link holds, as a result.
    std::vector<PgResult> out;
    for (size_t i = own; i < own + values.size(); ++i)
        out.push_back(answers[i] ? std::move(answers[i]) : PgResult(PQmakeEmptyPGresult(pg, PGRES_FATAL_ERROR)));
    return out;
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

bool Connection::Cache::selectAhead(Connection& c, const QString& sql,
                                    const std::function<void(const QSqlQuery&)>& onRow, Numerics numerics)
{
    PgResult ahead = c.cache_->takeAhead(sql);
    if (!ahead)
        return false;
    QSqlQuery q(pgRows(c.cache_->db.driver(), std::move(ahead), numerics == Numerics::Exact));
    while (q.next())
        onRow(q);
    return true;
}

bool Connection::Cache::scalarAhead(Connection& c, const QString& sql, QVariant& value)
{
    const PgResult ahead = c.cache_->takeAhead(sql);
    if (!ahead)
        return false;
    value = PQntuples(ahead.get()) > 0 && PQnfields(ahead.get()) > 0 ? pgValue(ahead.get(), 0, 0, false) : QVariant();
    return true;
}

} // namespace db
