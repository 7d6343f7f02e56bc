#include "schema/CentreSchema.h"

#include "counter/tables/uSystGroupRight.h"
#include "counter/tables/uSystSys_Employee.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/ExchangeTables.h"
#include "platform/db/Connection.h"

namespace schema {

namespace {

// The shared tables live here, out of the shops' reach; the shops see them
// through the views of the same name in public.
constexpr const char* kPrivateSchema = "centre_data";

// The columns the upload writes (pictures and centre-only columns stay).
QStringList writtenColumns(const tables::TableSchema& t)
{
    QStringList out;
    for (const tables::Column& c : t.columns)
        if (c.isTableColumn() && !(c.flags & exchange::Picture))
            out << c.name;
    return out;
}

QStringList tableColumns(const tables::TableSchema& t)
{
    QStringList out;
    for (const tables::Column& c : t.columns)
        if (c.isTableColumn())
            out << c.name;
    return out;
}

QString prefixed(const QStringList& names, const QString& prefix, const QString& sep = QStringLiteral(", "))
{
    QStringList out;
    for (const QString& n : names)
        out << prefix + n;
    return out.join(sep);
}

// "c = NEW.c" for the columns, skipping those in except.
QString assignments(const QStringList& columns, const QStringList& except)
{
    QStringList out;
    for (const QString& c : columns)
        if (!except.contains(c, Qt::CaseInsensitive))
            out << c + QStringLiteral(" = NEW.") + c;
    return out.join(QStringLiteral(", "));
}

QString keyMatch(const QStringList& key, const QString& table)
{
    QStringList out;
    for (const QString& k : key)
        out << table + u'.' + k + QStringLiteral(" = NEW.") + k;
    return out.join(QStringLiteral(" and "));
}

// Who is signed in, for the functions, policies and triggers. session_user:
// inside a security definer function current_user is the function's owner,
// and set role cannot change it. A shop is any non-superuser member of the
// shop group; its shop number is the one listed for its role (none when not
// listed, and then it reaches no shop's rows).
void addIdentityFunctions(QStringList& s, const QString& shops)
{
    s << QStringLiteral("create function public.CentreShopNo() returns text language sql stable security definer "
                        "set search_path = public, pg_temp as $$ "
                        "select r.sShopNo from public.tCentre_ShopRole r where r.sRoleName = session_user $$");
    s << QStringLiteral("create function public.CentreIsShop() returns boolean language sql stable security definer "
                        "set search_path = public, pg_temp as $$ "
                        "select exists (select 1 from pg_catalog.pg_roles r where r.rolname = session_user "
                        "and not r.rolsuper and pg_catalog.pg_has_role(r.oid, '%1', 'MEMBER')) $$")
             .arg(shops);
    s << QStringLiteral("create function public.ReqDataTrans(sRequest text, sReply text) returns text "
                        "language plpgsql security definer set search_path = public, pg_temp as $$ "
                        "declare shop text := public.CentreShopNo(); "
                        "begin "
                        "if shop is null or sRequest is distinct from '店号' || shop then "
                        "raise exception '店号与中心登录用户不符'; "
                        "end if; "
                        "return shop; "
                        "end $$");
    for (const char* fn : {"public.CentreShopNo()", "public.CentreIsShop()", "public.ReqDataTrans(text, text)"}) {
        s << QStringLiteral("revoke all on function %1 from public").arg(QLatin1String(fn));
        s << QStringLiteral("grant execute on function %1 to %2").arg(QLatin1String(fn), shops);
    }
}

// A shop-keyed table: a shop sees and adds only rows of its own number. The
// shops have no update right (it would let them lock the table against every
// other shop): a row sent again is an insert that this trigger turns into an
// update of the existing row, after checking that the row is the caller's.
void addShopOwnedTable(QStringList& s, const exchange::ExchangeTable& t, const QString& shops)
{
    const QString& name = t.schema->table;
    s << QStringLiteral("alter table public.%1 enable row level security").arg(name);
    s << QStringLiteral("create policy own_shop on public.%1 to %2 using (sShopNo = public.CentreShopNo()) "
                        "with check (sShopNo = public.CentreShopNo())")
             .arg(name, shops);
    const QString set = assignments(writtenColumns(*t.schema), t.key);
    s << QStringLiteral("create function public.%1_put() returns trigger language plpgsql security definer "
                        "set search_path = public, pg_temp as $$ "
                        "begin "
                        "if public.CentreIsShop() and NEW.sShopNo is distinct from public.CentreShopNo() then "
                        "raise exception '店号与中心登录用户不符'; "
                        "end if; "
                        "%2"
                        "return NEW; "
                        "end $$")
             .arg(name, set.isEmpty()
                            ? QString()
                            : QStringLiteral("update public.%1 set %2 where %3; if found then return null; end if; ")
                                  .arg(name, set, keyMatch(t.key, QStringLiteral("public.") + name)));
    s << QStringLiteral("revoke all on function public.%1_put() from public").arg(name);
    s << QStringLiteral("create trigger put before insert on public.%1 for each row execute function public.%1_put()")
             .arg(name);
}

// The shared member tables. The rows sit in the private schema; the shops
// read them through a view that hides the personal columns (ID number, card
// password hash) of other shops' members, and write them through its insert
// trigger: a new card carries the sending shop's issue stamp, a card sent
// again must move forward (nExchCount up) and keeps its issue stamp, and only
// the issuing shop changes the card's personal columns. A member's ID number
// shows to the shops that issued one of its cards, and is changed only by a
// shop that no other shop's card of the member stands against.
struct SharedTable {
    const char* name;
    const char* ownedBy;   // true when the row's personal columns are the caller's to read (%1: the row)
    const char* mayWrite;  // true when the caller may change them
    const char* onInsert;  // checks of a new row (plpgsql, NEW)
    const char* onReplace; // checks of a row sent again (plpgsql, NEW and the stored cur)
};

const SharedTable kShared[] = {
    {"tCst_Card", "%1.sShopNo = public.CentreShopNo()", "%1.sShopNo = public.CentreShopNo()",
     "if NEW.sShopNo is distinct from me then raise exception '会员卡的发卡店不是本店'; end if; ",
     "if NEW.nExchCount is null or NEW.nExchCount <= cur.nExchCount then "
     "raise exception '会员卡交易次数不能倒退'; end if; "},
    {"tCst_Customer",
     "exists (select 1 from centre_data.tCst_Card c where c.sCstNo = %1.sNo and c.sShopNo = public.CentreShopNo())",
     "not exists (select 1 from centre_data.tCst_Card c where c.sCstNo = %1.sNo "
     "and c.sShopNo is distinct from public.CentreShopNo())",
     "", ""},
};

const QStringList kPersonalColumns = {QStringLiteral("sIDCard"), QStringLiteral("sPsw")};

void addSharedTable(QStringList& s, const exchange::ExchangeTable& t, const SharedTable& sh, const QString& shops)
{
    const QString name = QString::fromLatin1(sh.name);
    const QString priv = QString::fromLatin1(kPrivateSchema);
    const QString ownedBy = QString::fromUtf8(sh.ownedBy);
    s << QStringLiteral("alter table public.%1 set schema %2").arg(name, priv);
    s << QStringLiteral("revoke all on %1.%2 from %3").arg(priv, name, shops);

    const QStringList all = tableColumns(*t.schema);
    QStringList shown;
    for (const QString& c : all)
        shown << (kPersonalColumns.contains(c)
                      ? QStringLiteral("case when not public.CentreIsShop() or %1 then d.%2 end as %2")
                            .arg(ownedBy.arg(QStringLiteral("d")), c)
                      : QStringLiteral("d.") + c);
    s << QStringLiteral("create view public.%1 with (security_barrier) as select %2 from %3.%1 d")
             .arg(name, shown.join(QStringLiteral(", ")), priv);
    s << QStringLiteral("grant select, insert on public.%1 to %2").arg(name, shops);

    const QStringList written = writtenColumns(*t.schema);
    QStringList personal;
    for (const QString& c : written)
        if (kPersonalColumns.contains(c))
            personal << c;
    const QString plain = assignments(written, t.key + QStringList{QStringLiteral("sShopNo")} + kPersonalColumns);
    s << QStringLiteral("create function public.%1_put() returns trigger language plpgsql security definer "
                        "set search_path = public, pg_temp as $$ "
                        "declare me text := public.CentreShopNo(); shop boolean := public.CentreIsShop(); "
                        "cur %2.%1; "
                        "begin "
                        "if shop and me is null then raise exception '中心登录用户不是门店'; end if; "
                        "select * into cur from %2.%1 d where %3 for update; "
                        "if not found then "
                        "if shop then %4end if; "
                        "insert into %2.%1(%5) values(%6); "
                        "return NEW; "
                        "end if; "
                        "if shop then %7end if; "
                        "update %2.%1 d set %8 where %3; "
                        "if not shop or %9 then update %2.%1 d set %10 where %3; end if; "
                        "return NEW; "
                        "end $$")
             .arg(name, priv, keyMatch(t.key, QStringLiteral("d")), QString::fromUtf8(sh.onInsert),
                  written.join(QStringLiteral(", ")), prefixed(written, QStringLiteral("NEW.")),
                  QString::fromUtf8(sh.onReplace), plain, QString::fromUtf8(sh.mayWrite).arg(QStringLiteral("cur")))
             .arg(assignments(personal, {}));
    s << QStringLiteral("revoke all on function public.%1_put() from public").arg(name);
    s << QStringLiteral(
             "create trigger put instead of insert on public.%1 for each row execute function public.%1_put()")
             .arg(name);
}

} // namespace

QStringList centreStatements()
{
    const QString shops = QString::fromLatin1(kShopGroupRole);
    QStringList s;
    s << QStringLiteral("revoke create on schema public from public");
    // No temporary tables (they come first in a search path) and no other
    // way in: the shops connect to this database only.
    s << QStringLiteral("do $$ begin "
                        "execute format('revoke all on database %I from public', current_database()); "
                        "execute format('grant connect on database %I to %s', current_database(), '%1'); "
                        "end $$")
             .arg(shops);
    s << QStringLiteral("create schema %1").arg(QLatin1String(kPrivateSchema));
    s << QStringLiteral("revoke all on schema %1 from public").arg(QLatin1String(kPrivateSchema));
    s << QStringLiteral("create table public.tCentre_ShopRole (sRoleName text not null primary key, "
                        "sShopNo text not null)");
    s << QStringLiteral("revoke all on public.tCentre_ShopRole from public");
    addIdentityFunctions(s, shops);

    const db::Dialect pg(db::Engine::PostgreSQL);
    for (const exchange::ExchangeTable& t : exchange::ExchangeTables()) {
        const QString& name = t.schema->table;
        s << t.schema->createStatements(pg);
        // Select and insert only: neither lets a shop lock a table against the others.
        s << QStringLiteral("grant %1 on public.%2 to %3")
                 .arg(t.upload ? QStringLiteral("select, insert") : QStringLiteral("select"), name, shops);
        if (t.shopOwned()) {
            addShopOwnedTable(s, t, shops);
        } else if (t.upload) {
            for (const SharedTable& sh : kShared)
                if (name == QLatin1String(sh.name))
                    addSharedTable(s, t, sh, shops);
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
        s << QStringLiteral("grant select on public.%1 to %2").arg(t->table, shops);
    }
    s << QStringLiteral("alter table public.tShop_Employee enable row level security");
    s << QStringLiteral("create policy own_shop on public.tShop_Employee to %1 using (sShopNo = public.CentreShopNo())")
             .arg(shops);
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
