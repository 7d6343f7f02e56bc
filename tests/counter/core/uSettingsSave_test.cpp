// Saving the settings: one transaction, other POS untouched, counters kept.

#include "counter/core/uSettingsSave.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"

using testsupport::EngineTest;
using testsupport::ScriptedDialogs;

namespace {

class SettingsSaveTest : public EngineTest {
protected:
    // Builds settings with the given number of barcode ranges: 2 gives 100 to 150 and 200 to 250.
    // Both counters start at 1, so a save that wrote them over larger values would show.
    TShopSettings settings(int ranges)
    {
        TShopSettings s;
        s.general.nFreeDays = 15;
        s.print.sTitle = QStringLiteral("标题");
        s.doc.sEXPrefix = QStringLiteral("AB");
        s.doc.nSuffixLong = 6;
        s.doc.nSuffixStart = 1;
        s.doc.nRefundStart = 1;
        s.io.nDisplayMk = 1;
        for (int i = 0; i < ranges; ++i) {
            counter::TtBas_BarcodeSetRec r;
            r.nStartNo = 100 * (i + 1);
            r.nEndNo = 100 * (i + 1) + 50;
            s.ranges.push_back(r);
        }
        return s;
    }
    // Reads the single number a query returns, so it also serves for plain columns and not just
    // for counts.
    int count(const char* sql) { return db::Connection::readInt(db().scalar(QString::fromLatin1(sql))); }
    ScriptedDialogs dialogs;
};

TEST_P(SettingsSaveTest, ReplacesRowsOfThisPosOnlyAndKeepsCounters)
{
    // POS 2 is saved first, so its rows are there to be lost if a save for POS 1 cleared too much.
    ASSERT_TRUE(SaveShopSettings(db(), 2, settings(1)));
    db().exec("update tSys_DocSet set nSuffixStart=57, nRefundStart=9"); // other counters took numbers
    ASSERT_TRUE(SaveShopSettings(db(), 1, settings(2)));
    // The second, identical save must replace the rows of POS 1; rows merely added would raise the
    // counts below.
    ASSERT_TRUE(SaveShopSettings(db(), 1, settings(2)));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(count("select count(*) from tSys_GeneralSet"), 1);
    EXPECT_EQ(count("select count(*) from tSys_DocSet"), 1);
    EXPECT_EQ(count("select nSuffixStart from tSys_DocSet"), 57);
    EXPECT_EQ(count("select nRefundStart from tSys_DocSet"), 9);
    EXPECT_EQ(count("select count(*) from tSys_IOSet where nPosNo=2"), 1);
    EXPECT_EQ(count("select count(*) from tSys_IOSet where nPosNo=1"), 1);
    EXPECT_EQ(count("select count(*) from tBas_BarcodeSet where nPosNo=2"), 1);
    // The ranges are numbered from 1 in their given order, so the second one, starting at 200, has
    // nSeqNo 2.
    EXPECT_EQ(count("select max(nSeqNo) from tBas_BarcodeSet where nPosNo=1"), 2);
    EXPECT_EQ(count("select nStartNo from tBas_BarcodeSet where nPosNo=1 and nSeqNo=2"), 200);
}

TEST_P(SettingsSaveTest, FailingStepRollsEverythingBack)
{
    ASSERT_TRUE(SaveShopSettings(db(), 1, settings(1)));
    // Without its table the barcode step must fail, while the tables of the other settings can
    // still be written.
    db().exec("drop table tBas_BarcodeSet");
    TShopSettings changed = settings(1);
    changed.general.nFreeDays = 99;
    QString step;
    EXPECT_FALSE(SaveShopSettings(db(), 1, changed, &step));
    EXPECT_EQ(step, QStringLiteral("条码保存失败"));
    // One message: the step, then the database's reason.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("保存失败：条码保存失败\n原因：")))
        << dialogs.messages[0].text.toStdString();
    // Still the value of the first save: the 99 must not survive a save that failed elsewhere.
    EXPECT_EQ(count("select nFreeDays from tSys_GeneralSet"), 15);
    EXPECT_FALSE(db().inTransaction());
}

RUN_ON_BOTH_ENGINES(SettingsSaveTest);

} // namespace
