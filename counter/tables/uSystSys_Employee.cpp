#include "counter/tables/uSystSys_Employee.h"

#include "platform/secret/Secret.h"

namespace counter {

using R = TtSys_EmployeeRec;
using namespace tables;

TableDef<R> EmployeeTable(const char* table)
{
    // The password column holds a hash, so it has no width.
    return TableDef<R>(table, {},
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
}

const TableDef<R>& TtSys_Employee::Definition()
{
    static const TableDef<R> def = EmployeeTable("tSys_Operator");
    return def;
}

namespace {
// Compares every character whatever the first difference, so the time taken
// says nothing about how much of a password was right.
bool sameText(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    char16_t diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= char16_t(a.at(i).unicode() ^ b.at(i).unicode());
    return diff == 0;
}
} // namespace

bool TtSys_Employee::CheckPassword(const QString& operatorId, const QString& password, bool* storedInClear)
{
    bool ok = false;
    bool clear = false;
    Connection.select(QStringLiteral("select sPsw from tSys_Operator where sEmployeeID=:fEmployeeID"),
                      {{"fEmployeeID", operatorId}}, [&](const QSqlQuery& q) {
                          if (ok)
                              return;
                          const QString stored = db::Connection::readText(rowValue(q, 0));
                          if (secret::IsPasswordHash(stored)) {
                              ok = secret::VerifyPassword(stored, password);
                          } else if (storedInClear) {
                              // A row of an older database or from the centre;
                              // only a caller that stores the hash accepts it.
                              ok = clear = sameText(stored, password);
                          }
                      });
    if (storedInClear)
        *storedInClear = clear;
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
