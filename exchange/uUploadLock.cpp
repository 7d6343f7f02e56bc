#include "exchange/uUploadLock.h"

#include "platform/db/Connection.h"

#include <QLockFile>

namespace exchange {

namespace {
// The session lock of a shop on a server database: the pair (7501, hash of
// the schema the shop's tables live in), so that shops kept in schemas of one
// database do not wait for each other.
const char* const kLockArgs = "7501, hashtext(current_schema())";
} // namespace

TUploadLock::TUploadLock(db::Connection& shop) : shop_(shop) {}

TUploadLock::~TUploadLock()
{
    try {
        Unlock();
    } catch (const db::Error&) {
        // the session lock goes with the connection
    }
}

bool TUploadLock::TryLock()
{
    holder_.clear();
    if (shop_.engine() == db::Engine::SQLite) {
        if (!file_) {
            file_ = std::make_unique<QLockFile>(shop_.settings().file + QStringLiteral(".upload.lock"));
            file_->setStaleLockTime(0); // stale only when its process is gone
        }
        if (file_->isLocked() || file_->tryLock(0))
            return true;
        qint64 pid = 0;
        QString host, app;
        if (file_->getLockInfo(&pid, &host, &app))
            holder_ = QStringLiteral("%1（进程 %2，电脑 %3）")
                          .arg(app.isEmpty() ? QStringLiteral("另一程序") : app)
                          .arg(pid)
                          .arg(host);
        else
            holder_ = QStringLiteral("另一程序");
        return false;
    }
    if (sessionLocked_)
        return true;
    sessionLocked_ =
        shop_.scalar(QStringLiteral("select pg_try_advisory_lock(%1)").arg(QLatin1String(kLockArgs))).toBool();
    if (sessionLocked_)
        return true;
    const QVariant who = shop_.scalar(
        QStringLiteral("select coalesce(nullif(a.application_name, ''), '另一程序') || '（进程 ' || a.pid || "
                       "'，地址 ' || coalesce(host(a.client_addr), '本机') || '）' "
                       "from pg_locks l join pg_stat_activity a on a.pid = l.pid "
                       "where l.locktype = 'advisory' and l.granted and l.objsubid = 2 and "
                       "(l.classid, l.objid) = (7501::oid, (hashtext(current_schema())::bigint & 4294967295)::oid)"));
    holder_ = who.isValid() ? who.toString() : QStringLiteral("另一程序");
    return false;
}

void TUploadLock::Unlock()
{
    if (file_)
        file_->unlock();
    if (sessionLocked_) {
        sessionLocked_ = false;
        shop_.scalar(QStringLiteral("select pg_advisory_unlock(%1)").arg(QLatin1String(kLockArgs)));
    }
}

} // namespace exchange
