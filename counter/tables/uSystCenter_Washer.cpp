/*
 * Keeps the washing centre's workers in the same layout as the operators and handles their
 * passwords apart from the records, with SQL of its own on sPsw.
 */
#include "counter/tables/uSystCenter_Washer.h"

#include "platform/secret/Secret.h"

namespace counter {

using R = TtCenter_WasherRec;
using namespace tables;

const TableDef<R>& TtCenter_Washer::Definition()
{
    static const TableDef<R> def = EmployeeTable("tCenter_Washer");
    return def;
}

bool TtCenter_Washer::CheckPassword(const QString& employeeId, const QString& password)
{
    const QString stored = db::Connection::readText(
        Connection.scalar(QStringLiteral("select sPsw from tCenter_Washer where sEmployeeID=:sEmployeeID"),
                          {{"sEmployeeID", employeeId}}));
    // Text that is not in hash form, such as an empty one, is refused before any comparison, so a
    // plain stored password never matches.
    return secret::IsPasswordHash(stored) && secret::VerifyPassword(stored, password);
}

bool TtCenter_Washer::SetPassword(const QString& employeeId, const QString& password)
{
    return write([&] {
        Connection.exec(QStringLiteral("update tCenter_Washer set sPsw=:sPsw where sEmployeeID=:sEmployeeID"),
                        {{"sPsw", secret::HashPassword(password)}, {"sEmployeeID", employeeId}});
    });
}

} // namespace counter
