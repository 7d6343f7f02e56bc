// Extras saved with the order lines, and their total for the receipts.

#include "counter/tables/uSystSal_ServicePlus.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"
#include "tests/support/Money.h"

using counter::TtSal_ServicePlus;
using counter::TtSal_ServicePlusRec;
using testsupport::EngineTest;
using testsupport::ScriptedDialogs;

namespace {

// Every row goes to order D1, so tests vary only the line, extra, price and quantity. The name is
// a marker that must not come back: loading takes the name from tBas_ServicePlus.
TtSal_ServicePlusRec extra(const QString& seq, const QString& plusNo, Currency price, int qty)
{
    return {QStringLiteral("D1"), seq, plusNo, QStringLiteral("ignored: joined"), price, qty};
}

class SalServicePlusTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each catalogue price is 1, unlike the prices the tests save, so a price read from the
        // wrong table would show.
        for (const auto& [no, name] : {std::pair{"P1", "熨烫"}, std::pair{"P2", "保值洗"}, std::pair{"P3", "去渍"}})
            db().exec(QStringLiteral("insert into tBas_ServicePlus(sPlusNo,sPlusName,cPrice) values(:a,:b,1)"),
                      {{"a", no}, {"b", QString::fromUtf8(name)}});
    }
    ScriptedDialogs dialogs;
};

TEST_P(SalServicePlusTest, InsertLoadWithCatalogueNameAndTotal)
{
    TtSal_ServicePlus t(db());
    ASSERT_TRUE(t.InsertRecord(extra("D1-001", "P1", 3.5_cy, 2)));
    ASSERT_TRUE(t.InsertRecord(extra("D1-001", "P2", 2_cy, 1))); // insured washing: not in the total
    // Quantity 0 still makes a row to load, but adds nothing: 3.5 x 2 + 0.3333 x 0 = 7.0000.
    ASSERT_TRUE(t.InsertRecord(extra("D1-001", "P3", 0.3333_cy, 0)));
    ASSERT_TRUE(t.InsertRecord(extra("D1-002", "P1", 9_cy, 9))); // another garment

    // The order fixes which extra each Record index means: P1, P2, P3.
    t.LoadRecords({" where sDocNo=:doc and sSeqNo=:seq order by s1.sPlusNo", {{"doc", "D1"}, {"seq", "D1-001"}}});
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(t.Record(0).sPlusName, QStringLiteral("熨烫"));
    EXPECT_EQ(t.Record(0).cPrice, 3.5_cy);
    EXPECT_EQ(t.Record(0).nQty, 2);
    EXPECT_EQ(t.Record(2).cPrice, 0.3333_cy);
    EXPECT_EQ(t.TotalPlusCost().toString(4), QStringLiteral("7.0000"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(SalServicePlusTest, ExtraGoneFromCatalogueHasNoNameAndCounts)
{
    TtSal_ServicePlus t(db());
    ASSERT_TRUE(t.InsertRecord(extra("D1-001", "P2", 2.5_cy, 1)));
    ASSERT_TRUE(t.InsertRecord(extra("D1-001", "P1", 0.1_cy, 3)));
    // P2 was left out of the total above while its name was in the catalogue. Without a name it
    // counts, so the exclusion doesn't rest on the number.
    db().exec(QStringLiteral("delete from tBas_ServicePlus where sPlusNo='P2'"));
    t.LoadRecords(" order by s1.sPlusNo");
    ASSERT_EQ(t.Count(), 2);
    EXPECT_TRUE(t.Record(1).sPlusName.isEmpty());
    EXPECT_EQ(t.TotalPlusCost(), Currency::fromDouble(2.8)); // 0.1 x 3 + 2.5, to the cent
}

TEST_P(SalServicePlusTest, SameExtraTwiceOnOneLineIsRefused)
{
    TtSal_ServicePlus t(db());
    ASSERT_TRUE(t.InsertRecord(extra("D1-001", "P1", 1_cy, 1)));
    // The duplicate comes back as false with one message, not as an exception.
    EXPECT_FALSE(t.InsertRecord(extra("D1-001", "P1", 1_cy, 1)));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("数据信息"));
}

RUN_ON_BOTH_ENGINES(SalServicePlusTest);

} // namespace
