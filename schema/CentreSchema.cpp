#include "schema/CentreSchema.h"

#include "counter/tables/uSystGroupRight.h"
#include "counter/tables/uSystSys_Employee.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/ExchangeTables.h"
#include "platform/db/Connection.h"

#include <stdexcept>

namespace schema {

namespace {

// The shared tables live here, out of the shops' reach; the shops see them
// through the views of the same name in public.
constexpr const char* kPrivateSchema = "centre_data";

// What every function a shop's statement runs as the owner carries: its own
// search path (the temporary schema last, so nothing a session makes can
// stand in for a table) and its own time limits, which a shop that lifted
// its session's limits cannot lift here. A lock another shop holds is given
// up on after lock_timeout instead of being waited for.
constexpr const char* kDefinerSettings = "security definer set search_path = public, pg_temp "
                                         "set lock_timeout = '5s' set statement_timeout = '30s'";

// A card's money at the centre: moved by the card journal only.
const QStringList kCardMoney = {QStringLiteral("cInputCash"), QStringLiteral("cFreeCost"), QStringLiteral("cSumCost"),
                                QStringLiteral("cSumInput"), QStringLiteral("nExchCount")};
// Personal columns: read and written by the member's or the card's own shop only.
const QStringList kPersonalColumns = {QStringLiteral("sIDCard"), QStringLiteral("sPsw")};

QString definer() { return QString::fromLatin1(kDefinerSettings); }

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

QStringList without(QStringList columns, const QStringList& except)
{
    columns.removeIf([&](const QString& c) { return except.contains(c, Qt::CaseInsensitive); });
    return columns;
}

QString prefixed(const QStringList& names, const QString& prefix)
{
    QStringList out;
    for (const QString& n : names)
        out << prefix + n;
    return out.join(QStringLiteral(", "));
}

// "c = NEW.c" for the columns.
QString assignments(const QStringList& columns)
{
    QStringList out;
    for (const QString& c : columns)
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

const exchange::ExchangeTable& exchangeTable(const char* name)
{
    for (const exchange::ExchangeTable& t : exchange::ExchangeTables())
        if (t.schema->table == QLatin1String(name))
            return t;
    throw std::logic_error(std::string("centre: no exchange table ") + name);
}

void revokeFromShops(QStringList& s, const QString& function)
{
    s << QStringLiteral("revoke all on function %1 from public").arg(function);
}

// Who is signed in, for the functions, policies and triggers. session_user:
// inside a security definer function current_user is the function's owner,
// and set role cannot change it. A shop is any non-superuser member of the
// shop group; its shop number is the one listed for its role (none when not
// listed, and then it reaches no shop's rows).
void addIdentityFunctions(QStringList& s, const QString& shops)
{
    s << QStringLiteral("create function public.CentreShopNo() returns text language sql stable %1 as $$ "
                        "select r.sShopNo from public.tCentre_ShopRole r where r.sRoleName = session_user $$")
             .arg(definer());
    s << QStringLiteral("create function public.CentreIsShop() returns boolean language sql stable %1 as $$ "
                        "select exists (select 1 from pg_catalog.pg_roles r where r.rolname = session_user "
                        "and not r.rolsuper and pg_catalog.pg_has_role(r.oid, '%2', 'MEMBER')) $$")
             .arg(definer(), shops);
    s << QStringLiteral("create function public.ReqDataTrans(sRequest text, sReply text) returns text "
                        "language plpgsql %1 as $$ "
                        "declare shop text := public.CentreShopNo(); "
                        "begin "
                        "if shop is null or sRequest is distinct from '店号' || shop then "
                        "raise exception '店号与中心登录用户不符'; "
                        "end if; "
                        "return shop; "
                        "end $$")
             .arg(definer());
    for (const char* fn : {"public.CentreShopNo()", "public.CentreIsShop()", "public.ReqDataTrans(text, text)"}) {
        revokeFromShops(s, QLatin1String(fn));
        s << QStringLiteral("grant execute on function %1 to %2").arg(QLatin1String(fn), shops);
    }
}

// A shop-keyed table: a shop sees and adds only rows of its own number. The
// shops have no update right (it would let them lock the table against every
// other shop): a row sent again is an insert that the table's trigger turns
// into an update of the existing row, after checking that the row is the
// caller's.
void addOwnShopPolicy(QStringList& s, const QString& name, const QString& shops)
{
    s << QStringLiteral("alter table public.%1 enable row level security").arg(name);
    s << QStringLiteral("create policy own_shop on public.%1 to %2 using (sShopNo = public.CentreShopNo()) "
                        "with check (sShopNo = public.CentreShopNo())")
             .arg(name, shops);
}

void addPutTrigger(QStringList& s, const QString& name, const QString& when, const QString& body)
{
    s << QStringLiteral("create function public.%1_put() returns trigger language plpgsql %2 as $$ %3 $$")
             .arg(name, definer(), body);
    revokeFromShops(s, QStringLiteral("public.%1_put()").arg(name));
    s << QStringLiteral("create trigger put %2 insert on public.%1 for each row execute function public.%1_put()")
             .arg(name, when);
}

// The body of a shared table's insert trigger: who is sending (me, shop),
// the trigger's own declarations, and its statements; a shop role that is
// not listed with a shop number sends nothing.
QString sharedTrigger(const QString& declarations, const QString& statements)
{
    return QStringLiteral("declare me text := public.CentreShopNo(); shop boolean := public.CentreIsShop(); %1 "
                          "begin "
                          "if shop and me is null then raise exception '中心登录用户不是门店'; end if; "
                          "%2 end")
        .arg(declarations, statements);
}

const QString kCheckSender =
    QStringLiteral("if public.CentreIsShop() and NEW.sShopNo is distinct from "
                   "public.CentreShopNo() then raise exception '店号与中心登录用户不符'; end if; ");

void addShopOwnedTable(QStringList& s, const exchange::ExchangeTable& t, const QString& shops)
{
    const QString& name = t.schema->table;
    addOwnShopPolicy(s, name, shops);
    const QStringList set = without(writtenColumns(*t.schema), t.key);
    QString body = QStringLiteral("begin ") + kCheckSender;
    if (!set.isEmpty())
        body += QStringLiteral("update public.%1 set %2 where %3; if found then return null; end if; ")
                    .arg(name, assignments(set), keyMatch(t.key, QStringLiteral("public.") + name));
    addPutTrigger(s, name, QStringLiteral("before"), body + QStringLiteral("return NEW; end"));
}

// A shared table (cards, members): the rows sit in the private schema, the
// shops read them through a view that hides the personal columns of rows
// that are not theirs (ownedBy: the condition on the row d that makes it the
// caller's), and write them through the view's insert trigger.
void addSharedView(QStringList& s, const exchange::ExchangeTable& t, const QString& ownedBy, const QString& shops)
{
    const QString& name = t.schema->table;
    const QString priv = QString::fromLatin1(kPrivateSchema);
    s << QStringLiteral("alter table public.%1 set schema %2").arg(name, priv);
    s << QStringLiteral("revoke all on %1.%2 from %3").arg(priv, name, shops);
    QStringList shown;
    for (const QString& c : tableColumns(*t.schema))
        shown << (kPersonalColumns.contains(c)
                      ? QStringLiteral("case when not public.CentreIsShop() or %1 then d.%2 end as %2").arg(ownedBy, c)
                      : QStringLiteral("d.") + c);
    s << QStringLiteral("create view public.%1 with (security_barrier) as select %2 from %3.%1 d")
             .arg(name, shown.join(QStringLiteral(", ")), priv);
    s << QStringLiteral("grant select, insert on public.%1 to %2").arg(name, shops);
}

// The card journal moves the cards. Each new journal row changes its card's
// balances, sums and count at the centre by its own amounts, under the card
// row's lock, so that two shops moving one card both count and the card row
// stays the sum of its journal. A row whose card is not at the centre yet
// waits (nCardMoved 0) and moves the card when the card arrives; a lock row
// per card number keeps a card that is arriving and a row that is waiting
// for it from missing each other. A row once counted keeps its card, kind
// and amounts.
void addCardMoves(QStringList& s, const exchange::ExchangeTable& journal, const QString& shops)
{
    const QString priv = QString::fromLatin1(kPrivateSchema);
    s << QStringLiteral("create table %1.tCentre_CardLock (sCardNo text not null primary key)").arg(priv);
    s << QStringLiteral("create index tCst_CardExchange_waiting on public.tCst_CardExchange(sCardNo) "
                        "where nCardMoved = 0");

    s << QStringLiteral("create function public.CentreCardLock(sCard text) returns void language plpgsql %1 as $$ "
                        "begin "
                        "insert into %2.tCentre_CardLock(sCardNo) values (sCard) on conflict (sCardNo) do nothing; "
                        "perform 1 from %2.tCentre_CardLock l where l.sCardNo = sCard for update; "
                        "end $$")
             .arg(definer(), priv);
    // Kinds 2 and 4 take money off the card (amounts as paid); 5 is cash and
    // moves no card; every other kind adds its signed amounts (issue, top-up,
    // re-issue in and out, return, import).
    s << QStringLiteral(
             "create function public.CentreMoveCard(sCard text, nKind integer, cPay numeric, cFree numeric) "
             "returns boolean language plpgsql %1 as $$ "
             "declare pay numeric := coalesce(cPay, 0); free numeric := coalesce(cFree, 0); "
             "outward boolean := nKind in (2, 4); "
             "begin "
             "if nKind = 5 then return true; end if; "
             "update %2.tCst_Card c set "
             "cInputCash = coalesce(c.cInputCash, 0) + case when outward then -pay else pay end, "
             "cFreeCost = coalesce(c.cFreeCost, 0) + case when outward then -free else free end, "
             "cSumCost = coalesce(c.cSumCost, 0) + case when outward then pay + free else 0 end, "
             "cSumInput = coalesce(c.cSumInput, 0) + case when nKind in (0, 1, 3) then pay + free else 0 end, "
             "nExchCount = coalesce(c.nExchCount, 0) + 1 "
             "where c.sCardNo = sCard; "
             "return found; "
             "end $$")
             .arg(definer(), priv);
    s << QStringLiteral("create function public.CentreMoveWaiting(sCard text) returns void language plpgsql %1 as $$ "
                        "declare j record; "
                        "begin "
                        "for j in select x.sExchID, x.sShopNo, x.nFlag, x.cCashPay, x.cFreeCost "
                        "from public.tCst_CardExchange x where x.sCardNo = sCard and x.nCardMoved = 0 for update loop "
                        "if public.CentreMoveCard(sCard, j.nFlag, j.cCashPay, j.cFreeCost) then "
                        "update public.tCst_CardExchange x set nCardMoved = 1 "
                        "where x.sExchID = j.sExchID and x.sShopNo = j.sShopNo; "
                        "end if; "
                        "end loop; "
                        "end $$")
             .arg(definer());
    for (const char* fn : {"public.CentreCardLock(text)", "public.CentreMoveCard(text, integer, numeric, numeric)",
                           "public.CentreMoveWaiting(text)"})
        revokeFromShops(s, QLatin1String(fn));

    const QString& name = journal.schema->table;
    addOwnShopPolicy(s, name, shops);
    const QStringList counted = {QStringLiteral("sCardNo"), QStringLiteral("nFlag"), QStringLiteral("cCashPay"),
                                 QStringLiteral("cFreeCost")};
    const QStringList rest = without(writtenColumns(*journal.schema), journal.key + counted);
    const QString move = QStringLiteral("public.CentreMoveCard(NEW.sCardNo, NEW.nFlag, NEW.cCashPay, NEW.cFreeCost)");
    addPutTrigger(
        s, name, QStringLiteral("before"),
        QStringLiteral("declare cur public.%1; "
                       "begin %2"
                       "select * into cur from public.%1 d where %3 for update; "
                       "if found then "
                       "if (%4) is distinct from (%5) then "
                       "raise exception '卡交易记录%已记入中心的会员卡，卡号、类型和金额不能再改', NEW.sExchID; "
                       "end if; "
                       "update public.%1 d set %6 where %3; "
                       "return null; "
                       "end if; "
                       "NEW.nCardMoved := 1; "
                       "if not %7 then "
                       "perform public.CentreCardLock(NEW.sCardNo); "
                       "if not %7 then NEW.nCardMoved := 0; end if; "
                       "end if; "
                       "return NEW; "
                       "end")
            .arg(name, kCheckSender, keyMatch(journal.key, QStringLiteral("d")),
                 prefixed(counted, QStringLiteral("cur.")), prefixed(counted, QStringLiteral("NEW.")),
                 assignments(rest), move));
}

// Member cards. Who a card is (holder, type, validity, password, issue data)
// is written by its issuing shop only; its money moves with the journal
// only, so an image of the card carries no balance: the issuer's image
// changes who the card is, another shop's image changes nothing. Another
// shop's image is refused when it claims a balance the journal does not
// account for at a count the centre has already reached; an image ahead of
// the centre is the sending shop's own use of the card, whose journal rows
// follow it, and is taken without effect. The centre's owner writes every
// column.
void addCards(QStringList& s, const exchange::ExchangeTable& t, const QString& shops)
{
    const QString priv = QString::fromLatin1(kPrivateSchema);
    addSharedView(s, t, QStringLiteral("d.sShopNo = public.CentreShopNo()"), shops);
    const QStringList written = writtenColumns(*t.schema);
    for (const QString& m : kCardMoney)
        if (!written.contains(m))
            throw std::logic_error("centre: the card has no column " + m.toStdString());
    const QStringList keyAndIssuer = t.key + QStringList{QStringLiteral("sShopNo")};
    const QStringList identity = without(written, keyAndIssuer + kCardMoney);
    QStringList newMoney;
    for (qsizetype i = 0; i < kCardMoney.size(); ++i)
        newMoney << QStringLiteral("0");
    const QString key = keyMatch(t.key, QStringLiteral("d"));
    addPutTrigger(
        s, t.schema->table, QStringLiteral("instead of"),
        sharedTrigger(
            QStringLiteral("cur %1.tCst_Card;").arg(priv),
            QStringLiteral(
                "select * into cur from %1.tCst_Card d where %2; "
                "if not found then "
                "if shop and NEW.sShopNo is distinct from me then raise exception '会员卡的发卡店不是本店'; end if; "
                "perform public.CentreCardLock(NEW.sCardNo); "
                "select * into cur from %1.tCst_Card d where %2; "
                "if not found then "
                "if shop then "
                "insert into %1.tCst_Card(%3, %4) values(%5, %6); "
                "else "
                "insert into %1.tCst_Card(%7) values(%8); "
                "end if; "
                "perform public.CentreMoveWaiting(NEW.sCardNo); "
                "return NEW; "
                "end if; "
                "end if; "
                "if not shop then update %1.tCst_Card d set %9 where %2; return NEW; end if; "
                "if cur.sShopNo is not distinct from me then update %1.tCst_Card d set %10 where %2; return NEW; end if; "
                "if NEW.nExchCount is null or NEW.nExchCount <= cur.nExchCount "
                "and (NEW.cInputCash, NEW.cFreeCost) is distinct from (cur.cInputCash, cur.cFreeCost) then "
                "raise exception '会员卡%由%店发行，其余额只随各店的卡交易记录变动，本店所报余额与中心记录不符', "
                "NEW.sCardNo, cur.sShopNo; "
                "end if; "
                "return NEW; ")
                .arg(priv, key, keyAndIssuer.join(QStringLiteral(", ")) + QStringLiteral(", ") + identity.join(u','),
                     kCardMoney.join(QStringLiteral(", ")), prefixed(keyAndIssuer + identity, QStringLiteral("NEW.")),
                     newMoney.join(QStringLiteral(", ")), written.join(QStringLiteral(", ")),
                     prefixed(written, QStringLiteral("NEW.")))
                .arg(assignments(without(written, t.key)), assignments(identity))));
}

// The member archive is shared: every shop reads it. A member belongs to the
// shop that registered it, named by its number (shop number, yymmdd, three
// digits) when that names a shop of the centre, else the shop that sent it
// first; only that shop changes it or reads its personal columns. Another
// shop's copy of the member (a member the counter added with a card of
// another shop) is taken without effect.
void addMembers(QStringList& s, const exchange::ExchangeTable& t, const QString& shops)
{
    const QString priv = QString::fromLatin1(kPrivateSchema);
    addSharedView(s, t, QStringLiteral("d.sRegShopNo = public.CentreShopNo()"), shops);
    const QStringList written = writtenColumns(*t.schema);
    QStringList values;
    for (const QString& c : written)
        values << (kPersonalColumns.contains(c)
                       ? QStringLiteral("case when not shop or reg is not distinct from me then NEW.%1 end").arg(c)
                       : QStringLiteral("NEW.") + c);
    const QString key = keyMatch(t.key, QStringLiteral("d"));
    addPutTrigger(
        s, t.schema->table, QStringLiteral("instead of"),
        sharedTrigger(
            QStringLiteral("reg text; cur %1.tCst_Customer;").arg(priv),
            QStringLiteral(
                "select * into cur from %1.tCst_Customer d where %2; "
                "if not found then "
                "select r.sShopNo into reg from public.tCentre_ShopRole r "
                "where char_length(NEW.sNo) > 9 and r.sShopNo = left(NEW.sNo, char_length(NEW.sNo) - 9) limit 1; "
                "if reg is null and shop then reg := me; end if; "
                "insert into %1.tCst_Customer(%3, sRegShopNo) values(%4, reg); "
                "return NEW; "
                "end if; "
                "if shop and cur.sRegShopNo is distinct from me then return NEW; end if; "
                "update %1.tCst_Customer d set %5 where %2; "
                "return NEW; ")
                .arg(priv, key, written.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                     assignments(without(written, t.key)))));
}

// The owner's guard, run every few seconds by the job centre-setup installs
// (as the guard role, which may run this and nothing else): ends shop
// sessions that sit idle in an open transaction, or whose transaction is
// older than the limits, however busy it keeps itself (a shop can lift its
// own session's limits, not this), and removes large objects shop roles
// made. Only this database's sessions.
void addGuard(QStringList& s, const QString& shops)
{
    s << QStringLiteral(
             "create function public.CentreGuard(nIdleSeconds integer, nTransactionSeconds integer) returns text "
             "language plpgsql %1 as $$ "
             "declare ended integer := 0; removed integer := 0; p record; "
             "begin "
             "for p in select a.pid from pg_catalog.pg_stat_activity a join pg_catalog.pg_roles r on r.oid = a.usesysid "
             "where a.datname = pg_catalog.current_database() and a.pid <> pg_catalog.pg_backend_pid() "
             "and not r.rolsuper and pg_catalog.pg_has_role(r.oid, '%2', 'MEMBER') "
             "and ((a.state like 'idle in transaction%' "
             "and a.state_change < pg_catalog.clock_timestamp() - pg_catalog.make_interval(secs => nIdleSeconds)) "
             "or a.xact_start < pg_catalog.clock_timestamp() - pg_catalog.make_interval(secs => nTransactionSeconds)) "
             "loop "
             "if pg_catalog.pg_terminate_backend(p.pid) then ended := ended + 1; end if; "
             "end loop; "
             "for p in select m.oid from pg_catalog.pg_largeobject_metadata m "
             "join pg_catalog.pg_roles r on r.oid = m.lomowner "
             "where not r.rolsuper and pg_catalog.pg_has_role(r.oid, '%2', 'MEMBER') loop "
             "perform pg_catalog.lo_unlink(p.oid); removed := removed + 1; "
             "end loop; "
             "return pg_catalog.format('%s shop sessions ended, %s large objects removed', ended, removed); "
             "end $$")
             .arg(definer(), shops);
    revokeFromShops(s, QStringLiteral("public.CentreGuard(integer, integer)"));
    s << QStringLiteral("grant execute on function public.CentreGuard(integer, integer) to %1")
             .arg(QLatin1String(kGuardRole));
}

} // namespace

QStringList centreStatements()
{
    const QString shops = QString::fromLatin1(kShopGroupRole);
    QStringList s;
    s << QStringLiteral("revoke create on schema public from public");
    // No temporary tables (they come first in a search path) and no other
    // way in: the shops and the guard connect to this database only.
    s << QStringLiteral("do $$ begin "
                        "execute format('revoke all on database %I from public', current_database()); "
                        "execute format('grant connect on database %I to %s, %s', current_database(), '%1', '%2'); "
                        "end $$")
             .arg(shops, QLatin1String(kGuardRole));
    // No large objects: the exchange needs none, and they outlive the session.
    for (const char* fn :
         {"lo_create(oid)", "lo_creat(integer)", "lo_from_bytea(oid, bytea)", "lo_import(text)", "lo_import(text, oid)",
          "lo_open(oid, integer)", "lowrite(integer, bytea)", "lo_put(oid, bigint, bytea)"})
        s << QStringLiteral("revoke execute on function pg_catalog.%1 from public").arg(QLatin1String(fn));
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
    }
    for (const exchange::ExchangeTable& t : exchange::ExchangeTables())
        if (t.shopOwned() && t.schema->table != QLatin1String("tCst_CardExchange"))
            addShopOwnedTable(s, t, shops);
    addCards(s, exchangeTable("tCst_Card"), shops);
    addCardMoves(s, exchangeTable("tCst_CardExchange"), shops);
    addMembers(s, exchangeTable("tCst_Customer"), shops);
    addGuard(s, shops);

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
