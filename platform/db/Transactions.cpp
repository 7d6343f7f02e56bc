// Transactions: one nesting shared by the guards and the calls by hand,
// the outermost level deciding; the locks a transaction takes.

#include "platform/db/CommitOutcome.h"
#include "platform/db/ConnectionParts.h"
#include "platform/db/Watchdog.h"

namespace db {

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

// The guard.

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
