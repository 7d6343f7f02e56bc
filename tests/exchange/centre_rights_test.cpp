// What one shop's centre login can do to another shop's rows: every centre
// table under every kind of statement, and the ways around the row rules
// (temporary tables, other roles, other databases, plain TCP, cards sent
// backwards). Shop 0001 attacks; the owner checks that nothing of shop 0002
// changed.

#include "exchange/ExchangeTables.h"
#include "exchange/uSystCst_Customer1.h"
#include "tests/exchange/exchange_fixture.h"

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
        // A member sent again by any shop is taken (the archive is shared);
        // the snapshot below shows that its personal columns stayed.
        if (t.name != u"tCst_Customer") {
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
         })
        EXPECT_FALSE(attempt(QString::fromLatin1(sql)).isEmpty()) << sql;
    EXPECT_FALSE(attempt(QStringLiteral("set role %1").arg(env.shops[1].role)).isEmpty());
    EXPECT_FALSE(attempt(QStringLiteral("select ReqDataTrans('店号%1', '')").arg(victim)).isEmpty());
    EXPECT_TRUE(attempt(QStringLiteral("select ReqDataTrans('店号%1', '')").arg(env.shops[0].shopNo)).isEmpty());
    // Each shop role runs under the server's time limits.
    EXPECT_EQ(shop.scalar("show lock_timeout").toString(), QStringLiteral("5s"));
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
    };
    for (const Door& d : doors) {
        db::ConnectionSettings s = centre->direct(0);
        s.database = d.database;
        s.port = d.port;
        s.sslMode = QString::fromLatin1(d.sslMode);
        db::Connection c;
        EXPECT_FALSE(c.open(s)) << d.what;
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(CentreRightsTest, SharedCardsMoveOnlyForwardAndKeepTheirIssuer)
{
    if (!centre)
        return;
    const QString own = env.shops[0].shopNo;
    auto card = [&](const QString& no, const QString& stamp, int count, const char* idCard) {
        return attempt(QStringLiteral("insert into tCst_Card(sCardNo,sShopNo,nExchCount,cInputCash,sIDCard,sPsw) "
                                      "values('%1','%2',%3,%3,'%4','p%3')")
                           .arg(no, stamp)
                           .arg(count)
                           .arg(QLatin1String(idCard)),
                       true);
    };
    auto centreCard = [&](const QString& no) {
        return centre->admin()
            .scalar("select sShopNo||'/'||nExchCount||'/'||coalesce(sIDCard,'-')||'/'||coalesce(sPsw,'-') "
                    "from tCst_Card where sCardNo = :c",
                    {{"c", no}})
            .toString();
    };
    // A new card carries the sending shop's stamp only.
    EXPECT_FALSE(card("N1", victim, 1, "X").isEmpty());
    EXPECT_TRUE(card("N1", own, 1, "ID1").isEmpty());
    EXPECT_TRUE(card("N1", own, 3, "ID3").isEmpty());
    EXPECT_EQ(centreCard("N1"), own + QStringLiteral("/3/ID3/p3"));
    // Never backwards, never sideways.
    EXPECT_FALSE(card("N1", own, 2, "ID2").isEmpty());
    EXPECT_FALSE(card("N1", own, 3, "ID2").isEmpty());
    EXPECT_EQ(centreCard("N1"), own + QStringLiteral("/3/ID3/p3"));
    // The victim's card used here moves forward, but keeps its issuer and
    // its member's personal columns.
    EXPECT_TRUE(card("K", own, 9, "MINE").isEmpty());
    EXPECT_EQ(centreCard("K"), victim + QStringLiteral("/9/110101199001011234/hash"));
    // The shop reads its own card's personal columns.
    EXPECT_EQ(shop.scalar("select sIDCard from tCst_Card where sCardNo = 'N1'").toString(), QStringLiteral("ID3"));
}

} // namespace
