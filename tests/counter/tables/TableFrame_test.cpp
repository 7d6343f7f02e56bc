// The table frame on both engines, through its first member (order lines) and
// the settings and card device tables.

#include "counter/tables/uSystBas_BarcodeSet.h"
#include "counter/tables/uSystCardUse.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "counter/tables/uSystSys_IOSet.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"
#include "tests/counter/tables/TwoCounters.h"
#include "tests/support/Money.h"

#include <functional>
#include <limits>

using counter::TtSal_RecDetl;
using counter::TtSal_RecDetlRec;
using testsupport::EngineTest;
using testsupport::ScriptedDialogs;

namespace {

// Builds one order line with almost every column set to a telling value, so a column that is
// dropped or swapped on the way to the database shows up on reading. Tests vary doc and seq, the
// pair the table refuses to hold twice, and service, which picks the joined service name.
TtSal_RecDetlRec line(const QString& doc, const QString& seq, const QString& service = QStringLiteral("01"))
{
    TtSal_RecDetlRec r;
    r.sDocNo = doc;
    r.sSeqNo = seq;
    r.sClothesNo = QStringLiteral("C01");
    r.sClothesName = QStringLiteral("西装上衣");
    r.nClothesQty = 1.5;
    r.sUnitName = QStringLiteral("件");
    r.sServiceNo = service;
    r.sGradeName = QStringLiteral("普通");
    r.cServicePrice = Currency::fromDouble(25.5);
    r.nPriceType = 1;
    r.nSpeedIndex = 2;
    r.sSpeedName = QStringLiteral("加快");
    r.nHurryHours = 48;
    r.cHurryPrice = Currency::fromDouble(12.75);
    r.nFreeFlag = 1;
    r.fCardRate = 90;
    r.fGradeRate = 85;
    r.fRatioRate = 100;
    r.nCanDiscount = 1;
    r.sPlusService = QStringLiteral("保值洗");
    r.cPlusCost = Currency::fromInt(3);
    r.cTruePrice = Currency::fromDouble(41.25);
    r.cValuePrice = Currency::fromDouble(2.5);
    r.cValue = Currency::fromDouble(500.25);
    r.nUpLoad = 1; // the table writes 0 whatever the record holds
    return r;
}

class TableFrameTest : public EngineTest {
protected:
    // The base set-up comes first because the insert below needs its db(). A skip or fatal failure
    // in the base only leaves that function, so it has to be checked here before the connection is
    // used.
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Service 01 is the only one with a name, so a line with any other service number has
        // nothing to join to.
        db().exec(QStringLiteral("insert into tBas_Service(sServiceNo,sServiceName) values(:a,:b)"),
                  {{"a", "01"}, {"b", "干洗"}});
    }
    // Collects the boxes the table classes show. GoogleTest builds a new fixture for each test, so
    // every test starts with no messages.
    ScriptedDialogs dialogs;
};

// Writes two lines and reads them back through the load's own select, which adds the service name
// from tBas_Service to the order line's columns.
TEST_P(TableFrameTest, InsertThenLoadGivesSameValuesWithJoinAndUploadZero)
{
    TtSal_RecDetl t(db());
    const TtSal_RecDetlRec in = line("AA00001", "AA00001-001");
    ASSERT_TRUE(t.InsertRecord(in));
    ASSERT_TRUE(t.InsertRecord(line("AA00001", "AA00001-002", "99"))); // service not in tBas_Service

    t.LoadRecords({" where d.sDocNo=:doc order by d.sDocNo,d.sSeqNo", {{"doc", "AA00001"}}});
    ASSERT_EQ(t.Count(), 2);
    // A load leaves CurrentRecord on the last record read, here the second of two.
    EXPECT_EQ(t.CurrentRecord, &t.Record(1));
    const TtSal_RecDetlRec& out = t.Record(0);
    EXPECT_EQ(out.sSeqNo, in.sSeqNo);
    EXPECT_EQ(out.sClothesName, in.sClothesName);
    EXPECT_DOUBLE_EQ(out.nClothesQty, 1.5);
    EXPECT_EQ(out.sServiceName, QStringLiteral("干洗"));
    EXPECT_EQ(out.cServicePrice, 25.5_cy);
    EXPECT_EQ(out.nSpeedIndex, 2);
    EXPECT_EQ(out.nHurryHours, 48);
    EXPECT_EQ(out.cHurryPrice, 12.75_cy);
    EXPECT_DOUBLE_EQ(out.fGradeRate, 85);
    EXPECT_EQ(out.sPlusService, in.sPlusService);
    EXPECT_EQ(out.cTruePrice, 41.25_cy);
    EXPECT_EQ(out.cValue, Currency::fromDouble(500.25));
    // The record went in with 1, so 0 here can only come from the insert replacing it.
    EXPECT_EQ(out.nUpLoad, 0);
    // A line whose service is missing still loads, with an empty name; a join that dropped it
    // would already have failed the count of 2.
    EXPECT_TRUE(t.Record(1).sServiceName.isEmpty());
    EXPECT_TRUE(dialogs.messages.empty());
}

// Each load replaces what the one before it left in Records, and an empty result also clears
// CurrentRecord, so a pointer kept from before a load must not be used after it.
TEST_P(TableFrameTest, EmptyResultAndLoadTwice)
{
    TtSal_RecDetl t(db());
    ASSERT_TRUE(t.InsertRecord(line("A", "1")));
    ASSERT_TRUE(t.InsertRecord(line("B", "1")));
    t.LoadRecords({" where d.sDocNo=:doc", {{"doc", "nothing"}}});
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.CurrentRecord, nullptr);
    t.LoadRecords();
    EXPECT_EQ(t.Count(), 2);
    // The count falls from 2 to 1; a load that appended would give 3.
    t.LoadRecords({" where d.sDocNo=:doc", {{"doc", "B"}}});
    ASSERT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Record(0).sDocNo, QStringLiteral("B"));
}

// A failed insert outside a transaction returns false and shows the database's text in one box
// instead of throwing.
TEST_P(TableFrameTest, InsertBreakingKeyShowsDatabaseTextAndWritesNothing)
{
    TtSal_RecDetl t(db());
    ASSERT_TRUE(t.InsertRecord(line("A", "1")));
    TtSal_RecDetlRec dup = line("A", "1");
    // The name differs from the stored one, so an insert that overwrote the row would be caught by
    // the last check.
    dup.sClothesName = QStringLiteral("changed");
    EXPECT_FALSE(t.InsertRecord(dup));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("数据信息"));
    EXPECT_EQ(dialogs.messages[0].buttons, ui::Buttons::Ok);
    EXPECT_EQ(dialogs.messages[0].icon, ui::Icon::None);
    EXPECT_FALSE(dialogs.messages[0].text.isEmpty());
    t.LoadRecords();
    ASSERT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Record(0).sClothesName, QStringLiteral("西装上衣"));
}

// A value its column cannot hold is refused the same on both engines, with
// the column named, before anything is written; inside a transaction the
// transaction can no longer commit.
TEST_P(TableFrameTest, ValueThatDoesNotFitItsColumnIsRefusedBeforeWriting)
{
    // Each case spoils one field of an otherwise good line and names the column that the refusal
    // has to mention.
    const struct {
        const char* name;
        std::function<void(TtSal_RecDetlRec&)> spoil;
        const char* field;
    } cases[] = {
        {"text longer than its column", [](TtSal_RecDetlRec& r) { r.sClothesName = QString(51, QChar(u'衣')); },
         "sClothesName"},
        {"number that is not finite",
         [](TtSal_RecDetlRec& r) { r.nClothesQty = std::numeric_limits<double>::infinity(); }, "nClothesQty"},
    };
    TtSal_RecDetl t(db());
    ASSERT_TRUE(t.InsertRecord(line("A", "1")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Key 2 is still free, so the insert can fail only because of the spoiled value.
        TtSal_RecDetlRec bad = line("A", "2");
        c.spoil(bad);
        dialogs.messages.clear();
        EXPECT_FALSE(t.InsertRecord(bad));
        // Key 1 exists, so the where-text of the update finds a row and a write that slipped
        // through would change its name or quantity.
        TtSal_RecDetlRec changed = line("A", "1");
        c.spoil(changed);
        {
            db::Transaction tx(db());
            // The refused update marks the open transaction as failed: commit then returns false,
            // and failure() carries the text with the column's name.
            EXPECT_FALSE(t.UpdateRecord(changed, {" where sDocNo=:d", {{"d", "A"}}}));
            EXPECT_FALSE(tx.commit());
            EXPECT_TRUE(tx.failure().contains(QString::fromLatin1(c.field))) << tx.failure().toStdString();
        }
        // Only the write outside a transaction shows a box; inside one the
        // cause is the transaction's, for the save's own message.
        ASSERT_EQ(dialogs.messages.size(), 1u);
        for (const auto& m : dialogs.messages)
            EXPECT_TRUE(m.text.contains(QStringLiteral("“%1”").arg(QString::fromLatin1(c.field))))
                << m.text.toStdString();
        // One row with its old name shows that the insert added nothing and the update left the
        // name alone.
        t.LoadRecords();
        ASSERT_EQ(t.Count(), 1);
        EXPECT_EQ(t.Record(0).sClothesName, QStringLiteral("西装上衣"));
    }
    // The limit counts characters, not bytes: 50 of these take 150 bytes in UTF-8 and still fit,
    // while 51 were refused above.
    TtSal_RecDetlRec fits = line("A", "3");
    fits.sClothesName = QString(50, QChar(u'衣'));
    EXPECT_TRUE(t.InsertRecord(fits));
}

TEST_P(TableFrameTest, UpdateWritesEveryColumnAndUploadZero)
{
    TtSal_RecDetl t(db());
    ASSERT_TRUE(t.InsertRecord(line("A", "1")));
    // Set to 1 directly, because InsertRecord writes 0 and the final check could not otherwise
    // tell whether the update resets it.
    db().exec(QStringLiteral("update tSal_RecDetl set nUpLoad=1"));
    TtSal_RecDetlRec r = line("A", "1");
    r.cTruePrice = Currency::fromDouble(99.5);
    r.nFreeFlag = 2;
    // The where values are called kDoc and kSeq because the update already uses the column names
    // as parameters for the values it sets.
    EXPECT_TRUE(t.UpdateRecord(r, {" where sDocNo=:kDoc and sSeqNo=:kSeq", {{"kDoc", "A"}, {"kSeq", "1"}}}));
    // A where-text that matches nothing changes nothing and is no failure.
    EXPECT_TRUE(t.UpdateRecord(line("Z", "9"), {" where sDocNo=:kDoc", {{"kDoc", "none"}}}));
    t.LoadRecords();
    ASSERT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Record(0).cTruePrice, 99.5_cy);
    EXPECT_EQ(t.Record(0).nFreeFlag, 2);
    EXPECT_EQ(t.Record(0).nUpLoad, 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

// With sDocNo in both places one name would stand for the new value and for the row sought, so
// UpdateRecord refuses the call and shows one box. AddToColumns does accept such a name.
TEST_P(TableFrameTest, WhereValueReusingColumnParameterIsRefused)
{
    TtSal_RecDetl t(db());
    ASSERT_TRUE(t.InsertRecord(line("A", "1")));
    EXPECT_FALSE(t.UpdateRecord(line("A", "1"), {" where sDocNo=:sDocNo", {{"sDocNo", "A"}}}));
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_P(TableFrameTest, DeleteWithEmptyWhereEmptiesTable)
{
    counter::TtBas_BarcodeSet ranges(db());
    for (int pos : {1, 2}) {
        counter::TtBas_BarcodeSetRec r;
        r.nPosNo = pos;
        r.nSeqNo = 1;
        r.nStartNo = 10;
        r.nEndNo = 20;
        ASSERT_TRUE(ranges.InsertRecord(r));
    }
    EXPECT_TRUE(ranges.DeleteRecords({" where nPosNo=:pos", {{"pos", 1}}}));
    ranges.LoadRecords();
    ASSERT_EQ(ranges.Count(), 1);
    EXPECT_EQ(ranges.Record(0).nPosNo, 2);
    EXPECT_EQ(ranges.Record(0).nUsed, 0);
    // Called without a where-text, DeleteRecords removes every row, so a caller that means only
    // some rows must pass one.
    EXPECT_TRUE(ranges.DeleteRecords());
    ranges.LoadRecords();
    EXPECT_EQ(ranges.Count(), 0);
}

// The same record goes in twice and gets two different numbers, neither taken from the 77 it
// holds; the database assigns nID.
TEST_P(TableFrameTest, AutoNumberIsNeverSentOnInsert)
{
    counter::TtCardUse cards(db());
    counter::TtCardUseRec r;
    r.nID = 77;
    r.nType = 1;
    r.sShopNo = QStringLiteral("0001");
    ASSERT_TRUE(cards.InsertRecord(r));
    ASSERT_TRUE(cards.InsertRecord(r));
    cards.LoadRecords({" where sShopNo=:shop order by nID", {{"shop", "0001"}}});
    ASSERT_EQ(cards.Count(), 2);
    EXPECT_NE(cards.Record(0).nID, cards.Record(1).nID);
    EXPECT_NE(cards.Record(0).nID, 77);
}

// Unlike a failed write, which returns false and shows a box, a failed load throws db::Error and
// shows nothing, so the caller has to handle it.
TEST_P(TableFrameTest, FailedLoadReachesCaller)
{
    TtSal_RecDetl t(db());
    EXPECT_THROW(t.LoadRecords(" where nosuchcolumn=1"), db::Error);
    EXPECT_TRUE(dialogs.messages.empty());
}

RUN_ON_BOTH_ENGINES(TableFrameTest);

} // namespace

namespace {

// Every frame operation of one table, for the operations that only some
// table classes offer.
class ProbeIOSet : public tables::TableFrame<counter::TtSys_IOSetRec> {
public:
    using TableFrame::GetRecord;
    using TableFrame::InsertRecord;
    using TableFrame::NextNumber;
    using TableFrame::RecordExists;
    using TableFrame::TableFrame;
    // Searches the records already loaded, not the database, and returns the position of the first
    // match or -1.
    int IndexOfPos(int pos)
    {
        return IndexOf([&](const counter::TtSys_IOSetRec& r) { return r.nPosNo == pos; });
    }

protected:
    // Borrows the definition of the real table class, so the probe works on the same columns and
    // key.
    const tables::TableDef<counter::TtSys_IOSetRec>& Def() const override { return counter::TtSys_IOSet::Definition(); }
};

class FrameLookupTest : public EngineTest {};

TEST_P(FrameLookupTest, ExistsGetIndexAndNextNumber)
{
    ProbeIOSet t(db());
    EXPECT_EQ(t.NextNumber(QStringLiteral("nPosNo")), 1);
    EXPECT_EQ(t.IndexOfPos(1), -1);
    EXPECT_FALSE(t.RecordExists(3));
    counter::TtSys_IOSetRec r;
    // A mark that shows whether a failed GetRecord writes into the caller's record.
    r.nDisplayCom = 4;
    EXPECT_FALSE(t.GetRecord(3, r));
    EXPECT_EQ(r.nDisplayCom, 4); // left as the caller passed it

    // The gap between 3 and 7 separates the highest number plus one from the row count plus one.
    for (int pos : {3, 7}) {
        counter::TtSys_IOSetRec row;
        row.nPosNo = pos;
        row.nDisplayCom = pos * 10;
        ASSERT_TRUE(t.InsertRecord(row));
    }
    EXPECT_TRUE(t.RecordExists(7));
    ASSERT_TRUE(t.GetRecord(7, r));
    EXPECT_EQ(r.nDisplayCom, 70);
    EXPECT_EQ(t.Count(), 0); // GetRecord leaves Records alone
    // The highest position is 7, so the next is 8, not 3 as a count of rows would give.
    EXPECT_EQ(t.NextNumber(QStringLiteral("nPosNo")), 8);
    // The where-text limits which rows are looked at: below 5 only position 3 is left, which gives
    // 4.
    EXPECT_EQ(t.NextNumber(QStringLiteral("nPosNo"), {" where nPosNo<:p", {{"p", 5}}}), 4);

    // Sorted by 30 and 70, position 7 is the second record, index 1.
    t.LoadRecords(" order by nDisplayCom");
    EXPECT_EQ(t.IndexOfPos(7), 1);
    EXPECT_EQ(t.CurrentRecord, &t.Record(1));
    EXPECT_EQ(t.IndexOfPos(9), -1);
}

TEST_P(FrameLookupTest, IndexOfDuplicateKeyReturnsFirst)
{
    ProbeIOSet io(db());
    counter::TtSys_IOSetRec a, b;
    a.nPosNo = 1;
    b.nPosNo = 2;
    ASSERT_TRUE(io.InsertRecord(a));
    ASSERT_TRUE(io.InsertRecord(b));
    io.LoadRecords(" order by nPosNo");
    // The copy is added in memory only, making the positions 1, 2, 1; the search must stop at
    // index 0 and not go on to 2.
    io.Records.push_back(std::make_unique<counter::TtSys_IOSetRec>(a)); // a second record with key 1
    EXPECT_EQ(io.IndexOfPos(1), 0);
}

RUN_ON_BOTH_ENGINES(FrameLookupTest);

} // namespace

namespace {

// The locked read and the relative update, on the card table.
class ProbeCard : public tables::TableFrame<counter::TtCst_CardRec> {
public:
    using TableFrame::AddToColumns;
    using TableFrame::GetRecord;
    using TableFrame::LockFirst;
    using TableFrame::LockRecord;
    using TableFrame::TableFrame;
    using TableFrame::UpdateRecord;

protected:
    const tables::TableDef<counter::TtCst_CardRec>& Def() const override { return counter::TtCst_Card::Definition(); }
};

class FrameLockTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The balances 10 and 5 are the starting figures for the sums in the tests below.
        db().exec(QStringLiteral("insert into tCst_Card(sCardNo,cInputCash,cFreeCost,nExchCount,nValid) "
                                 "values('C1',10,0,0,1),('C2',5,0,0,1)"));
    }
    ScriptedDialogs dialogs;
};

// Guards against a lost update: if both counters read 10 before either wrote, both would return 11
// and one payment would vanish.
TEST_P(FrameLockTest, SecondCounterWaitsForTheLockedRowAndComputesFromTheFirstOnesWrite)
{
    // Each counter reads the row under its lock and writes balance + 1: the
    // second one must wait for the first to commit and start from its 11.
    const auto addOne = [](db::Connection& c) {
        // Works on the connection it is handed, so each counter has its own. LockRecord throws
        // outside a transaction, so takeAtOnce has to call this within one.
        ProbeCard cards(c);
        counter::TtCst_CardRec r;
        if (!cards.LockRecord(QStringLiteral("C1"), r))
            return QString();
        r.cInputCash += Currency::fromInt(1);
        r.nExchCount += 1;
        cards.UpdateRecord(r, {QStringLiteral(" where sCardNo=:k"), {{"k", r.sCardNo}}});
        return r.cInputCash.toString(0);
    };
    const auto taken = testsupport::takeAtOnce(shop(), db(), addOne);
    EXPECT_EQ(taken.first, "11");
    EXPECT_EQ(taken.second, "12");
    // Counts 0, 1, 2 when both writes took effect one after the other; a lost one would leave 1.
    EXPECT_EQ(db::Connection::readInt(db().scalar("select nExchCount from tCst_Card where sCardNo='C1'")), 2);
}

TEST_P(FrameLockTest, LockedReadsNeedATransactionAndFindRowsByKeyOrWhere)
{
    ProbeCard cards(db());
    counter::TtCst_CardRec r;
    EXPECT_THROW(cards.LockRecord(QStringLiteral("C1"), r), db::Error) << "a lock outside a transaction";
    db::Transaction tx(db());
    r.sCstName = QStringLiteral("untouched");
    // A missing key is an ordinary false: the record keeps its mark, and the transaction can still
    // commit at the end.
    EXPECT_FALSE(cards.LockRecord(QStringLiteral("C9"), r));
    EXPECT_EQ(r.sCstName, "untouched");
    // Only C2 with 5 is below 8; C1 holds 10.
    ASSERT_TRUE(cards.LockFirst({QStringLiteral(" where cInputCash<:v order by sCardNo"), {{"v", 8}}}, r));
    EXPECT_EQ(r.sCardNo, "C2");
    EXPECT_TRUE(tx.commit());
}

TEST_P(FrameLockTest, RelativeUpdateAddsToEveryNamedColumnOfTheSelectedRows)
{
    ProbeCard cards(db());
    // The keys are column names and the values are what is added to each column, not what it is
    // set to.
    const db::Params amounts{{"cInputCash", tables::boundCurrency(*Currency::parse(QStringLiteral("0.35")))},
                             {"nExchCount", 1}};
    // The result is the number of rows changed: 1 for C2 and 0 for the unknown C9, which is no
    // failure.
    EXPECT_EQ(cards.AddToColumns(amounts, {QStringLiteral(" where sCardNo=:k"), {{"k", "C2"}}}), 1);
    EXPECT_EQ(cards.AddToColumns(amounts, {QStringLiteral(" where sCardNo=:k"), {{"k", "C9"}}}), 0);
    EXPECT_EQ(cards.AddToColumns(amounts, {QStringLiteral(" where sCardNo=:cInputCash"), {{"cInputCash", "C2"}}}), 1)
        << "a where value named like an amount column is a parameter of its own";
    counter::TtCst_CardRec r;
    ASSERT_TRUE(cards.GetRecord(QStringLiteral("C2"), r));
    // Two of the three calls reached C2: 5 + 0.35 + 0.35 = 5.70, and the count went from 0 to 2.
    EXPECT_EQ(r.cInputCash.toString(2), "5.70");
    EXPECT_EQ(r.nExchCount, 2);
    ASSERT_TRUE(cards.GetRecord(QStringLiteral("C1"), r));
    EXPECT_EQ(r.cInputCash, 10) << "a row the where leaves out is not touched";
    // A failure gives -1, so callers can tell it from 0, where no row matched.
    EXPECT_EQ(cards.AddToColumns({{"nNoSuchColumn", 1}}, {}), -1);
    EXPECT_EQ(dialogs.texts().size(), 1u) << "a failed update shows the database's text";
}

RUN_ON_BOTH_ENGINES(FrameLockTest);

} // namespace
