/*
 * Fills the same record type in two ways. A plain load starts from the stored rights and returns
 * the granted ones only, whereas LoadRoleRights starts from the roles and marks each as granted or
 * not for one discount. InsertRecord adds a single right to the table and leaves the loaded list
 * alone.
 */
#include "counter/tables/uSystBas_DiscountRight.h"

#include <QSqlQuery>

namespace counter {

using R = TtBas_DiscountRightRec;
using namespace tables;

// nGranted is the constant 1 here, since a stored row is itself the grant. The left join keeps a
// right whose role is gone, with no role name.
const TableDef<R>& TtBas_DiscountRight::Definition()
{
    // A plain load lists the granted rights with their role names.
    static const TableDef<R> def("tBas_DiscountRight", "tBas_DiscountRight d left join tGroup g on d.nRoleID=g.fID",
                                 {
                                     col("sDiscountName", &R::sDiscountName, NoFlags, "d.sDiscountName", 20),
                                     col("nRoleID", &R::nRoleID, NoFlags, "d.nRoleID"),
                                     col("sRoleName", &R::sRoleName, Joined, "g.fName"),
                                     col("nGranted", &R::nGranted, Joined, "1"),
                                 },
                                 {});
    return def;
}

void TtBas_DiscountRight::LoadRoleRights(const QString& discountName)
{
    // Without this the roles would be appended to those of the discount loaded before.
    ClearRecords();
    // exists() rather than a join: a right stored twice still lists its role once.
    Connection.select(QStringLiteral("Select g.fID,g.fName,case when exists(select 1 from tBas_DiscountRight d "
                                     "where d.nRoleID=g.fID and d.sDiscountName=:sDiscountName) then 1 else 0 end "
                                     "from tGroup g order by g.fID"),
                      {{"sDiscountName", discountName}}, [&](const QSqlQuery& q) {
                          auto rec = std::make_unique<R>();
                          rec->sDiscountName = discountName;
                          rec->nRoleID = db::Connection::readInt(rowValue(q, 0));
                          rec->sRoleName = db::Connection::readText(rowValue(q, 1));
                          rec->nGranted = db::Connection::readInt(rowValue(q, 2)) ? 1 : 0;
                          // Taken before the move, but still valid after it: moving the unique_ptr
                          // hands over ownership and leaves the record at its address. After the
                          // load it points to the last role.
                          CurrentRecord = rec.get();
                          Records.push_back(std::move(rec));
                      });
}

bool TtBas_DiscountRight::InsertRecord(const QString& discountName, int roleId)
{
    return write([&] {
        Connection.exec(
            QStringLiteral("Insert into tBas_DiscountRight(sDiscountName,nRoleID) values(:sDiscountName,:nRoleID)"),
            {{"sDiscountName", discountName}, {"nRoleID", roleId}});
    });
}

} // namespace counter
