/*
 * Reads card rows from tUnHanged into Records over the given connection; an error empties Records
 * and goes on to the caller.
 */
#include "upload/uSystUnHanged.h"

#include "platform/db/Connection.h"

#include <QSqlQuery>

namespace ostrine {

void TtUnHanged::LoadRecords(const db::Where& where)
{
    ClearRecords();
    try {
        // A condition in where.text brings its own leading space, as the query text ends at the
        // table name.
        Connection->select(QStringLiteral("Select nID,sCardNo from tUnHanged") + where.text, where.params,
                           [&](const QSqlQuery& q) {
                               auto r = std::make_unique<TtUnHangedRec>();
                               r->nID = db::Connection::readInt(q.value(0));
                               r->sCardNo = db::Connection::readText(q.value(1));
                               Records.push_back(std::move(r));
                           });
    } catch (...) {
        ClearRecords();
        throw;
    }
}

} // namespace ostrine
