#include "counter/tables/uSystSys_Employee.h"

#include "platform/secret/Secret.h"

namespace counter {

using R = TtSys_EmployeeRec;
using namespace tables;

const TableDef<R>& TtSys_Employee::Definition()
{
    static const TableDef<R> def("tSys_Operator", {},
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

bool TtSys_Employee::CheckPassword(const QString& operatorId, const QString& password)
{
    bool ok = false;
    Connection.select(QStringLiteral("select sPsw from tSys_Operator where sEmployeeID=:fEmployeeID"),
                      {{"fEmployeeID", operatorId}}, [&](const QSqlQuery& q) {
                          if (!ok)
                              ok = secret::VerifyPassword(db::Connection::readText(rowValue(q, 0)), password);
                      });
    return ok;
}

bool TtSys_Employee::SetPassword(const QString& operatorId, const QString& password)
{
    return write([&] {
        Connection.exec(QStringLiteral("update tSys_Operator set sPsw=:sPsw where sEmployeeID=:fEmployeeID"),
                        {{"sPsw", secret::HashPassword(password)}, {"fEmployeeID", operatorId}});
    });
}

} // namespace counter
