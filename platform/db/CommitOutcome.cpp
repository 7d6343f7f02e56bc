#include "platform/db/CommitOutcome.h"

#include "platform/db/Connection.h"

namespace db {

namespace {
QString named(const QString& subject) { return subject.isEmpty() ? QStringLiteral("本次操作") : subject; }
} // namespace

QString serverTransactionId(Connection& c)
{
    if (c.engine() != Engine::PostgreSQL)
        return {};
    return Connection::readText(c.scalar(QStringLiteral("select txid_current_if_assigned()")));
}

CommitOutcome askOutcome(Connection& c, const QString& transactionId)
{
    QString status;
    try {
        // Bound as text: the id is 64 bits wide, wider than any integer column.
        status = Connection::readText(
            c.scalar(QStringLiteral("select txid_status(cast(:xid as bigint))"), {{"xid", transactionId}}));
    } catch (const Error&) {
        return CommitOutcome::Unknown;
    }
    if (status == u"committed")
        return CommitOutcome::Committed;
    if (status == u"aborted")
        return CommitOutcome::RolledBack;
    return CommitOutcome::Unknown; // still open in its backend, or too old to tell
}

void DoubtfulCommit::beforeTry(const Connection& c) { before_ = c.commitInDoubtId(); }

bool DoubtfulCommit::failedInDoubt(const Connection& c, const QString& told)
{
    // A commit in doubt since before the try is an earlier action's: this
    // try was refused before it wrote anything.
    const QString now = c.commitInDoubtId();
    if (now.isEmpty() || now == before_)
        return false;
    id_ = now;
    told_ = told;
    return true;
}

CommitOutcome DoubtfulCommit::settle(Connection& c)
{
    const CommitOutcome outcome = c.outcomeOf(id_);
    if (outcome != CommitOutcome::Unknown)
        id_.clear();
    return outcome;
}

QString outcomeUnknownText(const QString& subject)
{
    return QStringLiteral("数据库服务器没有回应保存请求,%1是否已保存还不知道。\n"
                          "请不要重复操作:稍后先查看%1是否已保存,确认未保存后再重做。")
        .arg(named(subject));
}

QString savedBeforeText(const QString& subject)
{
    return QStringLiteral("%1已保存(保存时数据库服务器没有及时回应),本次没有再保存一次。\n请核对后继续。")
        .arg(named(subject));
}

QString savedLaterText(const QString& subject)
{
    return QStringLiteral("%1 后来已保存(保存时数据库服务器没有及时回应),不要再做一次。").arg(named(subject));
}

QString notSavedText(const QString& subject)
{
    return QStringLiteral("%1未保存:数据库服务器没有回应保存请求,已撤销").arg(named(subject));
}

} // namespace db
