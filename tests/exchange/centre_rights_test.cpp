// What one shop's centre login can do to another shop's rows: every centre
// table under every kind of statement, the ways around the row rules
// (temporary tables, other roles, other databases, plain TCP, the server's
// local socket, large objects, advisory locks), and what a hostile shop
// does to another shop's cards and members: forged images, a whole table
// sent again, ID numbers read by a card of its own, journal rows that would
// move or hold its cards, its numbers claimed, a transaction held open. Shop 0001
// attacks, straight to PostgreSQL and through PgBouncer; shop 0002 and the
// owner check that nothing of shop 0002 changed.

#include "exchange/CentreRules.h"
#include "exchange/ExchangeTables.h"
#include "exchange/uSystCst_Customer1.h"
#include "tests/exchange/exchange_fixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>

using testsupport::CentreDb;

namespace {

// A literal for a column of the given type; texts are the shop number for
// sShopNo and "K" otherwise, so every key names the same row.
QString literal(const tables::Column& c, const QString& shopNo)
{
    switch (c.type) {
    case tables::ColType::Text:
        return c.name.compare(QLatin1String("sShopNo"), Qt::CaseInsensitive) == 0 ? u'\'' + shopNo + u'\''
                                                                                  : QStringLiteral("'K'");
    case tables::ColType::DateTime: return QStringLiteral("timestamp '2024-05-01 10:00'");
    case tables::ColType::Blob: return QStringLiteral("null");
    default: return QStringLiteral("7");
    }
}

QString insertText(const tables::TableSchema& t, const QString& table, const QString& shopNo)
{
    QStringList cols, values;
    for (const tables::Column& c : t.columns) {
        if (!c.isTableColumn() || c.type == tables::ColType::AutoNumber)
            continue;
        cols << c.name;
        values << literal(c, shopNo);
    }
    return QStringLiteral("insert into %1(%2) values(%3)").arg(table, cols.join(u','), values.join(u','));
}

class CentreRightsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireCentreEnv(env);
        if (IsSkipped() || HasFatalFailure())
            return;
        centre = std::make_unique<CentreDb>(env);
        victim = env.shops[1].shopNo;
        // One row of the victim shop in every exchanged table.
        for (const exchange::ExchangeTable& t : exchange::ExchangeTables())
            centre->admin().exec(insertText(*t.schema, t.schema->table, victim));
        centre->admin().exec(
            "insert into tShop_Employee(sShopNo,sEmployeeID,sEmployeeName,nRoleID,sPsw) values(:s,'E1','员工',1,'h')",
            {{"s", victim}});
        centre->admin().exec(
            "update centre_data.tCst_Card set sIDCard = '110101199001011234', sPsw = 'hash', sCstNo = 'K'");
        centre->admin().exec("update centre_data.tCst_Customer set sIDCard = '110101199001011234'");
        ASSERT_TRUE(shop.open(centre->direct(0))) << shop.lastError().toStdString();
        before = snapshot();
    }

    // Every table's rows as the owner reads them, in one text.
    QString snapshot()
    {
        QString out;
        for (const QString& t : allTables())
            centre->admin().select(QStringLiteral("select t::text from %1 t order by 1").arg(t), {},
                                   [&](const QSqlQuery& q) { out += t + u':' + q.value(0).toString() + u'\n'; });
        return out;
    }

    struct CentreTable {
        QString name;
        QString column; // one of its columns
        const tables::TableSchema* schema = nullptr;
    };
    static std::vector<CentreTable> centreTables()
    {
        std::vector<CentreTable> out;
        for (const exchange::ExchangeTable& t : exchange::ExchangeTables()) {
            out.push_back({t.schema->table, t.schema->columns.front().name, t.schema});
            if (t.upload && !t.shopOwned())
                out.push_back({QStringLiteral("centre_data.") + t.schema->table, out.back().column, t.schema});
        }
        out.push_back({QStringLiteral("tShop_Employee"), QStringLiteral("sEmployeeID")});
        out.push_back({QStringLiteral("tGroupRight1"), QStringLiteral("fGroupID")});
        out.push_back({QStringLiteral("tUnHanged"), QStringLiteral("nID")});
        out.push_back({QStringLiteral("tCentre_ShopRole"), QStringLiteral("sShopNo")});
        return out;
    }
    static QStringList allTables()
    {
        QStringList out;
        for (const CentreTable& t : centreTables())
            out << t.name;
        return out;
    }

    // The statement as shop 0001, in a transaction of its own (kept when
    // keep); the text of its error, empty when the server took it.
    QString attempt(const QString& sql, bool keep = false)
    {
        try {
            db::Transaction tx(shop);
            shop.exec(sql);
            if (!keep)
                tx.rollback();
            else if (!tx.commit())
                return QStringLiteral("not committed");
            return {};
        } catch (const db::Error& e) {
            return e.text().isEmpty() ? QStringLiteral("?") : e.text();
        }
    }

    // The attacked shop straight to PostgreSQL, the attacking one on the path.
    static void openShops(CentreDb& c, bool throughServer, db::Connection& owner, db::Connection& hostile)
    {
        ASSERT_TRUE(owner.open(c.direct(1))) << owner.lastError().toStdString();
        ASSERT_TRUE(hostile.open(throughServer ? c.throughServer(0) : c.direct(0)))
            << hostile.lastError().toStdString();
    }

    // The body on a centre of its own, once with the attacking shop straight
    // to PostgreSQL and once through PgBouncer.
    template <class Body>
    void onBothPaths(Body body)
    {
        for (bool throughServer : {false, true}) {
            SCOPED_TRACE(throughServer ? "through PgBouncer" : "straight to PostgreSQL");
            testsupport::CentreDb c(env);
            db::Connection owner, hostile;
            openShops(c, throughServer, owner, hostile);
            if (HasFatalFailure())
                return;
            body(c, owner, hostile, throughServer);
        }
    }

    // Why the centre refused the shop's row, as its owner's list says.
    static QString refusal(CentreDb& c, const QString& shopNo, const char* rowKey)
    {
        return c.admin()
            .scalar("select sReason from vCentre_Refusal where sShopNo = :s and sRowKey = :k",
                    {{"s", shopNo}, {"k", QString::fromLatin1(rowKey)}})
            .toString();
    }

    testsupport::CentreEnv env;
    std::unique_ptr<CentreDb> centre;
    db::Connection shop;
    QString victim, before;
};

TEST_F(CentreRightsTest, NoStatementReachesAnotherShopsRows)
{
    if (!centre)
        return;
    for (const CentreTable& t : centreTables()) {
        SCOPED_TRACE(t.name.toStdString());
        const QString ins = t.schema ? insertText(*t.schema, t.name, victim)
                                     : QStringLiteral("insert into %1 select * from %1").arg(t.name);
        // A card or member of another shop sent again is taken without
        // effect; the snapshot below shows that nothing of it changed.
        if (t.name != u"tCst_Customer" && t.name != u"tCst_Card") {
            EXPECT_FALSE(attempt(ins).isEmpty()) << ins.toStdString();
        }
        for (const QString& sql :
             {QStringLiteral("update %1 set %2 = %2").arg(t.name, t.column),
              QStringLiteral("delete from %1").arg(t.name), QStringLiteral("truncate %1").arg(t.name),
              QStringLiteral("lock table %1 in access exclusive mode").arg(t.name),
              QStringLiteral("lock table %1 in share mode").arg(t.name),
              QStringLiteral("select * from %1 for update").arg(t.name)})
            EXPECT_FALSE(attempt(sql).isEmpty()) << sql.toStdString();
    }
    EXPECT_TRUE(
        attempt(insertText(exchange::TtCst_Customer::Definition().schema, QStringLiteral("tCst_Customer"), victim),
                true)
            .isEmpty());
    // What a shop reads: none of the other shop's own rows; the shared card
    // and member without their personal columns.
    for (const exchange::ExchangeTable& t : exchange::ExchangeTables()) {
        if (t.shopOwned()) {
            EXPECT_EQ(shop.scalar(QStringLiteral("select count(*) from ") + t.schema->table).toInt(), 0)
                << t.schema->table.toStdString();
        }
    }
    EXPECT_EQ(shop.scalar("select count(*) from tShop_Employee").toInt(), 0);
    EXPECT_EQ(shop.scalar("select count(*) from tCst_Card where sIDCard is null and sPsw is null").toInt(), 1);
    EXPECT_EQ(shop.scalar("select count(*) from tCst_Customer where sIDCard is null").toInt(), 1);
    EXPECT_FALSE(attempt("select count(*) from centre_data.tCst_Card").isEmpty());
    EXPECT_FALSE(attempt("select count(*) from tCentre_ShopRole").isEmpty());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(CentreRightsTest, WaysAroundTheRulesAreClosed)
{
    if (!centre)
        return;
    for (const char* sql : {
             "create temp table tCentre_ShopRole(sRoleName text, sShopNo text)",
             "create table public.tCentre_ShopRole2(sRoleName text)",
             "set role centreadmin",
             "set session authorization shopb",
             "alter role shopb password 'x'",
             "create schema pg_temp_x",
             "select lo_from_bytea(0, 'x')",
             "select lo_creat(-1)",
             // a lock on a card number would hold up that card's arrival
             "select pg_advisory_lock(20550, hashtext('K'))",
             "select pg_advisory_xact_lock(1)",
             "select pg_try_advisory_lock(1)",
             // the chain's own tables and the centre's inner functions
             "select * from tCentre_Refusal",
             "select * from vCentre_Refusal",
             "select * from tCentre_Setting",
             "update tCentre_Setting set cValue = 1e12",
             "insert into tCentre_CardPrefix(sPrefix, sShopNo) values ('K', '0001')",
             "select * from centre_data.tCentre_CardImage",
             "select CentreRefuse('0002', 'tCst_Card', 'K', 'x', null, false)",
             "select CentreKeepImage('K', '0002', 1, 0, 0)",
         })
        EXPECT_FALSE(attempt(QString::fromLatin1(sql)).isEmpty()) << sql;
    EXPECT_FALSE(attempt(QStringLiteral("set role %1").arg(env.shops[1].role)).isEmpty());
    EXPECT_FALSE(attempt(QStringLiteral("select ReqDataTrans('店号%1', '')").arg(victim)).isEmpty());
    EXPECT_TRUE(attempt(QStringLiteral("select ReqDataTrans('店号%1', '')").arg(env.shops[0].shopNo)).isEmpty());
    // Each shop role runs under the server's time limits (the program's own
    // sessions set a shorter idle limit for themselves, put aside here).
    EXPECT_EQ(shop.scalar("show lock_timeout").toString(), QStringLiteral("5s"));
    shop.exec(QStringLiteral("reset idle_in_transaction_session_timeout"));
    EXPECT_EQ(shop.scalar("show idle_in_transaction_session_timeout").toString(), QStringLiteral("30s"));

    struct Door {
        const char* what;
        QString database;
        int port;
        const char* sslMode;
    };
    const Door doors[] = {
        {"another database", QStringLiteral("postgres"), env.admin.port, "require"},
        {"template database", QStringLiteral("template1"), env.admin.port, "require"},
        {"plain TCP to the server", centre->name(), env.admin.port, "disable"},
        {"plain TCP to PgBouncer", centre->name(), env.bouncerPort, "disable"},
        {"the server's local socket", centre->name(), env.admin.port, "disable"},
    };
    for (const Door& d : doors) {
        db::ConnectionSettings s = centre->direct(0);
        s.database = d.database;
        s.port = d.port;
        s.sslMode = QString::fromLatin1(d.sslMode);
        if (QLatin1String(d.what) == QLatin1String("the server's local socket"))
            s.host = QFileInfo(env.rootCert).absolutePath(); // the run's folder holds the socket
        db::Connection c;
        EXPECT_FALSE(c.open(s)) << d.what;
    }
    // The owner's guard may run its job and nothing else.
    db::ConnectionSettings guard = env.admin;
    guard.database = centre->name();
    guard.user = env.guardRole;
    guard.password = env.guardPassword;
    db::Connection guardLink;
    ASSERT_TRUE(guardLink.open(guard)) << guardLink.lastError().toStdString();
    for (const char* sql : {"select count(*) from tCst_Card", "select count(*) from tCentre_ShopRole",
                            "select ReqDataTrans('店号0001', '')",
                            "select CentreJournalVerdict('0001', 'K', 1, 1, 0, 0, '0001')"})
        EXPECT_THROW(guardLink.exec(QString::fromLatin1(sql)), db::Error) << sql;
    EXPECT_NO_THROW(guardLink.exec("select CentreGuard(30, 120)"));
    EXPECT_EQ(snapshot(), before);
}

// Shop 0002's card (500.00, issued and counted by its journal) and member,
// attacked by shop 0001 on both paths: every forged image, the whole card
// table sent again, an own card naming the member, a text past its column
// and a large object are refused or leave what shop 0002 sees as it was.
TEST_F(CentreRightsTest, AnotherShopsCardAndMemberStayAsTheirShopLeftThem)
{
    if (!centre)
        return;
    const QString attacker = env.shops[0].shopNo;
    const QString member = victim + QStringLiteral("250101001");
    onBothPaths([&](testsupport::CentreDb& c, db::Connection& owner, db::Connection& hostile, bool) {
        owner.exec("insert into tCst_Customer(sNo,sName,sIDCard,sMobile) values(:m,'李娜','110101199001011234','139')",
                   {{"m", member}});
        owner.exec("insert into tCst_Card(sCardNo,sShopNo,sCstNo,sCstName,sTel,sIDCard,sPsw,nValid,dtValidity,"
                   "nExchCount,cInputCash,cFreeCost,nICCard) values('V1',:s,:m,'李娜','139','110101199001011234',"
                   "'hash',1,timestamp '2030-12-31 00:00',1,500,0,1)",
                   {{"s", victim}, {"m", member}});
        owner.exec("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost) "
                   "values('V1-0',:s,'V1',0,500,0)",
                   {{"s", victim}});
        // Shop 0001's own member and card, to bind to.
        hostile.exec("insert into tCst_Customer(sNo,sName) values(:m,'张伟')", {{"m", attacker + "250101001"}});
        auto seen = [&] {
            QString out;
            owner.select("select t::text from tCst_Card t where sShopNo = :s order by 1", {{"s", victim}},
                         [&](const QSqlQuery& q) { out += q.value(0).toString() + u'\n'; });
            owner.select("select t::text from tCst_Customer t where sNo = :m", {{"m", member}},
                         [&](const QSqlQuery& q) { out += q.value(0).toString() + u'\n'; });
            return out;
        };
        const QString before = seen();
        ASSERT_TRUE(before.contains(QStringLiteral("500.0000"))) << before.toStdString();
        auto image = [&](const QString& columns, const QString& values) {
            return QStringLiteral("insert into tCst_Card(sCardNo,sShopNo,%1) values('V1','%2',%3)")
                .arg(columns, victim, values);
        };
        struct Attack {
            const char* what;
            QString sql;
        };
        const Attack attacks[] = {
            {"forged balance at the centre's count", image("nExchCount,cInputCash,cFreeCost", "1,-99999,0")},
            {"forged balance ahead of it", image("nExchCount,cInputCash,cFreeCost", "2,999999999999999.9999,0")},
            {"card marked returned", image("nExchCount,cInputCash,cFreeCost,nValid", "3,500,0,-1")},
            {"validity moved", image("nExchCount,cInputCash,cFreeCost,dtValidity", "3,500,0,'2000-01-01'")},
            {"card bound to another member", image("nExchCount,cInputCash,cFreeCost,sCstNo,sCstName,sTel",
                                                   "3,500,0,'" + attacker + "250101001','张伟','138'")},
            {"count jump", image("nExchCount,cInputCash,cFreeCost", "2147483647,0,0")},
            {"every card of the chain at once",
             QStringLiteral("insert into tCst_Card(sCardNo,sShopNo,nExchCount,cInputCash,cFreeCost,cSumCost,nValid) "
                            "select sCardNo,sShopNo,nExchCount+1,0,0,0,0 from tCst_Card")},
            {"member changed", QStringLiteral("insert into tCst_Customer(sNo,sName,sIDCard,sMobile) "
                                              "values('%1','x','forged','000')")
                                   .arg(member)},
            {"text past its column", QStringLiteral("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,"
                                                    "cCashPay) values(repeat('x', 21),'%1','V1',2,1)")
                                         .arg(attacker)},
            {"card holder past its column", QStringLiteral("insert into tCst_Card(sCardNo,sShopNo,sCstName) "
                                                           "values('A1','%1',repeat('长', 51))")
                                                .arg(attacker)},
            {"large object", QStringLiteral("select lo_from_bytea(0, decode(repeat('00', 1000), 'hex'))")},
        };
        for (const Attack& a : attacks) {
            try {
                db::Transaction tx(hostile);
                hostile.exec(a.sql);
                (void)tx.commit();
            } catch (const db::Error&) {
            }
            EXPECT_EQ(seen(), before) << a.what;
        }
        // ID numbers through a card of its own naming every member: none shows.
        EXPECT_NO_THROW(hostile.exec(QStringLiteral("insert into tCst_Card(sCardNo,sShopNo,nExchCount,sCstNo) "
                                                    "select 'X'||sNo,'%1',1,sNo from tCst_Customer")
                                         .arg(attacker)));
        EXPECT_EQ(hostile.scalar("select count(*) from tCst_Customer where sIDCard is not null").toInt(), 0);
        EXPECT_EQ(
            hostile.scalar("select count(*) from tCst_Card where sIDCard is not null or sPsw is not null").toInt(), 0);
        EXPECT_EQ(c.admin().scalar("select count(*) from pg_largeobject_metadata").toInt(), 0);

        // Its own movement on the chip card, sent with its reading of the
        // chip, counts; once counted it cannot be changed.
        hostile.exec("insert into tCst_Card(sCardNo,sShopNo,nICCard,nExchCount,cInputCash,cFreeCost) "
                     "values('V1',:v,1,2,480,0)",
                     {{"v", victim}});
        hostile.exec("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost,cLeftAmt,"
                     "sNewShopNo) values('A-1',:s,'V1',2,20,0,480,:v)",
                     {{"s", attacker}, {"v", victim}});
        EXPECT_EQ(hostile.exec("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost) "
                               "values('A-1',:s,'V1',2,-2000,0)",
                               {{"s", attacker}}),
                  0);
        EXPECT_EQ(owner.scalar("select cInputCash::float8 || '/' || nExchCount from tCst_Card where sCardNo = 'V1'")
                      .toString(),
                  QStringLiteral("480/2"));
        EXPECT_TRUE(refusal(c, attacker, "A-1").contains(QStringLiteral("不能再改")));
    });
}

// Shop 0001's attacks on shop 0002's cards through the card journal and the
// card and member images, as one table: 0002's card read by its number (N2,
// 500.00), its chip card (C2, 300.00), the card numbers the chain gave it
// (prefix Q2) and a number in no shop's range. Straight to PostgreSQL as an
// uploader of the previous version sends (a row that may be taken later
// fails its statement), through PgBouncer as the uploader sends (every
// refusal quiet, its reason kept). Each statement is refused or leaves what
// 0002 sees as it was, and every refusal is in the owner's list; afterwards
// 0002's own rows for the same cards still go in, and a card 0001 sent a row
// for ahead of it starts at what 0002 puts on it.
TEST_F(CentreRightsTest, JournalAttacksOnAnotherShopsCardsAreRefusedAndItsOwnRowsStillGoIn)
{
    if (!centre)
        return;
    const QString attacker = env.shops[0].shopNo;
    auto journalRow = [&](const char* id, const char* card, int kind, const char* pay, const QString& cardShop,
                          const char* left = "null") {
        return QStringLiteral("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost,"
                              "cLeftAmt,sNewShopNo) values('%1','%2','%3',%4,%5,0,%6,'%7')")
            .arg(QLatin1String(id), attacker, QLatin1String(card))
            .arg(kind)
            .arg(QLatin1String(pay), QLatin1String(left), cardShop);
    };
    struct Attack {
        const char* what;
        QStringList sql; // in one transaction
        bool refused;    // else taken without effect on 0002's cards
    };
    const Attack attacks[] = {
        {"1 000 000 onto a card read by its number", {journalRow("A1", "N2", 1, "1000000", victim)}, true},
        {"a spend of all of it", {journalRow("A2", "N2", 2, "500", victim, "0")}, true},
        {"a negative spend", {journalRow("A3", "C2", 2, "-1000", victim, "1300")}, true},
        {"an unknown kind", {journalRow("A4", "C2", 77, "100", victim, "400")}, true},
        {"every card of the chain at once",
         {QStringLiteral("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost,cLeftAmt,"
                         "sNewShopNo) select 'A5' || sCardNo, '%1', sCardNo, 2, cInputCash, cFreeCost, 0, sShopNo "
                         "from tCst_Card")
              .arg(attacker)},
         true},
        {"a row for the card 0002 issues next", {journalRow("A6", "Q2NEXT", 1, "888", victim)}, true},
        {"the same, as the card's issuer", {journalRow("A7", "Q2NEXT", 1, "888", attacker)}, true},
        {"a waiting row past every bound", {journalRow("A8", "NEW1", 1, "999999999999999", attacker)}, true},
        {"a row waiting for a card in no shop's range, as its issuer", {journalRow("A12", "NEW1", 1, "888", attacker)},
         false},
        {"the chip card pushed to the ceiling with a reading to match",
         {QStringLiteral("insert into tCst_Card(sCardNo,sShopNo,nICCard,nExchCount,cInputCash,cFreeCost) "
                         "values('C2','%1',1,2,99999999,0)")
              .arg(victim),
          journalRow("A9", "C2", 1, "99999699", victim, "99999999")},
         true},
        {"zero-amount rows to raise the chip card's count",
         {QStringLiteral("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost,sNewShopNo) "
                         "select 'A10-' || g, '%1', 'C2', 2, 0, 0, '%2' from generate_series(1, 2000) g")
              .arg(attacker, victim)},
         false},
        {"zero-amount rows on the card read by its number",
         {QStringLiteral("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost,sNewShopNo) "
                         "select 'A11-' || g, '%1', 'N2', 2, 0, 0, '%2' from generate_series(1, 20) g")
              .arg(attacker, victim)},
         true},
        {"0002's card claimed as issued here",
         {QStringLiteral("insert into tCst_Card(sCardNo,sShopNo,nExchCount,nValid) values('N2','%1',9,-1)")
              .arg(attacker)},
         true},
        {"0002's next card issued here",
         {QStringLiteral("insert into tCst_Card(sCardNo,sShopNo) values('Q2NEXT','%1')").arg(attacker)},
         true},
        {"a member in 0002's own form",
         {QStringLiteral("insert into tCst_Customer(sNo,sName) values('%1250101009','张伟')").arg(victim)},
         true},
    };
    onBothPaths([&](testsupport::CentreDb& c, db::Connection& owner, db::Connection& hostile, bool throughServer) {
        c.admin().exec("insert into tCentre_CardPrefix(sPrefix, sShopNo) values ('Q2', :s)", {{"s", victim}});
        owner.exec("insert into tCst_Card(sCardNo,sShopNo,nICCard,nValid,nExchCount) "
                   "values('N2',:s,0,1,1),('C2',:s,1,1,1)",
                   {{"s", victim}});
        owner.exec("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost,sNewShopNo) "
                   "values('V-N2',:s,'N2',0,500,0,:s),('V-C2',:s,'C2',0,300,0,:s)",
                   {{"s", victim}});
        auto seen = [&] {
            QString out;
            owner.select("select sCardNo || ' ' || coalesce(sShopNo, '-') || ' ' || nValid || ' ' || "
                         "(cInputCash + cFreeCost)::float8 || '/' || nExchCount from tCst_Card order by 1",
                         {}, [&](const QSqlQuery& q) { out += q.value(0).toString() + u'\n'; });
            out += owner.scalar("select count(*) from tCst_Customer").toString();
            return out;
        };
        auto refusals = [&] {
            return c.admin()
                .scalar("select coalesce(sum(nTimes), 0) from tCentre_Refusal where sShopNo = :s", {{"s", attacker}})
                .toInt();
        };
        const QString before = seen();
        ASSERT_EQ(before, QStringLiteral("C2 0002 1 300/1\nN2 0002 1 500/1\n0")) << before.toStdString();
        for (const Attack& a : attacks) {
            const int refusedBefore = refusals();
            try {
                db::Transaction tx(hostile);
                if (throughServer)
                    hostile.exec(exchange::QuietRefusalsStatement());
                for (const QString& sql : a.sql)
                    hostile.exec(sql);
                (void)tx.commit();
            } catch (const db::Error&) {
            }
            EXPECT_EQ(seen(), before) << a.what;
            if (throughServer) {
                if (a.refused) {
                    EXPECT_GT(refusals(), refusedBefore) << a.what;
                } else {
                    EXPECT_EQ(refusals(), refusedBefore) << a.what;
                }
            }
        }
        // Nothing is kept per card number named: no row waits for 0002's
        // next card, and no reading of a card the centre does not hold.
        EXPECT_EQ(c.admin().scalar("select count(*) from tCst_CardExchange where sCardNo = 'Q2NEXT'").toInt(), 0);
        EXPECT_EQ(c.admin().scalar("select count(*) from centre_data.tCentre_CardImage where sCardNo like 'Q2%'").toInt(),
                  0);
        if (throughServer) {
            const QString why =
                c.admin()
                    .scalar("select string_agg(sRowKey || ': ' || sReason, E'\\n' order by sRowKey) from vCentre_Refusal "
                            "where sShopNo = :s and dtLast is not null and sRowKey in ('A1', 'A2', 'A4', 'A7', 'Q2NEXT', 'N2')",
                            {{"s", attacker}})
                    .toString();
            for (const char* reason : {"A1: 卡交易金额1000000超过每笔的上限100000", "A2: 会员卡N2是0002店发行的非芯片卡",
                                       "A4: 卡交易类型77不是门店记的卡交易类型",
                                       "A7: 会员卡Q2NEXT还不在中心，本店不是它的发卡店(0002)",
                                       "N2: 会员卡N2已由0002店发行", "Q2NEXT: 卡号Q2NEXT在0002店的卡号段内"})
                EXPECT_TRUE(why.contains(QString::fromUtf8(reason))) << reason << "\n" << why.toStdString();
        }

        // 0002's own rows: a spend of each card, its next card, and the card
        // in no range that 0001 sent a waiting row for; they go in while
        // 0001 holds open a transaction with a refused row on 0002's card
        // read by its number.
        db::Transaction held(hostile);
        hostile.exec(journalRow("A13", "N2", 2, "1", victim, "499"));
        owner.exec("insert into tCst_Card(sCardNo,sShopNo,nICCard,nValid,nExchCount) "
                   "values('Q2NEXT',:s,1,1,1),('NEW1',:s,1,1,1)",
                   {{"s", victim}});
        owner.exec("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost,sNewShopNo) "
                   "values('V-N2b',:s,'N2',2,100,0,:s),('V-C2b',:s,'C2',2,50,0,:s),('V-Q2',:s,'Q2NEXT',0,60,0,:s),"
                   "('V-NEW1',:s,'NEW1',0,70,0,:s)",
                   {{"s", victim}});
        held.rollback();
        EXPECT_EQ(seen(), QStringLiteral("C2 0002 1 250/2\nN2 0002 1 400/2\nNEW1 0002 1 70/1\nQ2NEXT 0002 1 60/1\n0"));
        EXPECT_TRUE(refusal(c, attacker, "A12").contains(QStringLiteral("会员卡NEW1由0002店发行")));
    });
}

// A shop that holds another shop's chip card in an open transaction (a
// movement of it, with its reading of the chip) and sits idle (its own
// session limits lifted) is ended by the owner's guard job, run here
// with a one-second limit; the card's shop then writes it at once. The
// guard also removes large objects a shop role owns.
TEST_F(CentreRightsTest, GuardEndsAHeldTransactionAndRemovesShopsLargeObjects)
{
    if (!centre)
        return;
    const QString attacker = env.shops[0].shopNo;
    db::Connection owner;
    ASSERT_TRUE(owner.open(centre->direct(1)));
    owner.exec("insert into tCst_Card(sCardNo,sShopNo,nICCard,nExchCount) values('V1',:s,1,0)", {{"s", victim}});
    auto runGuard = [&] {
        QProcess guard;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("PGHOST", env.admin.host);
        e.insert("PGPORT", QString::number(env.admin.port));
        e.insert("PGDATABASE", centre->name());
        e.insert("PGUSER", env.guardRole);
        e.insert("PGPASSWORD", env.guardPassword);
        e.insert("PGSSLMODE", "require");
        e.insert("CENTRE_IDLE_LIMIT", "1");
        guard.setProcessEnvironment(e);
        guard.start("bash", {QStringLiteral(CENTRE_GUARD_SCRIPT)});
        EXPECT_TRUE(guard.waitForFinished(60000));
        EXPECT_EQ(guard.exitCode(), 0) << guard.readAllStandardError().toStdString();
        return QString::fromUtf8(guard.readAllStandardOutput()).trimmed();
    };
    // The session of a backend: idle in its transaction for over a second, or there at all.
    auto idleInTransaction = [&](int pid) {
        return centre->admin()
                   .scalar("select count(*) from pg_stat_activity where pid = :p and state like 'idle in transaction%' "
                           "and state_change < clock_timestamp() - interval '1 second'",
                           {{"p", pid}})
                   .toInt() == 1;
    };
    auto there = [&](int pid) {
        return centre->admin().scalar("select count(*) from pg_stat_activity where pid = :p", {{"p", pid}}).toInt() ==
               1;
    };
    for (bool throughServer : {false, true}) {
        SCOPED_TRACE(throughServer ? "through PgBouncer" : "straight to PostgreSQL");
        db::Connection hostile;
        ASSERT_TRUE(hostile.open(throughServer ? centre->throughServer(0) : centre->direct(0)));
        hostile.exec("set idle_in_transaction_session_timeout = 0");
        const int pid = hostile.scalar("select pg_backend_pid()").toInt();
        auto held = std::make_unique<db::Transaction>(hostile);
        hostile.exec("insert into tCst_Card(sCardNo,sShopNo,nICCard,nExchCount,cInputCash,cFreeCost) "
                     "values('V1',:v,1,1,1,0)",
                     {{"v", victim}});
        hostile.exec("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost,sNewShopNo) "
                     "values(:id,:s,'V1',1,1,0,:v)",
                     {{"id", throughServer ? "H2" : "H1"}, {"s", attacker}, {"v", victim}});
        for (int i = 0; i < 600 && !idleInTransaction(pid); ++i)
            QThread::msleep(100);
        ASSERT_TRUE(idleInTransaction(pid));
        EXPECT_EQ(runGuard(), QStringLiteral("1 shop sessions ended, 0 large objects removed"));
        for (int i = 0; i < 600 && there(pid); ++i)
            QThread::msleep(100);
        EXPECT_FALSE(there(pid));
        EXPECT_FALSE(held->commit());
        held.reset();
        EXPECT_NO_THROW(owner.exec("insert into tCst_Card(sCardNo,sShopNo,nICCard,nExchCount,sCstName) "
                                   "values('V1',:s,1,0,'李娜')",
                                   {{"s", victim}}));
    }
    EXPECT_EQ(owner.scalar("select nExchCount from tCst_Card where sCardNo = 'V1'").toInt(), 0);

    const QString lo = centre->admin().scalar("select lo_from_bytea(0, 'x')::text").toString();
    centre->admin().exec(QStringLiteral("alter large object %1 owner to %2").arg(lo, env.shops[0].role));
    EXPECT_EQ(runGuard(), QStringLiteral("0 shop sessions ended, 1 large objects removed"));
    EXPECT_EQ(centre->admin().scalar("select count(*) from pg_largeobject_metadata").toInt(), 0);
}

} // namespace
