/*
 * Moves operator rows from the centre's tShop_Employee to a tSys_Operator table by way of Records.
 * LoadRecords fills Records over whatever Connection points at, and InsertRecord and DeleteRecords
 * write over that same pointer. A caller copying between databases therefore loads first, then
 * points Connection at the target, then inserts.
 */
#include "upload/uSystSys_Employee.h"

#include "platform/db/Connection.h"
#include "platform/secret/Secret.h"
#include "upload/uOstrineTables.h"

#include <QSqlQuery>

namespace ostrine {

bool TtSys_Employee::InsertRecord(const TtSys_EmployeeRec& r)
{
    return RunWrite([&] {
        QString psw = r.sPsw;
        // An empty password stays empty. One that is already a hash goes through untouched, since
        // hashing it again would store a value the real password no longer matches.
        if (!psw.isEmpty() && !secret::IsPasswordHash(psw))
            psw = secret::HashPassword(psw);
        // The parameter names are the placeholders without their colon, so a new column needs the
        // column list, the placeholders and the parameter list changed together.
        Connection->exec(QStringLiteral("Insert into tSys_Operator(sEmployeeID,sEmployeeName,nSex,sIDCard,sAddress,"
                                        "sPostCode,sTel,nDisplay,nRoleID,sPsw)"
                                        "Values(:sEmployeeID,:sEmployeeName,:nSex,:sIDCard,:sAddress,:sPostCode,:sTel,"
                                        ":nDisplay,:nRoleID,:sPsw)"),
                         {{"sEmployeeID", r.sEmployeeID},
                          {"sEmployeeName", r.sEmployeeName},
                          {"nSex", r.nSex},
                          {"sIDCard", r.sIDCard},
                          {"sAddress", r.sAddress},
                          {"sPostCode", r.sPostCode},
                          {"sTel", r.sTel},
                          {"nDisplay", r.nDisplay},
                          {"nRoleID", r.nRoleID},
                          {"sPsw", psw}});
    });
}

bool TtSys_Employee::DeleteRecords(const db::Where& where)
{
    // An empty where.text makes this delete the whole table.
    return RunWrite([&] { Connection->exec(QStringLiteral("delete from tSys_Operator") + where.text, where.params); });
}

void TtSys_Employee::LoadRecords(const db::Where& where)
{
    ClearRecords();
    try {
        Connection->select(QStringLiteral("Select sEmployeeID,sEmployeeName,nSex,sIDCard,sAddress,sPostCode,sTel,"
                                          "nDisplay,nRoleID,sPsw from tShop_Employee ") +
                               where.text,
                           where.params, [&](const QSqlQuery& q) {
                               auto r = std::make_unique<TtSys_EmployeeRec>();
                               // Values are read by position: the indexes 0 to 9 follow the order
                               // of the select list above.
                               r->sEmployeeID = db::Connection::readText(q.value(0));
                               r->sEmployeeName = db::Connection::readText(q.value(1));
                               r->nSex = db::Connection::readInt(q.value(2));
                               r->sIDCard = db::Connection::readText(q.value(3));
                               r->sAddress = db::Connection::readText(q.value(4));
                               r->sPostCode = db::Connection::readText(q.value(5));
                               r->sTel = db::Connection::readText(q.value(6));
                               r->nDisplay = db::Connection::readInt(q.value(7));
                               r->nRoleID = db::Connection::readInt(q.value(8));
                               r->sPsw = db::Connection::readText(q.value(9));
                               Records.push_back(std::move(r));
                           });
    } catch (...) {
        // A half-read list must not pass for the full one, because the caller replaces the shop's
        // operators with it.
        ClearRecords();
        throw;
    }
}

} // namespace ostrine
