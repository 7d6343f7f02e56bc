// A shop database keeps the layout it was last brought to: a start on one of
// the program's layout only reads that number, an older one is brought up to
// date and keeps the new number, a newer one is left as it is.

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
    };
    ASSERT_EQ(layouts.count(schema::kShopLayout), 1u);
    EXPECT_EQ(layouts.at(schema::kShopLayout), digest)
        << "the shop's tables changed: raise schema::kShopLayout and list the new layout's digest here";
}

} // namespace
