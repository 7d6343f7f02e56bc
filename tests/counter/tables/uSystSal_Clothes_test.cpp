// Garments with their joins to the order line, service, storage place and
// order header, on both engines.

#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"

using counter::TtSal_Clothes;
using counter::TtSal_ClothesRec;
using testsupport::EngineTest;
using testsupport::ScriptedDialogs;

namespace {

// Builds a garment that has just been taken in. Storage place, hook, hanging and taking data keep
// the record's defaults, so a test sets those it needs. The texts differ from one another, which
// makes a mixed-up column show in a comparison.
TtSal_ClothesRec garment(const QString& doc, const QString& seq)
{
    TtSal_ClothesRec g;
    g.sDocNo = doc;
    g.sSeqNo = seq;
    g.sClothesType = QStringLiteral("T1");
    g.sClothesNo = QStringLiteral("C01");
    g.sClothesName = QStringLiteral("西装上衣");
    g.sColorName = QStringLiteral("黑色");
    g.sFlawName = QStringLiteral("袖口磨损");
    g.sBrandName = QStringLiteral("无");
    g.dtFlowTime = QDateTime(QDate(2024, 3, 5), QTime(9, 30));
    g.sBarcode = QStringLiteral("其它备注");
    return g;
}

class ClothesTest : public EngineTest {
protected:
    // Prepares what the joins need: one storage place, one service and the order headers D1 and
    // D2. Garments and order lines are left to the tests.
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns here like a normal call, so it has
        // to be checked before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(QStringLiteral("insert into tBas_Store(sStkNo,sStkName) values('S1',:n)"), {{"n", "一号架"}});
        db().exec(QStringLiteral("insert into tBas_Service(sServiceNo,sServiceName) values('01',:n)"), {{"n", "干洗"}});
        order(QStringLiteral("D1"));
        order(QStringLiteral("D2"));
    }
    void order(const QString& doc)
    {
        counter::TtSal_RecMastRec h;
        h.sDocNo = doc;
        // The card number contains the document number, CARD-D1 or CARD-D2, so a garment joined to
        // the wrong header would be noticed.
        h.sCardNo = QStringLiteral("CARD-") + doc;
        h.sAddress = QStringLiteral("中山路1号");
        h.sTel = QStringLiteral("13800000000");
        h.sCstName = QStringLiteral("张三");
        ASSERT_TRUE(counter::TtSal_RecMast(db()).InsertRecord(h));
    }
    // Adds the order line that belongs to a garment through the same document and tag number.
    // Service 01 exists in tBas_Service; passing 99 gives a line whose service cannot be found.
    void line(const QString& doc, const QString& seq, const QString& service = QStringLiteral("01"))
    {
        counter::TtSal_RecDetlRec d;
        d.sDocNo = doc;
        d.sSeqNo = seq;
        d.sServiceNo = service;
        d.nClothesQty = 2;
        d.sGradeName = QStringLiteral("精洗");
        d.sSpeedName = QStringLiteral("加快");
        d.nFreeFlag = 1;
        d.cTruePrice = Currency::fromDouble(41.25);
        ASSERT_TRUE(counter::TtSal_RecDetl(db()).InsertRecord(d));
    }
    ScriptedDialogs dialogs;
};

TEST_P(ClothesTest, LoadJoinsLineServiceStoreAndHeader)
{
    TtSal_Clothes t(db());
    TtSal_ClothesRec hung = garment("D1", "D1-001");
    hung.sStkNo = QStringLiteral("S1");
    hung.nHookNo = 12;
    hung.nHangFlag = 1;
    hung.dtHangDate = QDateTime(QDate(2024, 3, 6), QTime(8, 0));
    ASSERT_TRUE(t.InsertRecord(hung));
    ASSERT_TRUE(t.InsertRecord(garment("D1", "D1-002"))); // no storage place, hook -1
    line("D1", "D1-001");
    line("D1", "D1-002");

    // The clause is appended to the joined select, where c stands for the garment table. The
    // explicit order is needed because the test addresses the records by position.
    t.LoadRecords({" where c.sDocNo=:doc order by c.sDocNo,c.sSeqNo", {{"doc", "D1"}}});
    ASSERT_EQ(t.Count(), 2);
    const TtSal_ClothesRec& a = t.Record(0);
    EXPECT_EQ(a.sClothesName, hung.sClothesName);
    EXPECT_EQ(a.sFlawName, hung.sFlawName);
    EXPECT_EQ(a.sBarcode, hung.sBarcode);
    EXPECT_EQ(a.dtHangDate, hung.dtHangDate);
    EXPECT_FALSE(a.dtTakeDate.isValid());
    EXPECT_EQ(a.dtFlowTime, hung.dtFlowTime);
    EXPECT_EQ(a.sStkName, QStringLiteral("一号架"));
    EXPECT_EQ(a.nHookNo, 12);
    EXPECT_EQ(a.sServiceNo, QStringLiteral("01"));
    EXPECT_EQ(a.sServiceName, QStringLiteral("干洗"));
    EXPECT_EQ(a.nFreeFlag, 1);
    EXPECT_EQ(a.cTruePrice, Currency::fromDouble(41.25));
    EXPECT_EQ(a.sGradeName, QStringLiteral("精洗"));
    EXPECT_EQ(a.sSpeedName, QStringLiteral("加快"));
    EXPECT_DOUBLE_EQ(a.nClothesQty, 2);
    EXPECT_EQ(a.sCardNo, QStringLiteral("CARD-D1"));
    EXPECT_EQ(a.sAddress, QStringLiteral("中山路1号"));
    EXPECT_EQ(a.sTel, QStringLiteral("13800000000"));
    EXPECT_EQ(a.sCstName, QStringLiteral("张三"));
    // The three transfer fields are not read from the database; a loaded record starts with no new
    // place, hook -1 and nothing held.
    EXPECT_TRUE(a.sNewStkNo.isEmpty());
    EXPECT_EQ(a.nNewHookNo, -1);
    EXPECT_EQ(a.nHookHeld, 0);

    const TtSal_ClothesRec& b = t.Record(1);
    // A garment without a storage place is still listed, with an empty place name. The place is
    // optional for the list, unlike the line, service and header.
    EXPECT_TRUE(b.sStkNo.isEmpty());
    EXPECT_TRUE(b.sStkName.isEmpty());
    EXPECT_EQ(b.nHookNo, -1);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(ClothesTest, GarmentWithoutLineServiceOrHeaderIsNotListed)
{
    TtSal_Clothes t(db());
    // One complete garment is stored beside three that each lack one partner: no order line, a
    // line with the unknown service 99, and a line under D9, which has no header. Just the
    // complete one may be listed.
    ASSERT_TRUE(t.InsertRecord(garment("D1", "ok")));
    line("D1", "ok");
    ASSERT_TRUE(t.InsertRecord(garment("D1", "no line")));
    ASSERT_TRUE(t.InsertRecord(garment("D1", "no service")));
    line("D1", "no service", QStringLiteral("99"));
    ASSERT_TRUE(t.InsertRecord(garment("D9", "no header")));
    line("D9", "no header");

    t.LoadRecords(" order by c.sSeqNo");
    ASSERT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Record(0).sSeqNo, QStringLiteral("ok"));
}

TEST_P(ClothesTest, GetRecordByTheLinesTagNumber)
{
    TtSal_Clothes t(db());
    TtSal_ClothesRec in = garment("D1", "D1-001");
    in.sStkNo = QStringLiteral("S1");
    in.nHookNo = 3;
    ASSERT_TRUE(t.InsertRecord(in));
    line("D1", "D1-001", QStringLiteral("99")); // service gone: found all the same
    ASSERT_TRUE(t.InsertRecord(garment("D1", "lineless")));

    // The record is filled beforehand with values that differ from the stored ones and from the
    // defaults. This shows which fields GetRecord overwrites, which it resets and which it leaves
    // alone.
    TtSal_ClothesRec r;
    r.sCardNo = QStringLiteral("caller's card");
    r.sGradeName = QStringLiteral("caller's grade");
    r.nClothesQty = 7;
    r.sNewStkNo = QStringLiteral("S2");
    r.nNewHookNo = 5;
    r.nHookHeld = 1;
    // The garment itself exists, but it has no order line, so the search finds nothing and the
    // record must stay as it was.
    EXPECT_FALSE(t.GetRecord(QStringLiteral("lineless"), r)); // the where tests the line's tag number
    EXPECT_EQ(r.sNewStkNo, QStringLiteral("S2"));             // untouched

    ASSERT_TRUE(t.GetRecord(QStringLiteral("D1-001"), r));
    EXPECT_EQ(r.sDocNo, QStringLiteral("D1"));
    EXPECT_EQ(r.sColorName, in.sColorName);
    EXPECT_EQ(r.sStkName, QStringLiteral("一号架"));
    EXPECT_EQ(r.nHookNo, 3);
    EXPECT_EQ(r.sServiceNo, QStringLiteral("99"));
    // The service number comes from the line and is kept, while the name is empty because service
    // 99 has no row. LoadRecords would drop this garment.
    EXPECT_TRUE(r.sServiceName.isEmpty());
    EXPECT_EQ(r.nFreeFlag, 1);
    EXPECT_EQ(r.cTruePrice, Currency::fromDouble(41.25));
    // Transfer fields reset; header, grade, express level and quantity stay the caller's.
    EXPECT_TRUE(r.sNewStkNo.isEmpty());
    EXPECT_EQ(r.nNewHookNo, -1);
    EXPECT_EQ(r.nHookHeld, 0);
    EXPECT_EQ(r.sCardNo, QStringLiteral("caller's card"));
    EXPECT_EQ(r.sGradeName, QStringLiteral("caller's grade"));
    // The line holds an express level, yet the field stays empty: GetRecord does not fill it, and
    // the caller had not set it.
    EXPECT_TRUE(r.sSpeedName.isEmpty());
    EXPECT_DOUBLE_EQ(r.nClothesQty, 7);
    // Reading a single record does not touch the list that LoadRecords fills.
    EXPECT_EQ(t.Count(), 0);
}

TEST_P(ClothesTest, UploadMarkInsertKeepsUpdateClears)
{
    TtSal_Clothes t(db());
    TtSal_ClothesRec g = garment("D1", "D1-001");
    g.nUpLoad = 1;
    ASSERT_TRUE(t.InsertRecord(g));
    line("D1", "D1-001");
    // Reads the mark without a where clause, which works as long as the table holds one garment.
    auto stored = [&] {
        return db::Connection::readInt(db().scalar(QStringLiteral("select nUpLoad from tSal_Clothes")));
    };
    EXPECT_EQ(stored(), 1); // the insert binds the record's mark; payment passes 0

    g.nTakeFlag = 1;
    g.dtTakeDate = QDateTime(QDate(2024, 3, 9), QTime(17, 45));
    // The record still carries nUpLoad 1 from above, so the 0 found afterwards is written by the
    // update itself. The caller supplies the where clause with its own parameters, and these
    // choose the row.
    ASSERT_TRUE(t.UpdateRecord(g, {" where sDocNo=:kDoc and sSeqNo=:kSeq", {{"kDoc", "D1"}, {"kSeq", "D1-001"}}}));
    EXPECT_EQ(stored(), 0);
    t.LoadRecords();
    ASSERT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Record(0).nTakeFlag, 1);
    EXPECT_EQ(t.Record(0).dtTakeDate, g.dtTakeDate);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(ClothesTest, TagNumberReusedOnALaterOrder)
{
    TtSal_Clothes t(db());
    // A garment is unique by document and tag number together. The same tag under D1 and D2 is
    // accepted; RecordExists looks at the tag alone, whatever the order.
    ASSERT_TRUE(t.InsertRecord(garment("D1", "0001234")));
    EXPECT_TRUE(t.InsertRecord(garment("D2", "0001234")));
    EXPECT_TRUE(t.RecordExists(QStringLiteral("0001234")));
    EXPECT_FALSE(t.RecordExists(QStringLiteral("0009999")));
    // The same garment twice in one order is refused.
    EXPECT_FALSE(t.InsertRecord(garment("D2", "0001234")));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("数据信息"));
}

TEST_P(ClothesTest, IndexLookupsFindFirstMatch)
{
    TtSal_Clothes t(db());
    // Nothing has been loaded yet, and the lookup answers -1 instead of failing.
    EXPECT_EQ(t.IndexOfSeqNo(QStringLiteral("X")), -1);
    for (const char* doc : {"D1", "D2"}) {
        ASSERT_TRUE(t.InsertRecord(garment(doc, "X")));
        line(doc, "X");
    }
    ASSERT_TRUE(t.InsertRecord(garment("D2", "Y")));
    line("D2", "Y");
    // The lookups search the loaded list, so the inserts above do not count until this call. The
    // order gives D1/X at 0, D2/X at 1 and D2/Y at 2.
    t.LoadRecords(" order by c.sDocNo,c.sSeqNo");
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(t.IndexOfSeqNo(QStringLiteral("X")), 0);
    // A successful lookup also moves CurrentRecord to the record it found.
    EXPECT_EQ(t.CurrentRecord, &t.Record(0));
    // Tag X alone stops at the D1 garment at 0; adding the document number reaches the second one.
    EXPECT_EQ(t.IndexOfDocSeq(QStringLiteral("D2"), QStringLiteral("X")), 1);
    EXPECT_EQ(t.IndexOfSeqNo(QStringLiteral("Y")), 2);
    EXPECT_EQ(t.IndexOfDocSeq(QStringLiteral("D1"), QStringLiteral("Y")), -1);
    EXPECT_EQ(t.IndexOfSeqNo(QStringLiteral("x")), -1); // exact comparison
}

RUN_ON_BOTH_ENGINES(ClothesTest);

} // namespace
