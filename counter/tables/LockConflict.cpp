#include "counter/tables/LockConflict.h"

#include "platform/db/Connection.h"
#include "platform/db/Failure.h"

namespace tables {

bool EndedByLockConflict(const db::Connection& c)
{
    const QString failure = c.transactionFailure();
    if (failure.isEmpty())
        return false;
    // The connection keeps the reason as the clerk would read it: the cause
    // that belongs to the engine's code first.
    for (const char* code : {"40P01", "40001"}) {
        const QString cause = db::chineseCause(QString::fromLatin1(code), {});
        if (!cause.isEmpty() && failure.startsWith(cause))
            return true;
    }
    return false;
}

bool InTransaction(const db::Connection& c) { return c.inTransaction(); }

} // namespace tables
