#include "counter/tables/uSystBas_DiscountRight.h"

#include <QSqlQuery>

namespace counter {

using R = TtBas_DiscountRightRec;
using namespace tables;

const TableDef<R>& TtBas_DiscountRight::Definition()
{
    // A plain load lists the granted rights with their role names.
    static const TableDef<R> def("tBas_DiscountRight",
                                 "tBas_DiscountRight d left join tGroup g on d.nRoleID=g.fID",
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
    ClearRecords();
    Connection.select(QStringLiteral("Select fID,fName from tGroup order by fID"), {}, [&](const QSqlQuery& q) {
        auto rec = std::make_unique<R>();
        rec->sDiscountName = discountName;
        rec->nRoleID = db::Connection::readInt(rowValue(q, 0));
        rec->sRoleName = db::Connection::readText(rowValue(q, 1));
        CurrentRecord = rec.get();
        Records.push_back(std::move(rec));
    });
    for (const auto& rec : Records) {
        const bool granted =
            Connection
                .scalar(QStringLiteral("Select 1 from tBas_DiscountRight where nRoleID=:nRoleID and "
                                       "sDiscountName=:sDiscountName"),
                        {{"nRoleID", rec->nRoleID}, {"sDiscountName", discountName}})
                .isValid();
        rec->nGranted = granted ? 1 : 0;
    }
}

bool TtBas_DiscountRight::InsertRecord(const QString& discountName, int roleId)
{
    return write([&] {
        Connection.exec(QStringLiteral("Insert into tBas_DiscountRight(sDiscountName,nRoleID) values(:sDiscountName,:nRoleID)"),
                        {{"sDiscountName", discountName}, {"nRoleID", roleId}});
    });
}

} // namespace counter
