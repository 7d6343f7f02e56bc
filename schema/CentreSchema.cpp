#include "schema/CentreSchema.h"

#include "counter/tables/uSystGroupRight.h"
#include "counter/tables/uSystSys_Employee.h"
#include "exchange/ExchangeTables.h"
#include "platform/db/Connection.h"

namespace schema {

QStringList centreStatements()
{
    const QString shops = QString::fromLatin1(kShopGroupRole);
    QStringList s;
    s << QStringLiteral("revoke create on schema public from public");
    s << QStringLiteral("create table tCentre_ShopRole (sRoleName text not null primary key, sShopNo text not null)");
    // The shop of the signed-in role. session_user: inside a security definer
    // function current_user is the function's owner.
    s << QStringLiteral("create function CentreShopNo() returns text language sql stable security definer "
                        "set search_path = public as $$ "
                        "select sShopNo from tCentre_ShopRole where sRoleName = session_user $$");
    s << QStringLiteral("create function ReqDataTrans(sRequest text, sReply text) returns text "
                        "language plpgsql security definer set search_path = public as $$ "
                        "declare shop text := CentreShopNo(); "
                        "begin "
                        "if shop is null or sRequest is distinct from '店号' || shop then "
                        "raise exception '店号与中心登录用户不符'; "
                        "end if; "
                        "return shop; "
                        "end $$");
    for (const char* fn : {"CentreShopNo()", "ReqDataTrans(text, text)"}) {
        s << QStringLiteral("revoke all on function %1 from public").arg(QLatin1String(fn));
        s << QStringLiteral("grant execute on function %1 to %2").arg(QLatin1String(fn), shops);
    }

    const db::Dialect pg(db::Engine::PostgreSQL);
    for (const exchange::ExchangeTable& t : exchange::ExchangeTables()) {
        const QString& name = t.schema->table;
        s << t.schema->createStatements(pg);
        s << QStringLiteral("grant %1 on %2 to %3")
                 .arg(t.upload ? QStringLiteral("select, insert, update") : QStringLiteral("select"), name, shops);
        if (t.shopOwned()) {
            s << QStringLiteral("alter table %1 enable row level security").arg(name);
            s << QStringLiteral("create policy own_shop on %1 to %2 using (sShopNo = CentreShopNo()) "
                                "with check (sShopNo = CentreShopNo())")
                     .arg(name, shops);
        }
    }

    // What only the centre keeps, for the upload program: each shop's
    // operators (a shop reads only its own), the rights of the user groups,
    // and the cards taken off the blacklist.
    tables::TableSchema operators = counter::TtSys_Employee::Definition().schema;
    operators.table = QStringLiteral("tShop_Employee");
    operators.columns.push_back(tables::Column{"sShopNo", tables::ColType::Text, 10, tables::NoFlags, {}, {}});
    operators.primaryKey = QStringList{QStringLiteral("sShopNo"), QStringLiteral("sEmployeeID")};
    tables::TableSchema rights = counter::TtGroupRight::Definition().schema;
    rights.table = QStringLiteral("tGroupRight1");
    tables::TableSchema unhanged;
    unhanged.table = QStringLiteral("tUnHanged");
    unhanged.columns.push_back(tables::Column{"nID", tables::ColType::Integer, 0, tables::NoFlags, {}, {}});
    unhanged.columns.push_back(tables::Column{"sCardNo", tables::ColType::Text, 20, tables::NoFlags, {}, {}});
    unhanged.primaryKey = QStringList{QStringLiteral("nID")};
    for (const tables::TableSchema* t : {&operators, &rights, &unhanged}) {
        s << t->createStatements(pg);
        s << QStringLiteral("grant select on %1 to %2").arg(t->table, shops);
    }
    s << QStringLiteral("alter table tShop_Employee enable row level security");
    s << QStringLiteral("create policy own_shop on tShop_Employee to %1 using (sShopNo = CentreShopNo())").arg(shops);
    return s;
}

void createCentreDatabase(db::Connection& c)
{
    db::Transaction tx(c);
    for (const QString& sql : centreStatements())
        c.exec(sql);
    if (!tx.commit())
        throw db::Error(QStringLiteral("建库失败"));
}

} // namespace schema
