// The pickup window: an unpaid order picked up from the main window with real
// dialogs, the order search, fees and payments through the till, lost
// tickets, the reprint through the print seam, and the garment conveyor
// against a recording double and the double controller library.

#include "counter/core/uDatabase.h"
#include "counter/core/uMain.h"
#include "counter/sales/uMoveHook.h"
#include "counter/sales/uSal_Change.h"
#include "counter/sales/uSal_Pay.h"
#include "counter/sales/uSal_PrintSeam.h"
#include "counter/sales/uSal_RecMastSelect.h"
#include "counter/sales/uSal_TakeClothes.h"
#include "counter/core/uFormRegistry.h"
#include "counter/print/uPrintReceipt.h"
#include "platform/printers/Printers.h"
#include "platform/conveyor/RecordingConveyor.h"
#include "tests/support/ModalRobot.h"
#include "tests/counter/sales/PayShop.h"
#include "tests/support/FixedClock.h"
#include "tests/support/PdfText.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/Money.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <utility>

using testsupport::FixedClock;
using testsupport::pressEnter;
using testsupport::Robot;
using testsupport::ScriptedDialogs;
using testsupport::typeInto;

namespace {

// Drives the pickup, till, search and conveyor forms as a clerk would, then checks labels and
// tables. Modal windows are met in two ways: Robot acts on the real ones as they become active,
// while ScriptedDialogs stands in for them with prepared answers and handlers. Printing goes
// through a replaceable function that tests set and TearDown clears. The conveyor tests need no
// orders: they pass garments built in memory and compare the ordered log of device calls.
Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

// A shop with an unpaid order A0001 (one garment, 20 due, on hook 1) and a
// paid order A0002 (two garments on hook 2), both planned for 12 May and hung
// on 10 May.
class PickupWindow : public testsupport::LoggedInShopTest {
protected:
    // Leaves an order still to be paid and one already paid, which between them reach the till for
    // the price and for the storage fee alone.
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Lets the tests past the staff rights; the lost-ticket test switches it off to see the
        // refusal.
        IsSuperUser = true;
        testsupport::fillPayShop(*dm);
        if (HasFatalFailure())
            return;
        db().exec(QStringLiteral("insert into tSal_MoneyBox(nPosNo,cBakAmt,cCash,cTicket,dtYmd,nSts) "
                                 "values(1,0,0,0,:d,1)"),
                  {{"d", QDateTime(QDate(2026, 5, 10), QTime(0, 0))}});
        {
            // Saved first so that it becomes A0001 on hook 1; the paid order then gets A0002 and
            // hook 2.
            TSalPaySave unpaid(*dm);
            testsupport::preparePay(unpaid, testsupport::payOrder(1));
            unpaid.order.header.sCstName = QStringLiteral("王五");
            ASSERT_TRUE(unpaid.SaveUnpaidOrder());
            TSalPaySave paid(*dm);
            testsupport::preparePay(paid, testsupport::payOrder(2));
            // Gives the searches a number that finds A0002 and not A0001.
            paid.typedTel = QStringLiteral("13900000002");
            paid.amounts.cash = money("40");
            ASSERT_TRUE(paid.SaveNewOrder());
        }
        db().exec("insert into tBas_Service(sServiceNo,sServiceName) values('01','水洗')");
        // Fills the hanging date but not nHangFlag. A test that needs garments to count as washed
        // sets that flag itself, or a close asks the longer question.
        db().exec("update tSal_Clothes set dtHangDate=:d", {{"d", QDateTime(QDate(2026, 5, 10), QTime(9, 30))}});
        // With these values A0002 on 15 May costs 15 - 12 - 1 = 2 days for each of two garments, 4
        // days in all, and 4 x 2 = 8. On 10 May, before the planned date, no fee is due.
        dm->nFreeDays = 1;
        dm->cPricePerDay = Currency::fromInt(2);
    }
    // These settings outlive a single test, and a printer function may refer to variables of the
    // test that set it, so they are cleared before the next one.
    void TearDown() override
    {
        forms::Unregister(QStringLiteral("acTakeClothes"));
        SetConveyorRunner({});
        SetOrderPrinter({});
        LoggedInShopTest::TearDown();
    }
    QString one(const QString& sql) { return db::Connection::readText(db().scalar(sql)); }
    // Reads amounts as numbers, so a check does not depend on how an engine writes its decimals.
    double num(const QString& sql) { return db::Connection::readDouble(db().scalar(sql)); }

    // Stands before the planned date, so no storage fee arises unless a test puts a later clock
    // over it.
    FixedClock clock{QDateTime(QDate(2026, 5, 10), QTime(9, 30))};
};

TEST_P(PickupWindow, UnpaidOrderPaidAndClosedFromTheMainWindow)
{
    // With the garments marked as washed, the close asks the short question that the list of
    // windows below expects.
    db().exec("update tSal_Clothes set nHangFlag=1");
    db().exec("update tSal_RecMast set sCstName='王五' where sDocNo='A0001'");
    RegisterPickupForms();
    TfrmMain main(*dm);
    ASSERT_TRUE(main.Action(QStringLiteral("acTakeClothes"))->isVisible());
    Robot robot;
    int pickupSeen = 0;
    bool paid = false, changeGiven = false;
    int asked = 0;
    QString statusBefore, statusAfter, tillCustomer;
    // The main window as the clerk has it, the keyboard in its lookup box.
    testsupport::showActive(main);
    // Each window is handled once per visit: a window is briefly the active
    // one again after its nested dialog closed, and acting on it then (typing
    // into the till twice, leaving the pickup early) is not what a clerk does.
    robot.act = [&](QWidget* w) {
        if (auto* pickup = qobject_cast<TfrmSal_TakeClothes*>(w)) {
            // The pickup becomes active again between its dialogs. Until the change window has
            // been handled that is not a second visit, so it is left alone.
            if (pickupSeen == 1 && !changeGiven)
                return false;
            const int seen = ++pickupSeen;
            // Posted instead of called, because clicking the close button runs the nested dialogs
            // and would not return while the robot is still needed for them. The visit number is
            // copied, as the counter moves on.
            QTimer::singleShot(0, pickup, [pickup, seen, &statusBefore, &statusAfter] {
                if (seen == 1) {
                    pickup->edtDocNo->setFocus();
                    // Small letters on purpose: the lookup must still find A0001.
                    typeInto(pickup->edtDocNo, QStringLiteral("a0001"));
                    pressEnter(pickup->edtDocNo);
                    statusBefore = pickup->lbStatus->text();
                    pickup->btnClose->click();
                } else {
                    statusAfter = pickup->lbStatus->text();
                    pickup->btnExit->click();
                }
            });
            return true;
        }
        if (auto* pay = qobject_cast<TfrmSal_Pay*>(w)) {
            // exchange sets the flag and gives back its old value, so the first visit acts and
            // later ones decline.
            if (std::exchange(paid, true))
                return false;
            tillCustomer = pay->edtName->text();
            // 50 against 20 due leaves 30 to give back, which is why the change window follows.
            testsupport::typeAmount(pay, pay->edtCash, QStringLiteral("50"));
            return true;
        }
        if (qobject_cast<QMessageBox*>(w))
            return asked++ < 2 && testsupport::answerYes(w);
        if (auto* change = qobject_cast<TfrmSal_Change*>(w)) {
            if (std::exchange(changeGiven, true))
                return false;
            QTimer::singleShot(0, change, [change] { change->accept(); });
            return true;
        }
        return false;
    };
    // Has to be running before Trigger, which does not return until the pickup window has closed.
    robot.start();
    // Puts the focus somewhere other than the lookup box, so finding it there at the end means the
    // program moved it back.
    main.findChild<QPushButton*>()->setFocus(); // a button of the main window opens it
    main.Trigger(QStringLiteral("acTakeClothes"));

    EXPECT_EQ(robot.seen,
              QStringList({"TfrmSal_TakeClothes", "是否结单?", "TfrmSal_Pay", "是否结账", "TfrmSal_Change",
                           "TfrmSal_TakeClothes"}));
    EXPECT_EQ(statusBefore, QStringLiteral("未付款"));
    EXPECT_EQ(statusAfter, QStringLiteral("已付款 已结单"));
    EXPECT_EQ(tillCustomer, QStringLiteral("王五")) << "the pickup till shows the order's customer";
    EXPECT_EQ(QApplication::activeWindow(), &main);
    EXPECT_EQ(QApplication::focusWidget(), main.edtCardNo) << "back in the lookup box";
    EXPECT_EQ(one("select nIsClose||'|'||nPayFlag||'|'||nPayTime from tSal_RecMast where sDocNo='A0001'"), "1|1|1");
    // The order's 20 is booked, not the 50 handed over.
    EXPECT_EQ(num("select cAmt from tSal_Payment where sDocNo='A0001'"), 20);
    EXPECT_EQ(one("select nTakeFlag from tSal_Clothes where sDocNo='A0001'"), "1");
    // Joining with NULL would make the whole text NULL, so this also shows that the freed hook
    // holds an empty order number.
    EXPECT_EQ(one("select nQty||'|'||nHangFlag||'|'||sDocNo from tBas_HangPoint where nHookNo=1"), "0|1|");
}

TEST_P(PickupWindow, SearchByTelephoneWithRealDialogsLoadsTheOrder)
{
    TfrmSal_TakeClothes pickup(nullptr, 2004, QStringLiteral("取衣"));
    pickup.show();
    Robot robot;
    robot.act = [&](QWidget* w) {
        auto* search = qobject_cast<TfrmSal_RecMastSelect*>(w);
        if (!search)
            return false;
        // Deferred so that the robot's callback returns before the clicks run. The sequence
        // matters: OK without a row must keep the window open for the search that follows.
        QTimer::singleShot(0, search, [search] {
            search->btnOK->click(); // no row chosen: stays open
            search->edtTel->setText(QStringLiteral("13900000002"));
            search->bbNext->click();
            search->lvMast->setCurrentItem(search->lvMast->topLevelItem(0));
            search->btnOK->click();
        });
        return true;
    };
    robot.start();
    pickup.btnQuery->click();
    // Listed once, although OK was pressed twice: the first press did not close and reopen the
    // window.
    EXPECT_EQ(robot.seen, QStringList({"TfrmSal_RecMastSelect"}));
    EXPECT_EQ(pickup.Order().sDocNo, QStringLiteral("A0002"));
    EXPECT_EQ(pickup.SummaryValue(QStringLiteral("客户电话")), QStringLiteral("13900000002"));
}

TEST_P(PickupWindow, StorageFeeTakenOnceThroughTheTillAndOrderClosed)
{
    ScriptedDialogs dialogs;
    // Takes over from the fixture's clock until the end of the test: three days past the planned
    // date.
    FixedClock later(QDateTime(QDate(2026, 5, 15), QTime(10, 0)));
    TfrmSal_TakeClothes pickup(nullptr, 2004, QStringLiteral("取衣"));
    pickup.show();
    pickup.edtDocNo->setText(QStringLiteral("A0002-002")); // a garment's tag finds its order
    pickup.FindByNumberField();
    ASSERT_EQ(pickup.Order().sDocNo, QStringLiteral("A0002"));
    EXPECT_TRUE(pickup.edtDocNo->text().isEmpty());
    // Planned 12 May, 1 free day: 2 days for each of the two garments.
    EXPECT_EQ(pickup.StorageDays(), 4);
    EXPECT_EQ(pickup.SummaryValue(QStringLiteral("保管费")), QStringLiteral("  8.00元"));

    // Cancelling the till leaves the order as it was.
    dialogs.modalHandlers.push_back([&](QDialog& form) {
        auto& pay = dynamic_cast<TfrmSal_Pay&>(form);
        // Only the fee is due; the 40 paid at drop-off is not asked again.
        EXPECT_EQ(pay.Till().Due(), money("8"));
        pay.btnCancel->click();
        return pay.result();
    });
    pickup.CloseOrder();
    EXPECT_EQ(one("select nIsClose from tSal_RecMast where sDocNo='A0002'"), "0");
    // One payment, the one from drop-off: the cancelled till added none.
    EXPECT_EQ(one("select count(*) from tSal_Payment where sDocNo='A0002'"), "1");

    // Paid in mode 2 without closing; a second press finds nothing more owed.
    dialogs.modalHandlers.push_back([&](QDialog& form) {
        auto& pay = dynamic_cast<TfrmSal_Pay&>(form);
        pay.keypadClick(QStringLiteral("8"));
        pay.btnOkClick();
        return pay.result();
    });
    // Books the fee and its days on the order but leaves it open, so the close below has only the
    // hand-out left to do.
    pickup.PayWithoutClosing();
    EXPECT_EQ(num("select cKeepCost from tSal_RecMast where sDocNo='A0002'"), 8);
    EXPECT_EQ(num("select nKeepDays from tSal_RecMast where sDocNo='A0002'"), 4);
    // The drop-off's 40 plus the fee of 8. The fee is also a second payment row, with nIndexNo 2.
    EXPECT_EQ(num("select cCash from tSal_RecMast where sDocNo='A0002'"), 48);
    EXPECT_EQ(num("select cAmt from tSal_Payment where sDocNo='A0002' and nIndexNo=2"), 8);
    // Counted before the close, so that any further modal form would show as a difference. The fee
    // is still 8 and cKeepCost already holds 8, so none may open.
    const size_t formsBefore = dialogs.modalForms.size();
    pickup.CloseOrder();
    EXPECT_EQ(dialogs.modalForms.size(), formsBefore) << "a fee paid once is not asked again";
    EXPECT_EQ(one("select nIsClose from tSal_RecMast where sDocNo='A0002'"), "1");
    EXPECT_EQ(pickup.lbStatus->text(), QStringLiteral("已付款 已结单"));
    EXPECT_FALSE(pickup.btnClose->isEnabled());
    // Calls the method directly, since the button is disabled by now, to reach the refusal behind
    // it.
    pickup.CloseOrder();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("该单据已结")));
}

// A close that takes a payment prints the receipt once the garments are
// handed out, so the receipt says they were taken.
TEST_P(PickupWindow, TheReceiptOfAPaidCloseListsTheGarmentsAsTaken)
{
    ScriptedDialogs dialogs;
    db().exec("update tSal_Clothes set nHangFlag=1");
    QTemporaryDir pdfs;
    printers::setPdfFolderForTest(pdfs.path());
    dm->nPrintor = 0;
    QString printed;
    // Prints a real receipt at the moment the window asks for one. It is read from the saved
    // order, so a call made before the hand-out would print the garments as not taken.
    SetOrderPrinter([&](const TOrderPrintJob& job) {
        const QString error = PrintSavedOrderReceipts(*dm, job.docNo, {}, 1);
        printed = testsupport::pdfText(printers::lastPdfFile());
        return error;
    });
    dialogs.modalHandlers.push_back([&](QDialog& form) {
        auto& pay = dynamic_cast<TfrmSal_Pay&>(form);
        // Exactly what is due on 10 May: the price of 20 and no storage fee.
        pay.keypadClick(QStringLiteral("20"));
        pay.btnOkClick();
        return pay.result();
    });
    TfrmSal_TakeClothes pickup(nullptr, 2004, QStringLiteral("取衣"));
    pickup.show();
    ASSERT_TRUE(pickup.LoadOrder(QStringLiteral("A0001")));
    pickup.CloseOrder();
    // The folder setting is shared, and the temporary directory is deleted when the test ends.
    printers::setPdfFolderForTest({});

    EXPECT_EQ(one("select nIsClose||'|'||nPayFlag from tSal_RecMast where sDocNo='A0001'"), "1|1");
    EXPECT_TRUE(printed.contains(QStringLiteral("已取"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("未取"))) << printed.toStdString();
    EXPECT_EQ(pickup.lbStatus->text(), QStringLiteral("已付款 已结单"));
}

// "结单" hands out every garment: it asks first, and when garments never came
// back from washing it says so with No as the answer Enter gives. The
// summary shows the bank-card part and no "-1" for a garment on no hook.
TEST_P(PickupWindow, ClosingAsksAndWarnsOfGarmentsNotWashed)
{
    // Splits the 40 already paid into 25 cash and 15 by card, leaving the total as it was, so the
    // order still counts as paid.
    db().exec("update tSal_RecMast set cCash=25,cCredit=15 where sDocNo='A0002'");
    db().exec("update tSal_Clothes set nHookNo=-1 where sSeqNo='A0002-002'");
    const struct {
        const char* name;
        int hangFlag;
        const char* question;
        ui::Buttons buttons;
    } cases[] = {
        {"all washed", 1, "是否结单?", ui::Buttons::YesNo},
        {"one not back", 0, "该单有1件衣物还未上挂(尚未洗好)，是否仍要结单?", ui::Buttons::YesNoDefaultNo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before ended with a close, so the order is opened again and its garments put
        // back as not taken.
        db().exec("update tSal_RecMast set nIsClose=0 where sDocNo='A0002'");
        db().exec("update tSal_Clothes set nTakeFlag=0,nHangFlag=1 where sDocNo='A0002'");
        // Runs after the update of both garments and changes just the first, so the question
        // counts one garment and not two.
        db().exec("update tSal_Clothes set nHangFlag=:f where sSeqNo='A0002-001'", {{"f", c.hangFlag}});
        ScriptedDialogs dialogs;
        TfrmSal_TakeClothes pickup(nullptr, 2004, QStringLiteral("取衣"));
        pickup.show();
        ASSERT_TRUE(pickup.LoadOrder(QStringLiteral("A0002")));
        // Amounts are padded to six characters before the unit, hence the leading space.
        EXPECT_EQ(pickup.SummaryValue(QStringLiteral("银行卡")), QStringLiteral(" 15.00元"));
        EXPECT_EQ(pickup.grdClothes->item(1, 4)->text(), QString());
        // One prepared answer for the first close. The second close finds the list used up and
        // gets Yes.
        dialogs.answers = {ui::Answer::No};
        pickup.CloseOrder();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, QString::fromUtf8(c.question));
        EXPECT_EQ(dialogs.messages[0].buttons, c.buttons);
        EXPECT_EQ(one("select nIsClose from tSal_RecMast where sDocNo='A0002'"), "0") << "No hands nothing out";
        EXPECT_EQ(one("select sum(nTakeFlag) from tSal_Clothes where sDocNo='A0002'"), "0");
        pickup.CloseOrder(); // Yes
        EXPECT_EQ(one("select nIsClose from tSal_RecMast where sDocNo='A0002'"), "1");
    }
}

TEST_P(PickupWindow, SingleGarmentLostTicketAndReprint)
{
    ScriptedDialogs dialogs;
    TOrderPrintJob printed;
    // The header is a pointer and need not outlive the call, so it is checked here and dropped
    // from the kept copy.
    SetOrderPrinter([&](const TOrderPrintJob& job) {
        printed = job;
        printed.header = nullptr;
        // The reprint carries the fee as it stands on 15 May, 4 days and 8, though none of it has
        // been paid and one garment has been handed out by then.
        EXPECT_EQ(job.header->nKeepDays, 4);
        EXPECT_EQ(job.header->cKeepCost, 8_cy);
        return QString();
    });
    FixedClock later(QDateTime(QDate(2026, 5, 15), QTime(10, 0)));
    TfrmSal_TakeClothes pickup(nullptr, 2004, QStringLiteral("取衣"));
    pickup.show();
    // No order is loaded yet, so there is nothing to choose and the window says so.
    pickup.TakeGarment();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("请选择衣物")));
    ASSERT_TRUE(pickup.LoadOrder(QStringLiteral("A0002")));
    testsupport::expectShownWhole(pickup, "pickup.png");
    {
        TfrmSal_RecMastSelect search(&pickup, *dm);
        testsupport::expectShownWhole(search, "order-search.png");
    }
    pickup.grdClothes->selectRow(1);
    pickup.TakeGarment();
    // Column 6 marks garments taken. The row beside it must stay X: only the selected garment
    // goes.
    EXPECT_EQ(pickup.grdClothes->item(1, 6)->text(), QStringLiteral("√"));
    EXPECT_EQ(pickup.grdClothes->item(0, 6)->text(), QStringLiteral("X"));
    // Selects the same garment again, so the second try meets the refusal and not the request to
    // choose one.
    pickup.grdClothes->selectRow(1);
    pickup.TakeGarment();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("该衣服已经取走")));

    pickup.Reprint();
    EXPECT_EQ(printed.docNo, QStringLiteral("A0002"));
    EXPECT_EQ(printed.mode, TOrderPrintMode::Reprint);

    // Role 1 lacks the right to report a lost ticket; the super-user has it.
    IsSuperUser = false;
    // The missing right is reported before any question is asked, and nothing is marked.
    pickup.ReportLost();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("该员工没有权限")));
    IsSuperUser = true;
    dialogs.answers = {ui::Answer::No}; // 挂失 asks first; 否 marks nothing
    pickup.ReportLost();
    ASSERT_EQ(dialogs.messages.back().text, QStringLiteral("是否将单号A0002挂失?"));
    EXPECT_EQ(dialogs.messages.back().buttons, ui::Buttons::YesNoDefaultNo);
    EXPECT_EQ(one("select nLoseFlag from tSal_RecMast where sDocNo='A0002'"), "0");
    // The prepared No is used up, so this press is answered Yes and marks the ticket.
    pickup.ReportLost();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("挂失完成")));
    EXPECT_EQ(pickup.lbStatus->text(), QStringLiteral("已付款 挂失"));
    pickup.ReportLost();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("该单号已经挂失")));
    EXPECT_FALSE(pickup.LoadOrder(QStringLiteral("A9999")));
    EXPECT_TRUE(dialogs.shown(QStringLiteral("单号不存在")));
}

// By keys, with the real boxes: a scanned tag loads its order with that
// garment chosen; 单件取衣 asks before handing out one not washed yet, and
// Enter (否) keeps it; the garment list is one Tab stop that the arrows move
// in; a washed garment goes without a question.
TEST_P(PickupWindow, AScannedTagChoosesItsGarmentAndAnUnwashedOneIsKeptByEnter)
{
    // One garment of each kind, so the same key presses bring up a question for the second and
    // none for the first.
    db().exec("update tSal_Clothes set nHangFlag=1 where sSeqNo='A0002-001'");
    db().exec("update tSal_Clothes set nHangFlag=0 where sSeqNo='A0002-002'");
    Robot robot;
    QStringList boxes;
    robot.act = [&](QWidget* w) {
        if (const auto* box = qobject_cast<QMessageBox*>(w))
            boxes << box->text();
        // Return presses the box's default button, so the result shows which answer the box offers
        // first.
        return testsupport::answerByKey(w, Qt::Key_Return);
    };
    robot.start();
    TfrmSal_TakeClothes pickup(nullptr, 2004, QStringLiteral("取衣"));
    testsupport::showActive(pickup);
    pickup.edtDocNo->setFocus();
    // Types a whole tag and then Enter, the way a scanner does, and so reaches the order through
    // one of its garments.
    testsupport::typeAtFocus(QStringLiteral("A0002-002"));
    testsupport::keyAtFocus(Qt::Key_Return);
    ASSERT_EQ(pickup.grdClothes->rowCount(), 2);
    EXPECT_EQ(pickup.grdClothes->currentRow(), 1) << "the scanned garment";

    // Goes through the button's focus and the Enter key, not through click(), so the keyboard path
    // is what gets tested.
    const auto handOut = [&] {
        pickup.btnTakeOne->setFocus();
        testsupport::keyAtFocus(Qt::Key_Return);
    };
    handOut();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("衣物A0002-002还未上挂(尚未洗好)，是否仍要取走?")});
    EXPECT_EQ(one("select sum(nTakeFlag) from tSal_Clothes where sDocNo='A0002'"), "0") << "Enter answers 否";

    pickup.grdClothes->setFocus();
    testsupport::keyAtFocus(Qt::Key_Up);
    EXPECT_EQ(pickup.grdClothes->currentRow(), 0);
    testsupport::keyAtFocus(Qt::Key_Tab);
    EXPECT_FALSE(pickup.grdClothes->hasFocus()) << "Tab leaves the list, not its cell";
    handOut();
    // Still the one box from before: the washed garment brought up no second question.
    EXPECT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
    EXPECT_EQ(one("select nTakeFlag from tSal_Clothes where sSeqNo='A0002-001'"), "1");
    EXPECT_EQ(one("select nTakeFlag from tSal_Clothes where sSeqNo='A0002-002'"), "0");
}

TEST_P(PickupWindow, SearchConditions)
{
    // One minute before midnight on 8 May, so a search ending that day finds the order only if the
    // end day runs to its last minute.
    db().exec("update tSal_RecMast set sCstName='张三丰',sIDCard='京A1',dtYmd=:d where sDocNo='A0002'",
              {{"d", QDateTime(QDate(2026, 5, 8), QTime(23, 59))}});
    struct Case {
        const char* name;
        TRecMastFilter filter;
        QStringList found;
    };
    // An invalid date switches its bound off, so f({}, {}) searches without any limit on days.
    auto f = [](QDate start, QDate end) {
        TRecMastFilter r;
        r.useStart = start.isValid();
        r.useEnd = end.isValid();
        r.start = start;
        r.end = end;
        return r;
    };
    // Sets one text field, named by a member pointer, on a copy of the filter, so each case
    // differs from the base in a single condition.
    auto with = [](TRecMastFilter r, QString TRecMastFilter::*field, const char* value) {
        r.*field = QString::fromUtf8(value);
        return r;
    };
    const QDate may9(2026, 5, 9), may10(2026, 5, 10), may8(2026, 5, 8);
    // Fields are compared whole: 张三 does not find 张三丰. A0002 has two garments, yet the search by
    // garment kind must list it once. The quoted text in the last case is looked for as a
    // telephone number and matches no order.
    const Case cases[] = {
        {"yesterday and today", f(may9, may10), {"A0001"}},
        {"the end day counts in full", f(may8, may8), {"A0002"}},
        {"no days, no fields: every open order", f({}, {}), {"A0001", "A0002"}},
        {"telephone in full", with(f({}, {}), &TRecMastFilter::tel, "13900000002"), {"A0002"}},
        {"part of a name finds nothing", with(f({}, {}), &TRecMastFilter::name, "张三"), {}},
        {"plate text", with(f({}, {}), &TRecMastFilter::idCard, "京A1"), {"A0002"}},
        {"garment kind, once per order", with(f({}, {}), &TRecMastFilter::clothesNo, "0101"), {"A0001", "A0002"}},
        {"value that looks like SQL is a value", with(f({}, {}), &TRecMastFilter::tel, "' or '1'='1"), {}},
    };
    counter::TtSal_RecMast mast(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mast.LoadRecords(RecMastSelectWhere(c.filter));
        QStringList got;
        for (const auto& r : mast.Records)
            got << r->sDocNo;
        // Sorted, so the comparison does not depend on the order in which the engine returns rows.
        got.sort();
        EXPECT_EQ(got, c.found);
    }
    db().exec("update tSal_RecMast set nIsClose=3 where sDocNo='A0002'");
    // The same telephone search found A0002 above; only nIsClose has changed since.
    mast.LoadRecords(RecMastSelectWhere(with(f({}, {}), &TRecMastFilter::tel, "13900000002")));
    EXPECT_EQ(mast.Count(), 0) << "a refunded order is never listed";
}

RUN_ON_BOTH_ENGINES(PickupWindow);

counter::TtSal_ClothesRec garment(const char* tag, int hook)
{
    counter::TtSal_ClothesRec g;
    g.sSeqNo = QString::fromLatin1(tag);
    g.sClothesName = QStringLiteral("衬衣");
    g.sColorName = QStringLiteral("白");
    g.sBrandName = QStringLiteral("无");
    // The conveyor form shows this as 1: the fraction is cut off, not rounded.
    g.nClothesQty = 1.5;
    g.nHookNo = hook;
    return g;
}

// The call log shows the rule for the port: it is passed to init as given and to close one higher,
// so port 2 opens with 2 and closes with 3.
TEST(MoveHook, BringsEachHookAndClosesTheController)
{
    ScriptedDialogs dialogs;
    {
        conveyor::RecordingConveyor device;
        TfrmMoveHook form(nullptr, device, {garment("T1", 5)}, 2);
        form.show();
        // The first garment is brought without a press of the button, so with a single garment
        // there is no next one to offer.
        EXPECT_FALSE(form.btnNext->isEnabled());
        EXPECT_EQ(form.memo->toPlainText(),
                  QStringLiteral("衣物编号:T1\n衣物名称:衬衣\n数量:1\n颜色:白\n品牌:无\n挂衣号:5"));
        testsupport::expectShownWhole(form, "conveyor.png");
        form.btnEnd->click();
        EXPECT_EQ(device.calls, QStringList({"init 2 9600", "move 5", "close 3"}));
    }
    {
        conveyor::RecordingConveyor device;
        TfrmMoveHook form(nullptr, device, {garment("T1", 5), garment("T2", 7), garment("T3", 9)}, 0);
        form.show();
        // Two presses serve three garments, because the first was already brought. The second
        // press moves the last hook and then closes the form, which closes the controller.
        form.btnNext->click();
        EXPECT_TRUE(form.isVisible());
        form.btnNext->click();
        EXPECT_FALSE(form.isVisible()) << "the last garment closes the form after moving";
        EXPECT_EQ(device.calls, QStringList({"init 0 9600", "move 5", "move 7", "move 9", "close 1"}));
    }
    {
        conveyor::RecordingConveyor device;
        // The second garment's hook refuses to move. The controller must still be closed when the
        // clerk leaves the form.
        device.failMoves = {7};
        TfrmMoveHook form(nullptr, device, {garment("T1", 5), garment("T2", 7), garment("T3", 9)}, 0);
        form.show();
        form.btnNext->click();
        EXPECT_FALSE(form.btnNext->isEnabled()) << "a failed move stops the next garment";
        form.reject();
        EXPECT_EQ(device.calls.last(), "close 1");
    }
    {
        conveyor::RecordingConveyor device;
        // When the port does not open, no move is tried and no garment is shown, but leaving the
        // form still makes the close call.
        device.failInit = true;
        TfrmMoveHook form(nullptr, device, {garment("T1", 5)}, 0);
        form.show();
        EXPECT_TRUE(dialogs.shown(QStringLiteral("打开端口失败")));
        EXPECT_TRUE(form.memo->toPlainText().isEmpty());
        form.reject();
        EXPECT_EQ(device.calls, QStringList({"init 0 9600", "close 1"}));
    }
}

class ConveyorLibrary : public testsupport::ShopDataModuleTest {
protected:
    void writeSetting(const QString& file)
    {
        // Opening for writing empties the file first, so a second call replaces the whole setting.
        // The name is read again on each run, which lets one test switch libraries.
        QFile ini(QDir(shop().folder()).filePath(QStringLiteral("poscfg.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Pos]\r\nConveyorLibrary=" + file.toLocal8Bit() + "\r\n");
    }
};

TEST_P(ConveyorLibrary, CallsTheLibraryTheSettingNamesOrSaysItIsMissing)
{
    // RunMoveHook is given no data module, so the fixture's is made the current one for the length
    // of the test.
    testsupport::CurrentDataModule current(*dm);
    writeSetting(QStringLiteral(CONVEYOR_DOUBLE_FILE));
    {
        // With real dialogs: the conveyor form comes up modal and is driven to its end.
        Robot robot;
        robot.act = [](QWidget* w) {
            auto* move = qobject_cast<TfrmMoveHook*>(w);
            if (!move)
                return false;
            // One press is enough for two garments: the first comes by itself, and the press moves
            // the second and ends the form.
            QTimer::singleShot(0, move, [move] { move->btnNext->click(); });
            return true;
        };
        robot.start();
        RunMoveHook(nullptr, {garment("T1", 3), garment("T2", 4)}, 1);
        EXPECT_EQ(robot.seen, QStringList({"TfrmMoveHook"}));
    }
    // Opens the same file as the form did, to reach the call record that the library kept while
    // the form ran.
    QLibrary double_(QStringLiteral(CONVEYOR_DOUBLE_FILE));
    using Take = const char* (*)();
    auto take = reinterpret_cast<Take>(double_.resolve("conveyor_double_take_calls"));
    ASSERT_NE(take, nullptr);
    // Port 1 as given to init, and 2 for the close. Reading the record also empties it, which the
    // last check relies on.
    EXPECT_EQ(QString::fromLatin1(take()), "init 1 9600;move 3;move 4;close 2");

    ScriptedDialogs dialogs;
    // With a library that does not exist the clerk gets a message naming the problem and no form.
    writeSetting(QStringLiteral("no-such-conveyor.so"));
    RunMoveHook(nullptr, {garment("T1", 3)}, 1);
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.messages.back().text.startsWith(QStringLiteral("传送线控制库缺失:")));
    // Empty, so nothing reached the double after the first read: the missing library was not
    // replaced by the one used before.
    EXPECT_EQ(QString::fromLatin1(take()), QString());
}

// No database work: the shop file is enough.
INSTANTIATE_TEST_SUITE_P(ShopFile, ConveyorLibrary, ::testing::Values(db::Engine::SQLite), testsupport::engineName);

} // namespace
