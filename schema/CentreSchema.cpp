#include "schema/CentreSchema.h"

#include "counter/tables/uSystGroupRight.h"
#include "counter/tables/uSystSys_Employee.h"
#include "exchange/CentreRules.h"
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

// The chain's own tables, read and written by its owner only: the settings
// (the bounds of the card journal), the card-number prefixes the chain gives
// each shop (a card number that begins with one is that shop's from the
// start), and every row the centre refused: shop, table, row, reason, when.
// A row refused again keeps one line (its latest reason and how often).
void addOwnerTables(QStringList& s)
{
    s << QStringLiteral("create table public.tCentre_Setting (sName text not null primary key, cValue numeric not null)");
    s << QStringLiteral("insert into public.tCentre_Setting(sName, cValue) values ('%1', %2), ('%3', %4)")
             .arg(QLatin1String(kCardRowLimit))
             .arg(kDefaultCardRowLimit)
             .arg(QLatin1String(kCardBalanceLimit))
             .arg(kDefaultCardBalanceLimit);
    s << QStringLiteral("create table public.tCentre_CardPrefix (sPrefix text not null primary key "
                        "check (sPrefix ~ '^[0-9A-Za-z]{1,20}$'), sShopNo text not null)");
    s << QStringLiteral("create table public.tCentre_Refusal (sShopNo text not null, sTable text not null, "
                        "sRowKey text not null, sReason text not null, sRow text, nRetry integer not null, "
                        "dtFirst timestamptz not null default now(), dtLast timestamptz not null default now(), "
                        "nTimes integer not null default 1, nTxId bigint not null, "
                        "primary key (sShopNo, sTable, sRowKey))");
    s << QStringLiteral("create index tCentre_Refusal_tx on public.tCentre_Refusal(sShopNo, nTxId)");
    for (const char* t : {"tCentre_Setting", "tCentre_CardPrefix", "tCentre_Refusal"})
        s << QStringLiteral("revoke all on public.%1 from public").arg(QLatin1String(t));
    s << QStringLiteral("create function public.CentreLimit(sSetting text, cDefault numeric) returns numeric "
                        "language sql stable %1 as $$ "
                        "select least(coalesce((select s.cValue from public.tCentre_Setting s where s.sName = sSetting), "
                        "cDefault), %2) $$")
             .arg(definer())
             .arg(kLimitCeiling);
    revokeFromShops(s, QStringLiteral("public.CentreLimit(text, numeric)"));
}

// A refusal: with the setting the uploaders set, or for a row that can never
// be taken as sent, the row is left out quietly and the reason kept for the
// owner (and for the uploader, which reads the reasons of its transaction);
// otherwise a row that may be taken later fails its statement, so that an
// uploader that reads no reasons keeps it to send again.
void addRefusals(QStringList& s, const QString& shops)
{
    s << QStringLiteral("create function public.CentreRefuse(sShop text, sTableName text, sKey text, sWhy text, "
                        "sRowText text, bRetry boolean) returns void language plpgsql %1 as $$ "
                        "begin "
                        "if bRetry and current_setting('%2', true) is distinct from '%3' then "
                        "raise exception '%', sWhy; "
                        "end if; "
                        "insert into public.tCentre_Refusal as r (sShopNo, sTable, sRowKey, sReason, sRow, nRetry, nTxId) "
                        "values (coalesce(sShop, ''), sTableName, coalesce(sKey, ''), sWhy, sRowText, "
                        "case when bRetry then 1 else 0 end, txid_current()) "
                        "on conflict (sShopNo, sTable, sRowKey) do update set sReason = excluded.sReason, "
                        "sRow = excluded.sRow, nRetry = excluded.nRetry, dtLast = now(), nTimes = r.nTimes + 1, "
                        "nTxId = excluded.nTxId; "
                        "end $$")
             .arg(definer(), QLatin1String(exchange::kRefusalSetting), QLatin1String(exchange::kQuietRefusals));
    revokeFromShops(s, QStringLiteral("public.CentreRefuse(text, text, text, text, text, boolean)"));
    s << QStringLiteral("create function public.CentreRefusedNow() returns table (sTable text, sRowKey text, "
                        "sReason text) language sql stable %1 as $$ "
                        "select r.sTable, r.sRowKey, r.sReason from public.tCentre_Refusal r "
                        "where r.sShopNo = public.CentreShopNo() and r.nTxId = txid_current_if_assigned() $$")
             .arg(definer());
    revokeFromShops(s, QStringLiteral("public.CentreRefusedNow()"));
    s << QStringLiteral("grant execute on function public.CentreRefusedNow() to %1").arg(shops);
}

// Whose a card or member number is before anyone sent it: a card number
// that begins with a prefix the chain gave a shop (the longest wins), a
// member number in a shop's own form.
void addNumberOwners(QStringList& s)
{
    s << QStringLiteral("create function public.CentreCardNumberOwner(sCard text) returns text language sql stable %1 "
                        "as $$ select p.sShopNo from public.tCentre_CardPrefix p "
                        "where left(sCard, char_length(p.sPrefix)) = p.sPrefix "
                        "order by char_length(p.sPrefix) desc limit 1 $$")
             .arg(definer());
    s << QStringLiteral("create function public.CentreMemberNumberOwner(sNo text) returns text language sql "
                        "immutable %1 as $$ select substring(sNo from '%2') $$")
             .arg(definer(), QLatin1String(exchange::kMemberNumberForm));
    for (const char* fn : {"public.CentreCardNumberOwner(text)", "public.CentreMemberNumberOwner(text)"})
        revokeFromShops(s, QLatin1String(fn));
}

// The card journal moves the cards. A new journal row is taken only as a
// movement its sending shop can have made: a kind the counter writes, its
// amounts with the sign of the kind, within the chain's bound for one row,
// leaving the card's balance between 0 and the chain's bound; on a card read
// by its number only from the shop that issued it; on another shop's chip
// card only as the continuation of the centre's record that the chip shows.
// A row that is none of these is refused alone with its reason and moves
// nothing. A taken row changes its card's balances, sums and count by its
// own amounts under the card's lock; a row without an amount moves no count.
// Only the issuing shop's rows wait for a card the centre does not hold yet
// (nCardMoved 0) and move it when it arrives; a card that is arriving and a
// row that is waiting for it take one transaction lock on the card number,
// which no shop role can take. A row once taken keeps its card, kind and
// amounts.
void addCardMoves(QStringList& s, const exchange::ExchangeTable& journal, const QString& shops)
{
    const QString priv = QString::fromLatin1(kPrivateSchema);
    s << QStringLiteral("create index tCst_CardExchange_waiting on public.tCst_CardExchange(sCardNo, sShopNo) "
                        "where nCardMoved = 0");
    // Each shop's latest reading of a chip card it sent (its count and
    // balance), the witness of the rows it sends for the card.
    s << QStringLiteral("create table %1.tCentre_CardImage (sCardNo text not null, sShopNo text not null, "
                        "nExchCount integer not null, cBalance numeric not null, primary key (sCardNo, sShopNo))")
             .arg(priv);
    // No shop role takes an advisory lock: one held on a card number would
    // make that card's arrival wait and fail.
    for (const char* fn :
         {"pg_advisory_lock(bigint)", "pg_advisory_lock(integer, integer)", "pg_advisory_lock_shared(bigint)",
          "pg_advisory_lock_shared(integer, integer)", "pg_advisory_xact_lock(bigint)",
          "pg_advisory_xact_lock(integer, integer)", "pg_advisory_xact_lock_shared(bigint)",
          "pg_advisory_xact_lock_shared(integer, integer)", "pg_try_advisory_lock(bigint)",
          "pg_try_advisory_lock(integer, integer)", "pg_try_advisory_lock_shared(bigint)",
          "pg_try_advisory_lock_shared(integer, integer)", "pg_try_advisory_xact_lock(bigint)",
          "pg_try_advisory_xact_lock(integer, integer)", "pg_try_advisory_xact_lock_shared(bigint)",
          "pg_try_advisory_xact_lock_shared(integer, integer)"})
        s << QStringLiteral("revoke execute on function pg_catalog.%1 from public").arg(QLatin1String(fn));
    s << QStringLiteral("create function public.CentreLockCardNo(sCard text) returns void language sql %1 as $$ "
                        "select pg_advisory_xact_lock(%2, hashtext(sCard)) $$")
             .arg(definer())
             .arg(kCardNoLockClass);
    s << QStringLiteral("create function public.CentreKeepImage(sCard text, sShop text, nCount integer, cCash numeric, "
                        "cFree numeric) returns void language plpgsql %1 as $$ "
                        "begin "
                        "if nCount is null or sShop is null then return; end if; "
                        "insert into %2.tCentre_CardImage as i (sCardNo, sShopNo, nExchCount, cBalance) "
                        "values (sCard, sShop, nCount, coalesce(cCash, 0) + coalesce(cFree, 0)) "
                        "on conflict (sCardNo, sShopNo) do update set nExchCount = excluded.nExchCount, "
                        "cBalance = excluded.cBalance; "
                        "end $$")
             .arg(definer(), priv);

    // Whether the row is taken (nMoved 1, its card moved; 0 waiting for its
    // card) or why not (sReason; bRetry when it may be taken later). Kinds
    // 2 and 4 take money off the card (amounts as paid, not negative); 8 and
    // 9 move it off with negative amounts; 5 is cash and moves no card; the
    // other kinds (issue, top-up, terminal top-up, re-issue, import) add it.
    // Another shop's row on a chip card is the chip's continuation when the
    // chip, as that shop or the card's issuer last read it, is past the
    // centre's count and shows the balance the row leaves (or the row's own
    // balance after, for the earlier rows of several the shop sent at once);
    // a return that empties the card ends it, and no reading follows it.
    // Only a card the row may move is locked: a row on another shop's card
    // read by its number is refused from a plain read, so that a shop holding
    // its transaction open holds nothing of that card.
    s << QStringLiteral(
             "create function public.CentreJournalVerdict(sShop text, sCard text, nKind integer, cPay numeric, "
             "cFree numeric, cLeft numeric, sCardShop text, out nMoved integer, out sReason text, "
             "out bRetry boolean) language plpgsql %1 as $$ "
             "declare pay numeric := coalesce(cPay, 0); free numeric := coalesce(cFree, 0); "
             "rowLimit numeric := public.CentreLimit('%3', %4); "
             "balanceLimit numeric := public.CentreLimit('%5', %6); "
             "delta numeric; cAfter numeric; issuer text; chip boolean; n integer; total numeric; "
             "begin "
             "nMoved := 1; bRetry := false; "
             "if nKind is null or nKind not in (0, 1, 2, 3, 4, 5, 7, 8, 9, 99) then "
             "sReason := format('卡交易类型%s不是门店记的卡交易类型', coalesce(nKind::text, '(空)')); return; "
             "end if; "
             "if nKind in (8, 9) and (pay > 0 or free > 0) then "
             "sReason := format('卡交易类型%s把钱移出会员卡，金额不能为正(本金%s，赠送%s)', nKind, trim_scale(pay), trim_scale(free)); return; "
             "end if; "
             "if nKind not in (8, 9) and (pay < 0 or free < 0) then "
             "sReason := format('卡交易类型%s的金额不能为负(本金%s，赠送%s)', nKind, trim_scale(pay), trim_scale(free)); return; "
             "end if; "
             "if abs(pay) + abs(free) > rowLimit then "
             "sReason := format('卡交易金额%s超过每笔的上限%s', trim_scale(abs(pay) + abs(free)), trim_scale(rowLimit)); return; "
             "end if; "
             "if nKind = 5 then return; end if; "
             "delta := case when nKind in (2, 4) then -(pay + free) else pay + free end; "
             "select d.sShopNo, coalesce(d.nICCard, 0) in (1, 2) into issuer, chip "
             "from %2.tCst_Card d where d.sCardNo = sCard; "
             "if not found then "
             "issuer := coalesce(public.CentreCardNumberOwner(sCard), sCardShop); "
             "if issuer is distinct from sShop then "
             "sReason := format('会员卡%s还不在中心，本店不是它的发卡店(%s)：等发卡店上传这张卡后再接收', sCard, "
             "coalesce(issuer, '')); "
             "bRetry := true; return; "
             "end if; "
             "perform public.CentreLockCardNo(sCard); "
             "end if; "
             "if issuer is not distinct from sShop or chip then "
             "select d.sShopNo, coalesce(d.nICCard, 0) in (1, 2), coalesce(d.nExchCount, 0), "
             "coalesce(d.cInputCash, 0) + coalesce(d.cFreeCost, 0) into issuer, chip, n, total "
             "from %2.tCst_Card d where d.sCardNo = sCard for update; "
             "if not found then nMoved := 0; return; end if; "
             "end if; "
             "cAfter := total + delta; "
             "if issuer is distinct from sShop then "
             "if not chip then "
             "sReason := format('会员卡%s是%s店发行的非芯片卡，只有发卡店能记它的卡交易', sCard, coalesce(issuer, '')); "
             "return; "
             "end if; "
             "if delta <> 0 and not (nKind = 9 and cAfter = 0) "
             "and not exists (select 1 from %2.tCentre_CardImage w where w.sCardNo = sCard "
             "and w.nExchCount > n and ((w.sShopNo = sShop and (w.cBalance = cAfter or cLeft = cAfter)) "
             "or (w.sShopNo = issuer and w.cBalance = cAfter))) then "
             "sReason := format('会员卡%s由%s店发行：这笔卡交易(%s)接不上中心的记录(第%s次，余额%s)，"
             "与本店上传的卡内容不符', sCard, issuer, trim_scale(delta), n, trim_scale(total)); "
             "bRetry := true; return; "
             "end if; "
             "end if; "
             "if pay = 0 and free = 0 then return; end if; "
             "if cAfter < 0 or cAfter > balanceLimit then "
             "sReason := format('会员卡%s的余额%s加上这笔卡交易(%s)后不在0和上限%s之间', sCard, trim_scale(total), "
             "trim_scale(delta), trim_scale(balanceLimit)); "
             "bRetry := true; return; "
             "end if; "
             "update %2.tCst_Card c set "
             "cInputCash = coalesce(c.cInputCash, 0) + case when nKind in (2, 4) then -pay else pay end, "
             "cFreeCost = coalesce(c.cFreeCost, 0) + case when nKind in (2, 4) then -free else free end, "
             "cSumCost = coalesce(c.cSumCost, 0) + case when nKind in (2, 4) then pay + free else 0 end, "
             "cSumInput = coalesce(c.cSumInput, 0) + case when nKind in (0, 1, 3) then pay + free else 0 end, "
             "nExchCount = coalesce(c.nExchCount, 0) + 1 "
             "where c.sCardNo = sCard; "
             "end $$")
             .arg(definer(), priv, QLatin1String(kCardRowLimit))
             .arg(kDefaultCardRowLimit)
             .arg(QLatin1String(kCardBalanceLimit))
             .arg(kDefaultCardBalanceLimit);
    // The issuer's rows that waited for its card, in the order they were
    // made; one that cannot be taken is refused alone and kept as refused
    // (nCardMoved -1), never failing the card's arrival.
    s << QStringLiteral("create function public.CentreMoveWaiting(sCard text, sIssuer text) returns void "
                        "language plpgsql %1 as $$ "
                        "declare j public.tCst_CardExchange; v record; "
                        "begin "
                        "for j in select * from public.tCst_CardExchange x where x.sCardNo = sCard "
                        "and x.sShopNo = sIssuer and x.nCardMoved = 0 order by x.dtYmd, x.sExchID for update loop "
                        "select * into v from public.CentreJournalVerdict(j.sShopNo, sCard, j.nFlag, j.cCashPay, "
                        "j.cFreeCost, j.cLeftAmt, j.sNewShopNo); "
                        "update public.tCst_CardExchange x set nCardMoved = case when v.sReason is null then 1 else -1 end "
                        "where x.sExchID = j.sExchID and x.sShopNo = j.sShopNo; "
                        "if v.sReason is not null then "
                        "perform public.CentreRefuse(j.sShopNo, 'tCst_CardExchange', j.sExchID, v.sReason, "
                        "row_to_json(j)::text, false); "
                        "end if; "
                        "end loop; "
                        "end $$")
             .arg(definer());
    for (const char* fn : {"public.CentreLockCardNo(text)",
                           "public.CentreKeepImage(text, text, integer, numeric, numeric)",
                           "public.CentreJournalVerdict(text, text, integer, numeric, numeric, numeric, text)",
                           "public.CentreMoveWaiting(text, text)"})
        revokeFromShops(s, QLatin1String(fn));

    const QString& name = journal.schema->table;
    addOwnShopPolicy(s, name, shops);
    const QStringList counted = {QStringLiteral("sCardNo"), QStringLiteral("nFlag"), QStringLiteral("cCashPay"),
                                 QStringLiteral("cFreeCost")};
    const QStringList rest = without(writtenColumns(*journal.schema), journal.key + counted);
    addPutTrigger(
        s, name, QStringLiteral("before"),
        QStringLiteral("declare cur public.%1; v record; "
                       "begin %2"
                       "select * into cur from public.%1 d where %3 for update; "
                       "if found then "
                       "if (%4) is distinct from (%5) then "
                       "perform public.CentreRefuse(NEW.sShopNo, '%1', NEW.sExchID, "
                       "format('卡交易记录%s已记入中心的会员卡，卡号、类型和金额不能再改', NEW.sExchID), "
                       "row_to_json(NEW)::text, false); "
                       "return null; "
                       "end if; "
                       "update public.%1 d set %6 where %3; "
                       "return null; "
                       "end if; "
                       "select * into v from public.CentreJournalVerdict(NEW.sShopNo, NEW.sCardNo, NEW.nFlag, "
                       "NEW.cCashPay, NEW.cFreeCost, NEW.cLeftAmt, NEW.sNewShopNo); "
                       "if v.sReason is not null then "
                       "perform public.CentreRefuse(NEW.sShopNo, '%1', NEW.sExchID, v.sReason, row_to_json(NEW)::text, "
                       "v.bRetry); "
                       "return null; "
                       "end if; "
                       "NEW.nCardMoved := v.nMoved; "
                       "return NEW; "
                       "end")
            .arg(name, kCheckSender, keyMatch(journal.key, QStringLiteral("d")),
                 prefixed(counted, QStringLiteral("cur.")), prefixed(counted, QStringLiteral("NEW.")),
                 assignments(rest)));
}

// What the refusal log keeps of a row a shop sent: the row without its
// personal columns.
QString refusedRow(const QString& row)
{
    QString json = QStringLiteral("row_to_json(%1)::jsonb").arg(row);
    for (const QString& c : kPersonalColumns)
        json += QStringLiteral(" - '%1'").arg(c.toLower());
    return u'(' + json + QStringLiteral(")::text");
}

// Member cards. Who a card is (holder, type, validity, password, issue data)
// is written by its issuing shop only, whatever the counts say; its money
// moves with the journal only, so an image of the card carries no balance.
// A shop issues a card the centre does not hold yet, unless its number is in
// another shop's prefix; a number the centre holds under another shop is
// refused to the second sender, naming the holder. Another shop's image of
// the card (the issuer its chip names) is that shop's latest reading of the
// chip, kept as the witness of its journal rows; another shop's image of a
// card the centre does not hold yet is refused until the card is there.
// Every image a shop sends of its own card is kept as the issuer's reading.
// The centre's owner writes every column.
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
    const QString refuse = QStringLiteral("perform public.CentreRefuse(me, '%1', NEW.sCardNo, %2, %3, %4); return null; ")
                               .arg(t.schema->table, QStringLiteral("%1"), refusedRow(QStringLiteral("NEW")),
                                    QStringLiteral("%2"));
    const QString keep =
        QStringLiteral("perform public.CentreKeepImage(NEW.sCardNo, me, NEW.nExchCount, NEW.cInputCash, NEW.cFreeCost); ");
    addPutTrigger(
        s, t.schema->table, QStringLiteral("instead of"),
        sharedTrigger(
            QStringLiteral("cur %1.tCst_Card; holder text;").arg(priv),
            QStringLiteral(
                "if not shop then "
                "perform public.CentreLockCardNo(NEW.sCardNo); "
                "select * into cur from %1.tCst_Card d where %2; "
                "if found then update %1.tCst_Card d set %3 where %2; return NEW; end if; "
                "insert into %1.tCst_Card(%4) values(%5); "
                "perform public.CentreMoveWaiting(NEW.sCardNo, NEW.sShopNo); "
                "return NEW; "
                "end if; "
                "select * into cur from %1.tCst_Card d where %2; "
                "if not found then "
                "if NEW.sShopNo is distinct from me then ")
                    .arg(priv, key, assignments(without(written, t.key)), written.join(QStringLiteral(", ")),
                         prefixed(written, QStringLiteral("NEW."))) +
                refuse.arg(QStringLiteral("format('会员卡%s由%s店发行，中心还没有这张卡：等发卡店上传后再接收本店上传的卡', "
                                              "NEW.sCardNo, coalesce(NEW.sShopNo, ''))"),
                           QStringLiteral("true")) +
                QStringLiteral("end if; "
                               "holder := public.CentreCardNumberOwner(NEW.sCardNo); "
                               "if holder is distinct from me and holder is not null then ") +
                refuse.arg(QStringLiteral("format('卡号%s在%s店的卡号段内，%s店不能发行', NEW.sCardNo, holder, me)"),
                           QStringLiteral("false")) +
                QStringLiteral("end if; "
                               "perform public.CentreLockCardNo(NEW.sCardNo); "
                               "select * into cur from %1.tCst_Card d where %2; "
                               "if not found then "
                               "insert into %1.tCst_Card(%3, %4) values(%5, %6); "
                               "perform public.CentreMoveWaiting(NEW.sCardNo, me); ")
                    .arg(priv, key,
                         keyAndIssuer.join(QStringLiteral(", ")) + QStringLiteral(", ") + identity.join(u','),
                         kCardMoney.join(QStringLiteral(", ")), prefixed(keyAndIssuer + identity, QStringLiteral("NEW.")),
                         newMoney.join(QStringLiteral(", "))) +
                keep +
                QStringLiteral("return NEW; "
                               "end if; "
                               "end if; "
                               "if cur.sShopNo is not distinct from me then "
                               "update %1.tCst_Card d set %2 where %3; ")
                    .arg(priv, assignments(identity), key) +
                keep +
                QStringLiteral("return NEW; "
                               "end if; "
                               "if NEW.sShopNo is not distinct from me then ") +
                refuse.arg(QStringLiteral("format('会员卡%s已由%s店发行，%s店不能再发行同号的卡', NEW.sCardNo, "
                                              "coalesce(cur.sShopNo, '中心'), me)"),
                           QStringLiteral("false")) +
                QStringLiteral("end if; "
                               "if NEW.sShopNo is distinct from cur.sShopNo then ") +
                refuse.arg(QStringLiteral("format('会员卡%s由%s店发行，本店上传的卡写的发卡店是%s', NEW.sCardNo, "
                                              "coalesce(cur.sShopNo, '中心'), coalesce(NEW.sShopNo, ''))"),
                           QStringLiteral("false")) +
                QStringLiteral("end if; ") + keep + QStringLiteral("return NEW; ")));
}

// The member archive is shared: every shop reads it. A member belongs to the
// shop its number's form names (shop number, yymmdd, three digits), whether
// that shop is at the centre yet or not; a number in no shop's form belongs
// to the shop that sent it first. Only that shop changes it or reads its
// personal columns; another shop sending the number is refused, naming the
// holder.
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
    const QString refuse =
        QStringLiteral("perform public.CentreRefuse(me, '%1', NEW.sNo, %2, %3, false); return null; ")
            .arg(t.schema->table, QStringLiteral("%1"), refusedRow(QStringLiteral("NEW")));
    addPutTrigger(
        s, t.schema->table, QStringLiteral("instead of"),
        sharedTrigger(QStringLiteral("reg text; cur %1.tCst_Customer;").arg(priv),
                      QStringLiteral("select * into cur from %1.tCst_Customer d where %2; "
                                     "if not found then "
                                     "reg := public.CentreMemberNumberOwner(NEW.sNo); "
                                     "if shop and reg is not null and reg is distinct from me then ")
                              .arg(priv, key) +
                          refuse.arg(QStringLiteral(
                              "format('会员编号%s属于%s店，%s店不能登记', NEW.sNo, reg, me)")) +
                          QStringLiteral("end if; "
                                         "if reg is null and shop then reg := me; end if; "
                                         "insert into %1.tCst_Customer(%2, sRegShopNo) values(%3, reg); "
                                         "return NEW; "
                                         "end if; "
                                         "if shop and cur.sRegShopNo is distinct from me then ")
                              .arg(priv, written.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))) +
                          refuse.arg(QStringLiteral("format('会员%s已由%s店登记，只有该店能改', NEW.sNo, "
                                                        "coalesce(cur.sRegShopNo, '中心'))")) +
                          QStringLiteral("end if; "
                                         "update %1.tCst_Customer d set %2 where %3; "
                                         "return NEW; ")
                              .arg(priv, assignments(without(written, t.key)), key)));
}

// The owner's list of every refused row: the refusals kept, and the rows
// that waited for a card which then arrived from another shop (they never
// move it).
void addRefusalView(QStringList& s)
{
    s << QStringLiteral("create view public.vCentre_Refusal as "
                        "select r.sShopNo, r.sTable, r.sRowKey, r.sReason, r.dtFirst, r.dtLast, r.nTimes, r.sRow "
                        "from public.tCentre_Refusal r "
                        "union all "
                        "select j.sShopNo, 'tCst_CardExchange', j.sExchID, "
                        "format('会员卡%s由%s店发行，本店这笔等这张卡的卡交易不计入', j.sCardNo, coalesce(c.sShopNo, '中心')), "
                        "j.dtYmd, j.dtYmd, 1, row_to_json(j)::text "
                        "from public.tCst_CardExchange j join %1.tCst_Card c on c.sCardNo = j.sCardNo "
                        "where j.nCardMoved = 0 and c.sShopNo is distinct from j.sShopNo")
             .arg(QLatin1String(kPrivateSchema));
    s << QStringLiteral("revoke all on public.vCentre_Refusal from public");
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
    addOwnerTables(s);
    addRefusals(s, shops);
    addNumberOwners(s);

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
    addRefusalView(s);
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
