// A shop database keeps the layout it was last brought to: a start on one of
// the program's layout only reads that number, an older one is brought up to
// date and keeps the new number, a newer one is left as it is.

#include "counter/backoffice/uSal_ClothesQuery.h"
#include "counter/tables/uSystCst_CardExchange.h"
#include "counter/tables/uSystCst_TermRefused.h"
#include "counter/tables/uSystGroupRight.h"
#include "schema/ShopSchema.h"
#include "tests/support/ShopDb.h"

#include <QCryptographicHash>
#include <QSqlQuery>

#include <map>

using testsupport::EngineTest;

namespace {

class ShopLayoutTest : public EngineTest {
protected:
    QStringList statementsOf(const std::function<void()>& run)
    {
        QStringList texts;
        db().setStatementHook([&](const QString& sql) {
            texts << sql;
            return QString();
        });
        run();
        db().setStatementHook({});
        return texts;
    }
    bool hasCorporationTable()
    {
        try {
            db().scalar(QStringLiteral("select count(*) from tBas_Corporation"));
            return true;
        } catch (const db::Error&) {
            return false;
        }
    }
};

TEST_P(ShopLayoutTest, UpgradeRunsOnlyOnAnOlderLayout)
{
    EXPECT_EQ(schema::shopLayout(db()), schema::kShopLayout);
    for (const QString& sql : statementsOf([&] { schema::upgradeShopDatabase(db()); }))
        EXPECT_TRUE(sql.startsWith(QStringLiteral("select"), Qt::CaseInsensitive)) << sql.toStdString();

    // Made before databases kept their layout, and lacking a table added since.
    db().exec(QStringLiteral("drop table tSys_Layout"));
    db().exec(QStringLiteral("drop table tBas_Corporation"));
    EXPECT_EQ(schema::shopLayout(db()), 0);
    schema::upgradeShopDatabase(db());
    EXPECT_TRUE(hasCorporationTable());
    EXPECT_EQ(schema::shopLayout(db()), schema::kShopLayout);

    // Brought to a newer layout by a newer program: nothing of it is touched.
    db().exec(QStringLiteral("update tSys_Layout set nLayout = :n"), {{"n", schema::kShopLayout + 1}});
    db().exec(QStringLiteral("drop table tBas_Corporation"));
    schema::upgradeShopDatabase(db());
    EXPECT_FALSE(hasCorporationTable());
    EXPECT_EQ(schema::shopLayout(db()), schema::kShopLayout + 1);
}

// A shop made when the orders' date index held the date alone gets it as it
// is now, carrying the order's number, and the garment query reads the
// numbers of a period's orders off that index alone.
TEST_P(ShopLayoutTest, AnOlderShopGetsTheOrdersDateIndexWithTheirNumbers)
{
    const auto indexed = [&] {
        const QString definition = db::Connection::readText(
            db().scalar(GetParam() == db::Engine::SQLite
                            ? QStringLiteral("select sql from sqlite_master where name = 'ix_tSal_RecMast_2'")
                            : QStringLiteral("select indexdef from pg_indexes where schemaname = current_schema() "
                                             "and indexname = 'ix_tsal_recmast_2'")));
        return definition.mid(definition.lastIndexOf(u'(')).toLower().remove(u' ');
    };
    EXPECT_EQ(indexed(), "(dtymd,sdocno)");
    db().exec(QStringLiteral("drop index ix_tSal_RecMast_2"));
    db().exec(QStringLiteral("create index ix_tSal_RecMast_2 on tSal_RecMast (dtYmd)"));
    db().exec(QStringLiteral("update tSys_Layout set nLayout = 1"));
    schema::upgradeShopDatabase(db());
    EXPECT_EQ(indexed(), "(dtymd,sdocno)");
    EXPECT_EQ(schema::shopLayout(db()), schema::kShopLayout);

    if (GetParam() != db::Engine::SQLite)
        return;
    TClothesSearch year;
    year.start = QDate(2025, 1, 1);
    year.end = QDate(2025, 12, 31);
    const TReportQuery q = ClothesQueryPages(year, db().dialect());
    QStringList plan;
    db().select(QStringLiteral("explain query plan ") + q.bounds, q.params,
                [&](const QSqlQuery& row) { plan << row.value(3).toString(); });
    EXPECT_TRUE(plan.join(u' ').contains(QStringLiteral("COVERING INDEX ix_tSal_RecMast_2")))
        << plan.join(u' ').toStdString();
}

// A shop of the layout before the terminals' refused records were kept gets
// their table at its next start, and an import then keeps them there.
TEST_P(ShopLayoutTest, AnOlderShopGetsTheTableOfRefusedTerminalRecords)
{
    db().exec(QStringLiteral("drop table tCst_TermRefused"));
    db().exec(QStringLiteral("update tSys_Layout set nLayout = 2"));
    schema::upgradeShopDatabase(db());
    EXPECT_EQ(schema::shopLayout(db()), schema::kShopLayout);
    counter::TtCst_CardExchangeRec record;
    record.sCardNo = QStringLiteral("L1");
    record.nFlag = 4;
    record.dtYmd = QDateTime(QDate(2025, 12, 2), QTime(9, 0));
    record.sDocNo = QStringLiteral("7");
    db::Transaction tx(db());
    counter::TtCst_TermRefused kept(db());
    ASSERT_TRUE(kept.Keep(record, counter::TtCst_TermRefused::kSerial, QStringLiteral("该卡已挂失"),
                          QStringLiteral("001"), record.dtYmd));
    ASSERT_TRUE(tx.commit());
    kept.LoadList(false);
    ASSERT_EQ(kept.Count(), 1);
    EXPECT_EQ(kept.Record(0).sReason, QStringLiteral("该卡已挂失"));
}

RUN_ON_BOTH_ENGINES(ShopLayoutTest);

// A database keeps a number, not its tables: a change of the shop's tables
// needs a higher kShopLayout, or databases made before it never get the change.
TEST(ShopLayout, EveryLayoutHasItsOwnNumber)
{
    const db::Dialect lite(db::Engine::SQLite);
    const db::Dialect server(db::Engine::PostgreSQL);
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const tables::TableSchema& t : schema::shopTables()) {
        for (const db::Dialect* d : {&lite, &server})
            for (const QString& sql : t.createStatements(*d))
                h.addData(sql.toUtf8());
        h.addData(t.searchColumns.join(u',').toUtf8());
    }
    h.addData(counter::TtGroupRight::CreateUserRightViewText().toUtf8());
    const std::string digest = h.result().toHex().left(16).toStdString();
    const std::map<int, std::string> layouts = {
        {1, "bd36099ef3a74edc"},
        {2, "1d7d4a3300d677fa"},
        {3, "255565e59fccf0aa"},
    };
    ASSERT_EQ(layouts.count(schema::kShopLayout), 1u);
    EXPECT_EQ(layouts.at(schema::kShopLayout), digest)
        << "the shop's tables changed: raise schema::kShopLayout and list the new layout's digest here";
}

} // namespace
