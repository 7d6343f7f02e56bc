#include "counter/tables/uSystCenter_Washer.h"

#include "platform/secret/Secret.h"

namespace counter {

using R = TtCenter_WasherRec;
using namespace tables;

const TableDef<R>& TtCenter_Washer::Definition()
{
    // The password column holds a hash, so it has no width.
    static const TableDef<R> def("tCenter_Washer", {},
                                 {
                                     col("sEmployeeID", &R::sEmployeeID, NoFlags, nullptr, 10),
                                     col("sEmployeeName", &R::sEmployeeName, NoFlags, nullptr, 40),
                                     col("nSex", &R::nSex),
                                     col("sIDCard", &R::sIDCard, NoFlags, nullptr, 20),
                                     col("sAddress", &R::sAddress, NoFlags, nullptr, 200),
                                     col("sPostCode", &R::sPostCode, NoFlags, nullptr, 10),
                                     col("sTel", &R::sTel, NoFlags, nullptr, 20),
                                     col("nDisplay", &R::nDisplay),
                                     col("nRoleID", &R::nRoleID),
                                 },
                                 {"sEmployeeID"}, {}, {}, {Column{"sPsw", ColType::Text, 0, NoFlags, {}, {}}});
    return def;
}

bool TtCenter_Washer::CheckPassword(const QString& employeeId, const QString& password)
{
    const QString stored = db::Connection::readText(
        Connection.scalar(QStringLiteral("select sPsw from tCenter_Washer where sEmployeeID=:sEmployeeID"),
                          {{"sEmployeeID", employeeId}}));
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
