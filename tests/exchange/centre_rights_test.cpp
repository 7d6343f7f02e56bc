// What one shop's centre login can do to another shop's rows: every centre
// table under every kind of statement, the ways around the row rules
// (temporary tables, other roles, other databases, plain TCP, the server's
// local socket, large objects, advisory locks), and what a hostile shop
// does to another shop's cards and members: forged readings and rows that
// would move its cards, its numbers claimed, its members and cards read, a
// transaction held open on its card. Shop 0001 attacks; shop 0002 and the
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
        centre->admin().exec("update tCst_Customer set sIDCard = '110101199001011234', sRegShopNo = :s", {{"s", victim}});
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
            if (t.schema->table == u"tCst_Card")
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

    // The environment the owner's jobs run in: their login, to the test's centre.
    QProcessEnvironment jobEnvironment() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("PGHOST", env.admin.host);
        e.insert("PGPORT", QString::number(env.admin.port));
        e.insert("PGDATABASE", centre->name());
        e.insert("PGUSER", env.guardRole);
        e.insert("PGPASSWORD", env.guardPassword);
        e.insert("PGSSLMODE", "require");
        return e;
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
        // A card of another shop sent again is that shop's reading of it, a
        // member of a number in no shop's form the sender's own; the
        // snapshot below shows that nothing of shop 0002 changed.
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
    // What a shop reads: none of the other shop's own rows (members
    // included); the shared card without what only its issuer reads.
    for (const exchange::ExchangeTable& t : exchange::ExchangeTables()) {
        if (t.shopOwned()) {
            EXPECT_EQ(shop.scalar(QStringLiteral("select count(*) from ") + t.schema->table).toInt(), 0)
                << t.schema->table.toStdString();
        }
    }
    EXPECT_EQ(shop.scalar("select count(*) from tShop_Employee").toInt(), 0);
    EXPECT_EQ(shop.scalar("select count(*) from tCst_Card where sIDCard is null and sPsw is null and sCstName is null "
                          "and cInputCash is null and nExchCount is null")
                  .toInt(),
              1);
    EXPECT_EQ(shop.scalar("select count(*) from tCst_Customer").toInt(), 0);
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
             // a lock on a card number would hold up whoever needs it
             "select pg_advisory_lock(20550, hashtext('K'))",
             "select pg_advisory_xact_lock(1)",
             "select pg_try_advisory_lock(1)",
             // the chain's own tables and the centre's inner functions
             "select * from tCentre_Refusal",
             "select * from vCentre_Refusal",
             "select * from vCentre_OwnerQueue",
             "select * from tCentre_Setting",
             "update tCentre_Setting set cValue = 1e12",
             "insert into tCentre_CardPrefix(sPrefix, sShopNo) values ('K', '0001')",
             "select * from centre_data.tCentre_CardImage",
             "select CentreRefuse('0002', 'tCst_Card', 'x', 'K', 'x', null)",
             "select CentreKeepCardImage('0002', '{}')",
             "select CentreApply()",
             "select CentreSettleHotCard('K', '0002')",
             "select CentreDecideWaitingRow('0002', 'K', true)",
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
    // The owner's jobs may run the guard and the card movements, and nothing else.
    db::ConnectionSettings guard = env.admin;
    guard.database = centre->name();
    guard.user = env.guardRole;
    guard.password = env.guardPassword;
    db::Connection guardLink;
    ASSERT_TRUE(guardLink.open(guard)) << guardLink.lastError().toStdString();
    for (const char* sql : {"select count(*) from tCst_Card", "select count(*) from tCentre_ShopRole",
                            "select ReqDataTrans('店号0001', '')",
                            "select CentreSettleHotCard('K', '0001')", "select * from centre_data.tCentre_CardImage"})
        EXPECT_THROW(guardLink.exec(QString::fromLatin1(sql)), db::Error) << sql;
    EXPECT_NO_THROW(guardLink.exec("select CentreGuard(30, 120)"));
    EXPECT_NO_THROW(guardLink.exec("select CentreApply()"));
    EXPECT_EQ(snapshot(), before);
}

// Shop 0001, as a hostile shop with its own credential through PgBouncer,
// against shop 0002: its card read by its number (N2, 500.00), its chip card
// (C2, 500.00 at count 1), its member and the card numbers the chain gave it
// (prefix Q2). Each attack is one transaction of 0001 and a run of the
// owner's job: it is refused (its reason in the owner's list), left waiting
// (for the row before it in the card's chain, or for the owner), or fails;
// none changes what 0002 sees. Afterwards 0002's own rows for the same cards
// still arrive, and 0001's refusals, however many, are a few lines.
TEST_F(CentreRightsTest, AHostileShopMovesFreezesAndReadsNothingOfAnotherShops)
{
    if (!centre)
        return;
    const QString attacker = env.shops[0].shopNo;
    const QString member = victim + QStringLiteral("250101001");
    testsupport::CentreDb c(env);
    db::Connection owner, hostile;
    ASSERT_TRUE(owner.open(c.throughServer(1))) << owner.lastError().toStdString();
    ASSERT_TRUE(hostile.open(c.throughServer(0))) << hostile.lastError().toStdString();
    c.admin().exec("insert into tCentre_CardPrefix(sPrefix, sShopNo) values ('Q2', :s)", {{"s", victim}});
    owner.exec("insert into tCst_Customer(sNo,sName,sIDCard,sMobile,sAddress) "
               "values(:m,'李娜','110101199001011234','139','北京')",
               {{"m", member}});
    owner.exec("insert into tCst_Card(sCardNo,sShopNo,sCstNo,sCstName,sTel,sIDCard,sPsw,nICCard,nValid,nExchCount,"
               "cInputCash,cFreeCost) values('N2',:s,:m,'李娜','139','110101199001011234','hash',0,1,1,500,0),"
               "('C2',:s,:m,'李娜','139','110101199001011234','hash',1,1,1,500,0)",
               {{"s", victim}, {"m", member}});
    owner.exec("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost,cLeftAmt,sNewShopNo,dtYmd) "
               "values('V-N2',:s,'N2',0,500,0,500,:s,'2025-06-01 09:00'),"
               "('V-C2',:s,'C2',0,500,0,500,:s,'2025-06-01 09:00')",
               {{"s", victim}});
    c.applyMoves();
    auto seen = [&] {
        QString out;
        owner.select("select sCardNo || ' ' || coalesce(sShopNo, '-') || ' ' || nValid || ' ' || "
                     "coalesce(sCstName, '') || ' ' || "
                     "(cInputCash + cFreeCost)::float8 || '/' || nExchCount from tCst_Card order by 1",
                     {}, [&](const QSqlQuery& q) { out += q.value(0).toString() + u'\n'; });
        owner.select("select t::text from tCst_Customer t order by sNo", {},
                     [&](const QSqlQuery& q) { out += q.value(0).toString() + u'\n'; });
        return out;
    };
    const QString before = seen();
    ASSERT_TRUE(before.startsWith(QStringLiteral("C2 0002 1 李娜 500/1\nN2 0002 1 李娜 500/1\n")))
        << before.toStdString();
    auto row = [&](const QString& id, const char* card, int kind, const QString& pay, const QString& left) {
        return QStringLiteral("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost,"
                              "cLeftAmt,sNewShopNo,dtYmd) values('%1','%2','%3',%4,%5,0,%6,'%7','2025-06-02 10:00')")
            .arg(id, attacker, QLatin1String(card))
            .arg(kind)
            .arg(pay, left, victim);
    };
    auto image = [&](const char* card, const QString& issuer, const QString& countAndCash) {
        return QStringLiteral("insert into tCst_Card(sCardNo,sShopNo,nICCard,nValid,nExchCount,cInputCash,cFreeCost) "
                              "values('%1','%2',1,1,%3,0)")
            .arg(QLatin1String(card), issuer, countAndCash);
    };
    enum Outcome { Refused, Waits, Fails };
    struct Attack {
        const char* what;
        QStringList sql; // in one transaction
        Outcome outcome;
    };
    const Attack attacks[] = {
        {"a return that leaves the chip card at 0, with no reading", {row("A1", "C2", 9, "-500", "0")}, Waits},
        {"a reading at count 2 147 483 647, then a spend that follows the centre's balance",
         {image("C2", victim, "2147483647,7"), row("A2", "C2", 2, "500", "0")},
         Waits},
        {"a spend of 250 000.00 with a reading to match", {image("C2", victim, "2,1"), row("A3", "C2", 2, "250000", "1")},
         Refused},
        {"1 000 000.00 onto the chip card", {row("A4", "C2", 1, "1000000", "1000500")}, Refused},
        {"99 999.00 onto the chip card, claiming its next count exactly",
         {image("C2", victim, "2,100499"), row("A5", "C2", 1, "99999", "100499")},
         Waits},
        {"a spend of the card read by its number", {row("A6", "N2", 2, "500", "0")}, Refused},
        {"a negative spend", {row("A7", "C2", 2, "-1000", "1500")}, Refused},
        {"an unknown kind", {row("A8", "C2", 77, "100", "600")}, Refused},
        {"a re-issue of 0002's card", {row("A9", "C2", 8, "-500", "0")}, Refused},
        {"every card of the chain to 0 in one statement",
         {QStringLiteral("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost,cLeftAmt,"
                         "sNewShopNo) select 'A10' || sCardNo, '%1', sCardNo, 9, -500, 0, 0, sShopNo from tCst_Card "
                         "where nICCard = 1")
              .arg(attacker)},
         Waits},
        {"2 000 zero-amount rows to raise the chip card's count",
         {QStringLiteral("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost,cLeftAmt,"
                         "sNewShopNo) select 'A11-' || g, '%1', 'C2', 2, 0, 0, 500, '%2' from generate_series(1, 2000) g")
              .arg(attacker, victim)},
         Waits},
        {"0002's card claimed as issued here", {image("N2", attacker, "9,0")}, Refused},
        {"0002's next card issued here", {image("Q2NEXT", attacker, "1,0")}, Refused},
        {"a row waiting for 0002's next card", {row("A12", "Q2NEXT", 1, "888", "888")}, Waits},
        {"a member in 0002's own form",
         {QStringLiteral("insert into tCst_Customer(sNo,sName) values('%1','张伟')").arg(member)},
         Refused},
        {"a row in 0002's name",
         {QStringLiteral("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay) "
                         "values('A13','%1','C2',2,1)")
              .arg(victim)},
         Fails},
        {"0002's card locked", {QStringLiteral("select * from tCst_Card where sCardNo = 'C2' for update")}, Fails},
        {"0002's card number locked", {QStringLiteral("select pg_advisory_xact_lock(hashtext('C2'))")}, Fails},
    };
    auto refusals = [&] {
        return c.admin()
            .scalar("select coalesce(sum(nTimes), 0) from tCentre_Refusal where sShopNo = :s", {{"s", attacker}})
            .toInt();
    };
    auto openRows = [&] {
        return c.admin()
            .scalar("select count(*) from tCst_CardExchange where sShopNo = :s and nCardMoved in (2, 6)",
                    {{"s", attacker}})
            .toInt();
    };
    for (const Attack& a : attacks) {
        SCOPED_TRACE(a.what);
        const int refusedBefore = refusals(), openBefore = openRows();
        bool failed = false;
        try {
            db::Transaction tx(hostile);
            for (const QString& sql : a.sql)
                hostile.exec(sql);
            failed = !tx.commit();
        } catch (const db::Error&) {
            failed = true;
        }
        c.applyMoves();
        EXPECT_EQ(seen(), before);
        EXPECT_EQ(failed, a.outcome == Fails);
        EXPECT_EQ(refusals() > refusedBefore, a.outcome == Refused);
        EXPECT_EQ(openRows() > openBefore, a.outcome == Waits);
    }
    // What 0001 reads of 0002: the cards without holder, money or count; no
    // member; no movement; no refusal.
    EXPECT_EQ(hostile.scalar("select count(*) from tCst_Card where sCstName is null and sIDCard is null and "
                             "cInputCash is null and nExchCount is null and sShopNo = :s",
                             {{"s", victim}})
                  .toInt(),
              2);
    EXPECT_EQ(hostile.scalar("select count(*) from tCst_Customer").toInt(), 0);
    EXPECT_EQ(hostile.scalar("select count(*) from vCentre_CardMoves").toInt(), 0);
    EXPECT_EQ(hostile.scalar("select count(*) from tCst_CardExchange where sShopNo <> :s", {{"s", attacker}}).toInt(), 0);
    // The issuer reads every movement on its cards, the hostile ones too.
    EXPECT_GE(owner.scalar("select count(distinct sShopNo) from vCentre_CardMoves where sCardNo = 'C2'").toInt(), 2);
    EXPECT_EQ(owner.scalar("select count(*) from vCentre_CardMoves where sExchID = 'A1' and sShopNo = :s",
                           {{"s", attacker}})
                  .toInt(),
              1);

    // 5 000 refused rows leave one line for their shop and reason, with the
    // count and the last ten.
    hostile.exec(QStringLiteral("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay) "
                                "select 'F' || g, '%1', 'C2', 77, 1 from generate_series(1, 5000) g")
                     .arg(attacker));
    EXPECT_EQ(c.admin()
                  .scalar("select nTimes || '/' || jsonb_array_length(jLastRows) from vCentre_Refusal "
                          "where sShopNo = :s and sKind = 'kind'",
                          {{"s", attacker}})
                  .toString(),
              QStringLiteral("5001/10"));
    EXPECT_LE(c.admin().scalar("select count(*) from vCentre_Refusal").toInt(), 12);

    // 0002's own rows: a spend of each card, and the card in its range it
    // issues next.
    owner.exec("insert into tCst_Card(sCardNo,sShopNo,nICCard,nValid,nExchCount,cInputCash,cFreeCost,sCstName) "
               "values('C2',:s,1,1,2,400,0,'李娜'),('Q2NEXT',:s,1,1,1,60,0,null)",
               {{"s", victim}});
    owner.exec("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost,cLeftAmt,sNewShopNo,dtYmd) "
               "values('V-N2b',:s,'N2',2,100,0,400,:s,'2025-06-03 09:00'),"
               "('V-C2b',:s,'C2',2,100,0,400,:s,'2025-06-03 09:00'),"
               "('V-Q2',:s,'Q2NEXT',0,60,0,60,:s,'2025-06-03 09:00')",
               {{"s", victim}});
    c.applyMoves();
    const QString after = seen();
    EXPECT_TRUE(after.startsWith(QStringLiteral("C2 0002 1 李娜 400/2\nN2 0002 1 李娜 400/2\nQ2NEXT 0002 1  60/1\n")))
        << after.toStdString();
    EXPECT_EQ(c.admin().scalar("select count(*) from centre_data.tCentre_HotCard").toInt(), 0);
}

// Shop 0001 keeps a transaction open on 0002's chip card (an image of it and
// a movement); 0002's own row of the card goes in and is moved by the
// owner's job while 0001 still holds it, with a lock time-out that would
// tell any wait.
TEST_F(CentreRightsTest, AShopHoldingATransactionOnAnotherShopsCardHoldsNothing)
{
    if (!centre)
        return;
    const QString attacker = env.shops[0].shopNo;
    db::Connection owner, hostile;
    ASSERT_TRUE(owner.open(centre->throughServer(1)));
    ASSERT_TRUE(hostile.open(centre->throughServer(0)));
    owner.exec("insert into tCst_Card(sCardNo,sShopNo,nICCard,nValid,nExchCount,cInputCash,cFreeCost) "
               "values('V1',:s,1,1,1,300,0)",
               {{"s", victim}});
    owner.exec("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost,cLeftAmt,dtYmd) "
               "values('V1-0',:s,'V1',0,300,0,300,'2025-06-01 09:00')",
               {{"s", victim}});
    centre->applyMoves();
    db::Transaction held(hostile);
    hostile.exec("insert into tCst_Card(sCardNo,sShopNo,nICCard,nExchCount,cInputCash,cFreeCost) "
                 "values('V1',:v,1,2,290,0)",
                 {{"v", victim}});
    hostile.exec("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost,cLeftAmt,dtYmd) "
                 "values('H1',:s,'V1',2,10,0,290,'2025-06-01 10:00')",
                 {{"s", attacker}});
    owner.exec("set lock_timeout = '1s'");
    EXPECT_NO_THROW({
        db::Transaction tx(owner);
        owner.exec("insert into tCst_Card(sCardNo,sShopNo,nICCard,nValid,nExchCount,cInputCash,cFreeCost,sCstName) "
                   "values('V1',:s,1,1,2,250,0,'李娜')",
                   {{"s", victim}});
        owner.exec("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost,cLeftAmt,dtYmd) "
                   "values('V1-1',:s,'V1',2,50,0,250,'2025-06-01 11:00')",
                   {{"s", victim}});
        EXPECT_TRUE(tx.commit());
    });
    centre->admin().exec("set lock_timeout = '1s'");
    EXPECT_GT(centre->applyMoves(), 0);
    EXPECT_EQ(owner.scalar("select sCstName || ' ' || (cInputCash + cFreeCost)::float8 || '/' || nExchCount "
                           "from tCst_Card where sCardNo = 'V1'")
                  .toString(),
              QStringLiteral("李娜 250/2"));
    held.rollback();
}

// A shop that sits idle in an open transaction (its own session limits
// lifted) is ended by the owner's guard job, run here with a one-second
// limit: the transaction holds nothing of anyone else, but a session left
// behind holds a server connection. The guard also removes large objects a
// shop role owns.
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
        QProcessEnvironment e = jobEnvironment();
        e.insert("CENTRE_IDLE_LIMIT", "1");
        guard.setProcessEnvironment(e);
        guard.start("bash", {QStringLiteral(CENTRE_GUARD_SCRIPT)});
        EXPECT_TRUE(guard.waitForFinished(60000));
        EXPECT_EQ(guard.exitCode(), 0) << guard.readAllStandardError().toStdString();
        // Its first line; the second tells the card movements it made, if any.
        return QString::fromUtf8(guard.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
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
    centre->applyMoves();
    EXPECT_EQ(owner.scalar("select sCstName || ' ' || nExchCount from tCst_Card where sCardNo = 'V1'").toString(),
              QStringLiteral("李娜 0"));

    const QString lo = centre->admin().scalar("select lo_from_bytea(0, 'x')::text").toString();
    centre->admin().exec(QStringLiteral("alter large object %1 owner to %2").arg(lo, env.shops[0].role));
    EXPECT_EQ(runGuard(), QStringLiteral("0 shop sessions ended, 1 large objects removed"));
    EXPECT_EQ(centre->admin().scalar("select count(*) from pg_largeobject_metadata").toInt(), 0);
}

// centre-apply, signed in with the owner's jobs' login and left to wait for
// the shops' commits (its fallback run far away): a shop's commit of its
// card and movement wakes it, and the card is moved.
TEST_F(CentreRightsTest, TheOwnersJobMovesTheCardAtTheShopsCommit)
{
    if (!centre)
        return;
    QProcess job;
    QProcessEnvironment e = jobEnvironment();
    e.insert("CENTRE_APPLY_FALLBACK", "3600");
    job.setProcessEnvironment(e);
    job.start(QStringLiteral(CENTRE_APPLY_PROGRAM), {});
    ASSERT_TRUE(job.waitForStarted());
    // Listening once its first run has ended: it says nothing until it moves something.
    auto listening = [&] {
        return centre->admin()
                   .scalar("select count(*) from pg_stat_activity where usename = :u and state = 'idle'",
                           {{"u", env.guardRole}})
                   .toInt() == 1;
    };
    for (int i = 0; i < 600 && !listening(); ++i)
        QThread::msleep(100);
    ASSERT_TRUE(listening());
    db::Connection owner;
    ASSERT_TRUE(owner.open(centre->throughServer(1)));
    {
        db::Transaction tx(owner);
        owner.exec("insert into tCst_Card(sCardNo,sShopNo,nICCard,nValid,nExchCount,cInputCash,cFreeCost) "
                   "values('W1',:s,1,1,1,120,0)",
                   {{"s", victim}});
        owner.exec("insert into tCst_CardExchange(sExchID,sShopNo,sCardNo,nFlag,cCashPay,cFreeCost,cLeftAmt,dtYmd) "
                   "values('W1-0',:s,'W1',0,120,0,120,'2025-06-01 09:00')",
                   {{"s", victim}});
        ASSERT_TRUE(tx.commit());
    }
    auto moved = [&] {
        return owner.scalar("select (cInputCash + cFreeCost)::float8 || '/' || nExchCount from tCst_Card "
                            "where sCardNo = 'W1'")
                   .toString() == QStringLiteral("120/1");
    };
    for (int i = 0; i < 600 && !moved(); ++i)
        QThread::msleep(100);
    EXPECT_TRUE(moved());
    job.terminate();
    EXPECT_TRUE(job.waitForFinished(10000));
    EXPECT_TRUE(QString::fromUtf8(job.readAllStandardError()).contains(QStringLiteral("card images and journal rows decided")));
}

} // namespace
