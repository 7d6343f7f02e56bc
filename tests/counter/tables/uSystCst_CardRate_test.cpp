// The card tables: card rates (a stored 0 reads as full price everywhere),
// card types and their numbering, the blacklist, re-issues and the empty
// top-up kinds.

#include "counter/tables/uSystCst_CardHanged.h"
#include "counter/tables/uSystCst_CardRate.h"
#include "counter/tables/uSystCst_CardType.h"
#include "counter/tables/uSystCst_ClearCard.h"
#include "counter/tables/uSystCst_CstValueProc.h"
#include "counter/tables/uSystCst_InputType.h"
#include "counter/tables/uSystCst_IssueCard.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"
#include "tests/support/Money.h"

using namespace counter;
using testsupport::EngineTest;

namespace {

// Checks the tables around member cards against a shop database with three services and two card
// types, set up anew for each test on both engines. Rates are written with rate() and read back
// one at a time by GetRate or as a list by LoadRates, and both must turn a stored 0 or a missing
// row into 100. The other tests insert records and check numbering, look-ups and what a miss
// returns.
class CardTablesTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so without
        // this check the inserts below would run on a database that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (auto [no, name] : {std::pair{"01", "干洗"}, {"02", "水洗"}, {"03", "熨烫"}})
            db().exec(QStringLiteral("insert into tBas_Service(sServiceNo,sServiceName) values(:a,:b)"),
                      {{"a", no}, {"b", name}});
        db().exec(QStringLiteral("insert into tCst_CardType(nTypeNo,sTypeName,nDateType) values(1,:n,1)"),
                  {{"n", "金卡"}});
        // The date rule column is left out here, while type 1 has 1; the rate test expects rule 0
        // for type 2.
        db().exec(QStringLiteral("insert into tCst_CardType(nTypeNo,sTypeName) values(2,:n)"), {{"n", "银卡"}});
    }
    // Returns void because ASSERT_TRUE needs it. A failure here ends only this helper, and the
    // calling test goes on.
    void rate(int type, const char* service, double r)
    {
        TtCst_CardRate t(db());
        TtCst_CardRateRec rec;
        rec.nCardType = type;
        rec.sServiceNo = QString::fromLatin1(service);
        rec.fRate = r;
        ASSERT_TRUE(t.InsertRecord(rec));
    }
    testsupport::ScriptedDialogs dialogs;
};

TEST_P(CardTablesTest, AStoredZeroRateIsFullPriceWhereverItIsRead)
{
    rate(1, "01", 85);
    rate(1, "02", 0);
    rate(2, "01", 0);

    TtCst_CardRate t(db());
    struct Case {
        int type;
        const char* service;
        double rate;
        int dateRule;
    };
    // Type 1 has date rule 1, yet service 03 expects 0: the rule comes only with a stored rate
    // row, even one whose rate is 0. Type 7 does not exist and still gets full price.
    for (const Case& c : {Case{1, "01", 85, 1}, Case{1, "02", 100, 1}, Case{1, "03", 100, 0}, Case{2, "01", 100, 0},
                          Case{7, "01", 100, 0}}) {
        SCOPED_TRACE(std::to_string(c.type) + c.service);
        // Starts at a value no case expects, which shows that GetRate sets the rule even when it
        // finds no row.
        int rule = -5;
        EXPECT_DOUBLE_EQ(t.GetRate(c.type, QString::fromLatin1(c.service), rule), c.rate);
        EXPECT_EQ(rule, c.dateRule);
    }

    // Without the discount filter the list has one entry per service, not per stored rate: service
    // 03 has no row for type 1 and still appears, with rate 100 and the card type asked for.
    t.LoadRates(1, false);
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(t.Record(0).sServiceName, QStringLiteral("干洗"));
    EXPECT_DOUBLE_EQ(t.Record(0).fRate, 85);
    EXPECT_EQ(t.Record(0).sTypeName, QStringLiteral("金卡"));
    EXPECT_DOUBLE_EQ(t.Record(1).fRate, 100);
    EXPECT_DOUBLE_EQ(t.Record(2).fRate, 100);
    EXPECT_EQ(t.Record(2).nCardType, 1);

    // Type 0 does not limit the list to one type. Of the three stored rates 85, 0 and 0, just the
    // 85 is left.
    t.LoadRates(0, true); // discounted rates only: a stored 0 is no discount
    ASSERT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Record(0).nCardType, 1);
    EXPECT_EQ(t.Record(0).sServiceNo, QStringLiteral("01"));
}

TEST_P(CardTablesTest, RatesOfATypeWithoutRowsAndTheRateFormsWrites)
{
    TtCst_CardRate t(db());
    t.LoadRates(2, false);
    ASSERT_EQ(t.Count(), 3);
    for (int i = 0; i < t.Count(); ++i) {
        EXPECT_DOUBLE_EQ(t.Record(i).fRate, 100);
        // The type name comes with a stored rate row, so it stays empty here although type 2 has a
        // name in its own table. The type number is filled in regardless.
        EXPECT_TRUE(t.Record(i).sTypeName.isEmpty());
        EXPECT_EQ(t.Record(i).nCardType, 2);
    }

    rate(2, "03", 90);
    EXPECT_TRUE(t.RecordExists(2, QStringLiteral("03")));
    EXPECT_FALSE(t.RecordExists(2, QStringLiteral("01")));
    // The braces fill the fields by position, and the two empty ones are not needed for the
    // update. The where part brings its own bound values, separate from those of the record.
    TtCst_CardRateRec r{2, {}, QStringLiteral("03"), {}, 70};
    ASSERT_TRUE(t.UpdateRecord(r, {" where nCardType=:t and sServiceNo=:s", {{"t", 2}, {"s", "03"}}}));
    int rule = 0;
    EXPECT_DOUBLE_EQ(t.GetRate(2, QStringLiteral("03"), rule), 70);
}

TEST_P(CardTablesTest, CardTypesAndTheirNumbers)
{
    TtCst_CardType t(db());
    // Types 1 and 2 are stored, so 3 is next; an empty table starts again at 1.
    EXPECT_EQ(t.NextIndexNo(), 3);
    db().exec(QStringLiteral("delete from tCst_CardType"));
    EXPECT_EQ(t.NextIndexNo(), 1);

    TtCst_CardTypeRec r;
    r.nTypeNo = 1;
    r.sTypeName = QStringLiteral("钻石卡");
    r.nUnit = 3;
    r.nDayLong = 12;
    r.cCost = Currency::fromInt(10);
    r.nType = 2;
    ASSERT_TRUE(t.InsertRecord(r));
    // The record's nType of 2 must not end up in nDateType, which was never set.
    EXPECT_EQ(db::Connection::readInt(db().scalar(QStringLiteral("select nDateType from tCst_CardType"))), 0);
    EXPECT_EQ(t.GetTypeName(1), QStringLiteral("钻石卡"));
    EXPECT_EQ(t.GetTypeName(9), QString());

    TtCst_CardTypeRec back;
    ASSERT_TRUE(t.GetRecord(1, back));
    EXPECT_EQ(back.nType, 2);
    EXPECT_EQ(back.nDayLong, 12);
    // IndexOfTypeNo gives a position in the loaded list, so the list is loaded first; -1 means the
    // type is not in it.
    t.LoadRecords();
    EXPECT_EQ(t.IndexOfTypeNo(1), 0);
    EXPECT_EQ(t.IndexOfTypeNo(2), -1);
}

TEST_P(CardTablesTest, BlacklistReissueClearingAndRedemptionLogs)
{
    TtCst_CardHanged hanged(db());
    // A card that is not listed gives -1. The kind 1 expected further down is the last value of
    // the inserted record.
    EXPECT_EQ(hanged.GetHangType(QStringLiteral("A1")), -1);
    ASSERT_TRUE(
        hanged.InsertRecord({QStringLiteral("A1"), QStringLiteral("0001"), QDateTime::currentDateTime(), {}, 0, 1}));
    EXPECT_TRUE(hanged.RecordExists(QStringLiteral("A1")));
    EXPECT_EQ(hanged.GetHangType(QStringLiteral("A1")), 1);
    ASSERT_TRUE(hanged.DeleteRecords({" where sCardNo=:c", {{"c", "A1"}}}));
    EXPECT_EQ(hanged.GetHangType(QStringLiteral("A1")), -1);

    TtCst_IssueCard issues(db());
    EXPECT_EQ(issues.NextIndexNo(), 1);
    TtCst_IssueCardRec ir{QStringLiteral("OLD1"),       QStringLiteral("NEW1"), 2, 15_cy,
                          QDateTime::currentDateTime(), QStringLiteral("001"),  1, 1};
    ASSERT_TRUE(issues.InsertRecord(ir));
    EXPECT_EQ(issues.NextIndexNo(), 2);
    EXPECT_TRUE(issues.RecordExists(QStringLiteral("OLD1")));
    // Only the replaced number counts as re-issued; the new one is found through FindRecord.
    EXPECT_FALSE(issues.RecordExists(QStringLiteral("NEW1")));
    // A new row is not yet sent.
    EXPECT_EQ(db::Connection::readInt(db().scalar(QStringLiteral("select nUpLoad from tCst_IssueCard"))), 0);
    TtCst_IssueCardRec found;
    ASSERT_TRUE(issues.FindRecord({" where sCardNo2=:c", {{"c", "NEW1"}}}, found));
    EXPECT_EQ(found.sCardNo1, QStringLiteral("OLD1"));
    EXPECT_EQ(found.cCashPay, 15_cy);
    EXPECT_FALSE(issues.FindRecord({" where sCardNo2=:c", {{"c", "NONE"}}}, found));
    // A miss leaves the record as the last hit filled it, so callers must go by the return value.
    EXPECT_EQ(found.sCardNo1, QStringLiteral("OLD1"));

    TtCst_ClearCard clears(db());
    EXPECT_EQ(clears.NextIndexNo(), 1);
    ASSERT_TRUE(clears.InsertRecord(
        {QStringLiteral("A1"), QDateTime::currentDateTime(), QStringLiteral("001"), 1, 12.5_cy, 3_cy, 1, 0}));
    EXPECT_EQ(clears.NextIndexNo(), 2);

    TtCst_CstValueProc proc(db());
    TtCst_CstValueProcRec pr;
    pr.sCardNo = QStringLiteral("A1");
    pr.nCID = 77; // numbered by the database
    ASSERT_TRUE(proc.InsertRecord(pr));
    ASSERT_TRUE(proc.InsertRecord(pr));
    // The same record goes in twice with nCID 77. Two distinct numbers show that the 77 is not
    // what gets stored.
    EXPECT_EQ(
        db::Connection::readInt(db().scalar(QStringLiteral("select count(distinct nCID) from tCst_CstValueProc"))), 2);

    TtCst_InputType kinds(db());
    kinds.ClearRecords();
    EXPECT_EQ(kinds.Count(), 0);
}

} // namespace

RUN_ON_BOTH_ENGINES(CardTablesTest);
