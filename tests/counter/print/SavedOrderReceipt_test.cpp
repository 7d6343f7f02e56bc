/*
 * Saves one small order through the table classes, then checks it on three paths: read back as
 * receipt inputs, printed to a sink that captures the bytes, and printed to a PDF file. The
 * fixture's rows are built so that one line has a garment and an extra service while the other has
 * neither. The expected texts and amounts in the tests derive from those rows, so changing a value
 * in the setup changes what the tests must expect.
 */
#include "counter/core/uStartup.h"
#include "counter/core/uSysConfig.h"
#include "counter/print/uPrintReceipt.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/tables/uSystBas_ServicePlus.h"
#include "counter/tables/uSystSal_ServicePlus.h"
#include "platform/posprinter/CaptureSink.h"
#include "platform/text/Gbk.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/Money.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// A saved order read back for its receipt and printed in the shop's style.
class SavedOrderReceiptTest : public testsupport::ShopDataModuleTest {
protected:
    void SetUp() override
    {
        ShopDataModuleTest::SetUp();
        // A skip or fatal failure in the base setup returns only from that function, so it is
        // checked here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(QStringLiteral("insert into tBas_Store(sStkNo,sStkName) values('S1',:n)"), {{"n", "一号架"}});
        db().exec(QStringLiteral("insert into tBas_Service(sServiceNo,sServiceName) values('01',:n)"), {{"n", "干洗"}});
        db().exec(QStringLiteral("insert into tBas_ServicePlus(sPlusNo,sPlusName,cPrice) values('P1',:n,3)"),
                  {{"n", "去渍"}});
        counter::TtSal_RecMastRec h;
        h.sDocNo = QStringLiteral("D1");
        h.sCstName = QStringLiteral("张三");
        h.nClothesQty = 2;
        h.nPayFlag = 1;
        // The stored cash is the base for the receipt's cash line: the first test passes 10 more
        // at printing and expects 50.00.
        h.cCash = Currency::fromInt(40);
        h.cTotalAmt = Currency::fromInt(40);
        ASSERT_TRUE(counter::TtSal_RecMast(db()).InsertRecord(h));
        // Inserted in descending tag order, so a loader that merely kept insertion order would
        // fail the check that D1-1 comes first.
        for (const char* seq : {"D1-2", "D1-1"}) {
            counter::TtSal_RecDetlRec d;
            d.sDocNo = h.sDocNo;
            d.sSeqNo = QString::fromLatin1(seq);
            d.sServiceNo = QStringLiteral("01");
            d.sClothesName = QStringLiteral("大衣");
            d.nClothesQty = 1;
            d.cServicePrice = Currency::fromInt(20);
            ASSERT_TRUE(counter::TtSal_RecDetl(db()).InsertRecord(d));
        }
        // Only D1-1 gets a garment row and an extra; D1-2 stays bare to cover the defaults of a
        // line without them.
        counter::TtSal_ClothesRec g;
        g.sDocNo = h.sDocNo;
        g.sSeqNo = QStringLiteral("D1-1");
        g.sClothesName = QStringLiteral("大衣");
        g.sColorName = QStringLiteral("红");
        g.sStkNo = QStringLiteral("S1");
        g.nHookNo = 7;
        ASSERT_TRUE(counter::TtSal_Clothes(db()).InsertRecord(g));
        counter::TtSal_ServicePlusRec x;
        x.sDocNo = h.sDocNo;
        x.sSeqNo = QStringLiteral("D1-1");
        x.sPlusNo = QStringLiteral("P1");
        x.cPrice = Currency::fromInt(3);
        x.nQty = 1;
        ASSERT_TRUE(counter::TtSal_ServicePlus(db()).InsertRecord(x));
    }
};

TEST_P(SavedOrderReceiptTest, LoadsLinesGarmentsAndExtrasInTagOrder)
{
    TReceiptInputs in;
    ASSERT_TRUE(LoadReceiptInputs(db(), QStringLiteral("D1"), in));
    // Fatal on a mismatch, because the checks below index Details, Clothes and Extras by the same
    // line position, 0 for D1-1 and 1 for D1-2.
    ASSERT_EQ(in.Details.size(), 2u);
    EXPECT_EQ(in.Details[0].sSeqNo, QStringLiteral("D1-1"));
    EXPECT_EQ(in.Details[0].sServiceName, QStringLiteral("干洗"));
    EXPECT_EQ(in.Clothes[0].sStkName, QStringLiteral("一号架"));
    EXPECT_EQ(in.Clothes[0].nHookNo, 7);
    EXPECT_EQ(in.Clothes[1].nHookNo, -1); // no garment row
    ASSERT_EQ(in.Extras[0].size(), 1u);
    EXPECT_EQ(in.Extras[0][0].sPlusName, QStringLiteral("去渍"));
    EXPECT_TRUE(in.Extras[1].empty());
    QString error;
    EXPECT_FALSE(LoadReceiptInputs(db(), QStringLiteral("nope"), in, &error));
    EXPECT_EQ(error, QStringLiteral("单据不存在"));

    posprinter::CaptureSink sink;
    dm->nPrintor = 5;
    // An empty string means success. The 10 is added to the stored 40 for the printed cash, and
    // the 2 asks for two copies, each captured as its own job.
    EXPECT_EQ(PrintSavedOrderReceipts(*dm, QStringLiteral("D1"), Currency::fromInt(10), 2), QString());
    ASSERT_EQ(sink.jobs.size(), 2u);
    const QString text = gbk::toUnicode(sink.jobs[0].bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("现金支付:     50.00元"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("       \\附加服务:                     3.00")));
}

// Pickup's reprint: one kept copy showing today's storage fee; the stored
// order keeps its own.
TEST_P(SavedOrderReceiptTest, PickupReprintShowsTodaysStorageFeeOnTheKeptCopy)
{
    posprinter::CaptureSink sink;
    dm->nPrintor = 5;
    EXPECT_EQ(PrintPickupReprint(*dm, QStringLiteral("D1"), 3, 4.5_cy), QString());
    ASSERT_EQ(sink.jobs.size(), 1u);
    const QString text = gbk::toUnicode(sink.jobs[0].bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("保管费4.50元)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("留存联"))) << text.toStdString();
    // The query needs no where clause, as the fixture saves a single order. Its fee was never set,
    // so 0 here shows that the 4.50 went only onto the paper.
    EXPECT_EQ(db::Connection::readCurrency(db().scalar(QStringLiteral("select cKeepCost from tSal_RecMast"))), 0_cy);
    EXPECT_EQ(PrintPickupReprint(*dm, QStringLiteral("nope"), 3, 4.5_cy), QStringLiteral("单据不存在"));
}

TEST_P(SavedOrderReceiptTest, DemoPrintersWriteIntoPrintouts)
{
    SetUpDemoPrinters(shop().folder());
    // The printer name outlives this test, so it is put back before the result is checked.
    const QString savedName = PosPrinterName;
    PosPrinterName = dm->Config->ReadPosPrinter();
    PosPrinterIndex = -1;
    dm->nPrintor = 0;
    const QString error = PrintSavedOrderReceipts(*dm, QStringLiteral("D1"), {}, 1);
    PosPrinterName = savedName;
    EXPECT_EQ(error, QString());
    const QDir out(shop().folder() + QStringLiteral("/printouts"));
    EXPECT_EQ(out.entryList({QStringLiteral("*.pdf")}).size(), 1);
}

RUN_ON_BOTH_ENGINES(SavedOrderReceiptTest);

} // namespace
