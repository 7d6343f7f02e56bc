// The sending window: which garments wait, the washing place that every move
// needs and that stays fixed while garments are chosen, typed tag and order
// numbers, the save in one transaction with its send lists, and a run with
// real dialogs.

#include "counter/core/uIniKeys.h"
#include "counter/sales/uGarmentFlowView.h"
#include "counter/sales/uSal_Send.h"
#include "platform/printers/Printers.h"
#include "tests/counter/sales/GarmentFlowShop.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace garmentflow;

namespace {

// Each test starts from the same five orders, of which four garments can be sent: A001-1, A001-2,
// A005-1 and A005-2. The row numbers and counts in the tests rest on this set and its order.
class SendWindow : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        // A fatal failure or skip in the base SetUp returns only from that function, so it is
        // checked here before dm is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        addShop(*dm);
        db::Connection& c = dm->adoCnn;
        // A001 mixes garments that wait with garments that do not. A001-3 and A001-4, like A002-1
        // below, each have a different flag set that keeps them off the waiting list; the flag on
        // A001-2 only marks it as a re-wash.
        addOrder(c, {QStringLiteral("A001"),
                     0,
                     {{QStringLiteral("A001-1")},
                      {QStringLiteral("A001-2"), QStringLiteral("大衣"), 0, 0, 0, 1},
                      {QStringLiteral("A001-3"), QStringLiteral("衬衣"), 1},
                      {QStringLiteral("A001-4"), QStringLiteral("衬衣"), 0, 1}}});
        addOrder(c, {QStringLiteral("A002"), 0, {{QStringLiteral("A002-1"), QStringLiteral("衬衣"), 0, 0, 1}}});
        // The garments of A003 and A004 carry no flags; only the order's own state, 1 for closed
        // and -1 for voided, keeps them out.
        addOrder(c, {QStringLiteral("A003"), 1, {{QStringLiteral("A003-1")}}});
        addOrder(c, {QStringLiteral("A004"), -1, {{QStringLiteral("A004-1")}}});
        addOrder(c, {QStringLiteral("A005"), 0, {{QStringLiteral("A005-1")}, {QStringLiteral("A005-2")}}});
        ASSERT_TRUE(pdfDir.isValid());
        // Send lists are printed as PDF files into this folder, so a test can count the copies.
        printers::setPdfFolderForTest(pdfDir.path());
    }
    void TearDown() override
    {
        // The folder is set outside the fixture and would outlast it, while pdfDir deletes its
        // directory when the fixture is destroyed.
        printers::setPdfFolderForTest({});
        LoggedInShopTest::TearDown();
    }
    // Reads one column from top to bottom. Each row must have an item in that column, since item()
    // returns null for an unset cell.
    static QStringList tags(const QTableWidget& grid, int column = 0)
    {
        QStringList out;
        for (int r = 0; r < grid.rowCount(); ++r)
            out << grid.item(r, column)->text();
        return out;
    }
    int pdfCount() const { return int(QDir(pdfDir.path()).entryList({QStringLiteral("*.pdf")}).size()); }

    // Time stands still, so the send date a save writes can be compared for equality with
    // Clock::now().
    testsupport::FixedClock clock{QDateTime(QDate(2026, 5, 10), QTime(9, 30))};
    QTemporaryDir pdfDir;
};

TEST_P(SendWindow, ListsOnlyGarmentsOfOpenOrdersNotYetSentHungOrTaken)
{
    TfrmSal_Send form(nullptr, 2002, QStringLiteral("送洗"));
    form.show();
    EXPECT_EQ(tags(*form.lvWait), QStringList({"A001-1", "A001-2", "A005-1", "A005-2"}));
    EXPECT_EQ(tags(*form.lvWait, 6), QStringList({"否", "返洗", "否", "否"})) << "a re-washed line is marked";
    EXPECT_EQ(tags(*form.lvWait, 5).first(), "20.00");
    // The washing places only, none chosen.
    ASSERT_EQ(form.cbWashShop->count(), 2);
    EXPECT_EQ(form.cbWashShop->currentIndex(), -1);
    EXPECT_EQ(form.cbWashShop->itemData(1).toString(), "W2");
}

TEST_P(SendWindow, EveryMoveNeedsAWashingPlace)
{
    testsupport::ScriptedDialogs dialogs;
    TfrmSal_Send form(nullptr, 2002, QStringLiteral("送洗"));
    form.show();
    EXPECT_FALSE(form.MoveToSend(0));
    form.btnAll->click();
    form.AddByNumber(QStringLiteral("A005"));
    EXPECT_FALSE(form.Save());
    // The first three tries, by row, by button and by number, each ask for the washing place. Save
    // complains about the empty list instead, although no place is chosen either.
    EXPECT_EQ(dialogs.texts(),
              std::vector<QString>({"请选择洗衣处", "请选择洗衣处", "请选择洗衣处", "请选择要送洗的衣物"}));
    EXPECT_EQ(form.lvSend->rowCount(), 0);
    EXPECT_EQ(form.lvWait->rowCount(), 4);
}

TEST_P(SendWindow, TypedTagsAndOrderNumbersMoveGarmentsAndLockThePlace)
{
    testsupport::ScriptedDialogs dialogs;
    TfrmSal_Send form(nullptr, 2002, QStringLiteral("送洗"));
    form.show();
    form.cbWashShop->setCurrentIndex(0);
    // Typed in lower case, the number still finds order A005.
    form.edtNo->setText(QStringLiteral("a005"));
    form.AddByNumber(form.edtNo->text());
    EXPECT_EQ(tags(*form.lvSend), QStringList({"A005-1", "A005-2"})) << "an order number moves its waiting garments";
    EXPECT_TRUE(form.edtNo->text().isEmpty());
    EXPECT_FALSE(form.cbWashShop->isEnabled()) << "one send goes to one place";

    form.edtNo->setText(QStringLiteral("A003"));
    form.AddByNumber(form.edtNo->text());
    EXPECT_EQ(dialogs.texts(), std::vector<QString>({"编号不存在"})) << "a closed order has no waiting garments";
    // A number that is not found stays in the box, whereas a successful one is cleared.
    EXPECT_EQ(form.edtNo->text(), "A003");

    // A full tag moves just that garment, and it is appended after those already chosen.
    form.AddByNumber(QStringLiteral("A001-2"));
    EXPECT_EQ(tags(*form.lvSend), QStringList({"A005-1", "A005-2", "A001-2"}));
    // The list shrinks from three to one here, and the place stays locked while even one garment
    // is left. The third MoveBack empties the list and releases it.
    form.MoveBack(0);
    form.MoveBack(0);
    EXPECT_FALSE(form.cbWashShop->isEnabled());
    form.MoveBack(0);
    EXPECT_TRUE(form.cbWashShop->isEnabled());
    EXPECT_EQ(form.lvWait->rowCount(), 4);
}

TEST_P(SendWindow, SaveMarksTheGarmentsSentAndPrintsTheChosenCopies)
{
    testsupport::ScriptedDialogs dialogs;
    // The setting is written before the window is built, because the window takes its number of
    // copies from it.
    ASSERT_TRUE(inikeys::writeInt(dm->ProgramFolder(), inikeys::SendPrint, 2));
    TfrmSal_Send form(nullptr, 2002, QStringLiteral("送洗"));
    form.show();
    EXPECT_EQ(form.cbPrint->currentIndex(), 2);
    form.cbWashShop->setCurrentIndex(1);
    form.MoveToSend(0); // A001-1
    // Rows shift after each move. With A001-1 gone the waiting rows are A001-2, A005-1 and A005-2,
    // so row 2 is now A005-2.
    form.MoveToSend(2); // A005-2
    ASSERT_TRUE(form.Save()) << dialogs.texts().size();

    db::Connection& c = dm->adoCnn;
    // Place index 1 is W2. Saving also sets nUpLoad to 0 on the garments sent, while the untouched
    // A005-1 keeps its 1.
    const QString sent = QStringLiteral("select count(*) from tSal_Clothes where nSendFlag=1 and sWashShopNo='W2' "
                                        "and nUpLoad=0 and dtSendDate=:d");
    EXPECT_EQ(intOf(c, sent, {{"d", Clock::now()}}), 2);
    EXPECT_EQ(intOf(c, QStringLiteral("select nSendFlag from tSal_Clothes where sSeqNo='A005-1'")), 0);
    EXPECT_EQ(intOf(c, QStringLiteral("select nUpLoad from tSal_Clothes where sSeqNo='A005-1'")), 1);
    EXPECT_EQ(pdfCount(), 2);
    EXPECT_EQ(form.lvSend->rowCount(), 0);
    EXPECT_TRUE(form.cbWashShop->isEnabled());
    EXPECT_EQ(tags(*form.lvWait), QStringList({"A001-2", "A005-1"}));

    // Choosing another number of copies is stored at once, without a save.
    form.cbPrint->setCurrentIndex(0);
    EXPECT_EQ(inikeys::readInt(dm->ProgramFolder(), inikeys::SendPrint), 0);
    // The place chosen earlier survives the save, so this move needs no new choice. Row 0 is now
    // A001-2.
    form.MoveToSend(0);
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(pdfCount(), 2) << "no copies chosen: no send list";
}

TEST_P(SendWindow, AFailingSaveLeavesEveryGarmentAsItWas)
{
    testsupport::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmSal_Send> form;
    testsupport::expectAllOrNothing(dm->adoCnn, {QStringLiteral("tSal_Clothes")}, [&] {
        // Each call builds a new window, so the waiting list is read again from the database. The
        // pointer lives outside the lambda, which keeps the last window alive after the call.
        form = std::make_unique<TfrmSal_Send>(nullptr, 2002, QStringLiteral("送洗"));
        form->show();
        form->cbWashShop->setCurrentIndex(0);
        form->btnAll->click();
        const int chosen = form->lvSend->rowCount();
        const bool saved = form->Save();
        if (!saved && chosen > 0) {
            EXPECT_EQ(form->lvSend->rowCount(), chosen) << "the list to send stays for another try";
        }
        // A save counts as complete only if all four waiting garments were in it; a shorter list
        // that saves well must not pass for success.
        return saved && chosen == 4;
    });
    EXPECT_TRUE(dialogs.shown(QStringLiteral("送洗失败:injected fault")));
}

TEST_P(SendWindow, AGarmentAnotherCounterChangedMeanwhileIsNotWrittenOver)
{
    // In the first two cases only A005-2 changes, so it is named although A005-1 comes first.
    // Voiding the order affects both garments, and the message names the first, A005-1.
    struct Case {
        const char* what;
        const char* meanwhile;
        const char* refused; // the first garment of the list that changed
    } cases[] = {
        {"handed out", "update tSal_Clothes set nTakeFlag=1 where sSeqNo='A005-2'", "A005-2"},
        {"sent by another counter", "update tSal_Clothes set nSendFlag=1, sWashShopNo='W2' where sSeqNo='A005-2'",
         "A005-2"},
        {"its order voided", "update tSal_RecMast set nIsClose=-1 where sDocNo='A005'", "A005-1"},
    };
    for (const Case& c : cases) {
        testsupport::ScriptedDialogs dialogs;
        TfrmSal_Send form(nullptr, 2002, QStringLiteral("送洗"));
        form.show();
        form.cbWashShop->setCurrentIndex(0);
        form.AddByNumber(QStringLiteral("A005"));
        ASSERT_EQ(form.lvSend->rowCount(), 2) << c.what;
        // The change comes after the garments were chosen, so the window still holds the old state
        // when it saves.
        dm->adoCnn.exec(QString::fromUtf8(c.meanwhile));
        // The snapshot is taken after the other counter's change. Comparing with it shows that
        // this change survives and that A005-1, itself still free to send in the first two cases,
        // is not sent alone.
        const QStringList before = testsupport::tableRows(dm->adoCnn, {QStringLiteral("tSal_Clothes")});
        EXPECT_FALSE(form.Save()) << c.what;
        EXPECT_EQ(dialogs.texts(),
                  std::vector<QString>({"送洗失败:衣物状态已改变，请重新查询：" + QString::fromLatin1(c.refused)}))
            << c.what;
        EXPECT_EQ(testsupport::tableRows(dm->adoCnn, {QStringLiteral("tSal_Clothes")}), before) << c.what;
        // The cases share one database, so A005 is put back to waiting and open before the next
        // window loads its list.
        dm->adoCnn.exec(QStringLiteral("update tSal_Clothes set nTakeFlag=0, nSendFlag=0, sWashShopNo='' where "
                                       "sDocNo='A005'"));
        dm->adoCnn.exec(QStringLiteral("update tSal_RecMast set nIsClose=0 where sDocNo='A005'"));
    }
}

TEST_P(SendWindow, RunsWithRealDialogs)
{
    TfrmSal_Send form(nullptr, 2002, QStringLiteral("送洗"));
    BoxAnswerer boxes;
    // execModal blocks until the window closes, so the clicks are queued beforehand and run once
    // its event loop starts.
    QTimer::singleShot(0, &form, [&] {
        form.btnAll->click();
        form.cbWashShop->setCurrentIndex(0);
        // The first click on this button only raised the request for a place; with W1 chosen the
        // same click moves all four garments.
        form.btnAll->click();
        form.btnSave->click();
        form.btnClose->click();
    });
    // Saving leaves the window open. It ends through the close button, so the result is Rejected
    // even though the garments were saved.
    EXPECT_EQ(ui::execModal(form), int(QDialog::Rejected));
    EXPECT_EQ(boxes.texts, QStringList({"请选择洗衣处"}));
    EXPECT_EQ(intOf(dm->adoCnn, QStringLiteral("select count(*) from tSal_Clothes where nSendFlag=1 and "
                                               "sWashShopNo='W1'")),
              4);
}

RUN_ON_BOTH_ENGINES(SendWindow);

} // namespace
