// Card return on both engines: the rows one return leaves, its refusals, a
// card without a chip, an old-layout card, every statement failing in turn,
// a failed erase, and the window with real dialogs.

#include "tests/counter/members/MemberShop.h"
#include "tests/support/BetweenReadAndSave.h"
#include "tests/support/FakeCardDevice.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/PdfText.h"

#include "platform/drawer/CaptureDrawer.h"
#include "platform/printers/Printers.h"

#include "counter/members/uCst_ReturnCard.h"
#include "counter/tables/RowLocks.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using counter::TfrmCst_ReturnCard;
using testsupport::FakeCardDevice;
using testsupport::ScriptedDialogs;

namespace {

// Each test starts with card M1, holding 50 principal and 20 bonus, stored in the database and
// lying on the fake reader. Most tests go through giveBack, which runs one whole return in a fresh
// window; the others drive the window themselves to look at the steps in between. Results are then
// read back from the tables, the drawer total, the fake chip and the collected messages.
class ReturnCardTest : public testsupport::MemberShopTest {
protected:
    void SetUp() override
    {
        // A skip or fatal failure in the base SetUp returns here rather than ending the test, so
        // it has to be checked before the shop is used.
        MemberShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        useMifareAndTypedNumbers();
        // The record is kept apart from the reader's copy: a successful return erases the chip,
        // and tests that go on put this one back.
        chip = addCard(QStringLiteral("M1"), 50, 20, 2);
        device.card = chip;
    }
    // Reads the card, types the refund and returns the card.
    bool giveBack(const QString& refund, ScriptedDialogs& dialogs, const QString& typedNo = {})
    {
        // A window per call, so nothing read or typed for one return carries over into the next.
        TfrmCst_ReturnCard form(nullptr, 3004, QStringLiteral("退卡"));
        if (!typedNo.isEmpty())
            form.edtCardNo->setText(typedNo);
        form.btnReadClick();
        form.edtCost->setText(refund);
        form.btnHangedClick();
        // Success is judged by the message the clerk sees. The caller owns the dialogs object and
        // can look for a refusal text in it afterwards.
        const bool done = dialogs.shown(QStringLiteral("退卡成功"));
        // Checked on every call: a finished return turns the button off, a refused one leaves it
        // on for another try.
        EXPECT_EQ(form.btnHanged->isEnabled(), !done);
        return done;
    }
    // Each entry carries its own order by, so two snapshots of the same rows compare equal
    // whatever order the engine would return them in.
    const QStringList tables = {"tCst_Card order by sCardNo", "tCst_CardExchange order by sExchID",
                                "tCst_CardHanged order by sCardNo", "tSal_MoneyBox order by nPosNo"};
    FakeCardDevice device;
    counter::TtCst_CardRec chip;
};

TEST_P(ReturnCardTest, RecordsTheReturnPaysOutAndErasesTheChip)
{
    ScriptedDialogs dialogs;
    ASSERT_TRUE(giveBack(QStringLiteral("60"), dialogs));
    // Money leaving the shop is recorded as negative amounts. Paying out 60 leaves -20 in
    // cFreeCost, and the two add up to -80, the same total as in the zero refund test.
    EXPECT_EQ(one("select sCardNo,nFlag,cCashPay,cFreeCost,cLeftAmt,nCardType,sNewShopNo,sShopNo,nPos,sEmployee "
                  "from tCst_CardExchange"),
              "M1|9|-60|-20|0|1|0002|0001|1|001");
    EXPECT_EQ(rows("select sCardNo from tCst_Card"), QStringList());
    EXPECT_EQ(drawerCash(), "-60");
    // The card row is gone by now; this row is what remains to say that the number was returned.
    EXPECT_EQ(one("select sCardNo,sShopNo,sRemarks,nUpLoad,nType from tCst_CardHanged"), "M1|0001|退卡|0|1");
    // Erasing leaves a card on the reader with an empty number. The assertion comes first because
    // the next line dereferences the optional.
    ASSERT_TRUE(device.card.has_value());
    EXPECT_TRUE(device.card->sCardNo.isEmpty()) << "the chip is erased";
}

TEST_P(ReturnCardTest, ZeroRefundLeavesTheDrawerAlone)
{
    ScriptedDialogs dialogs;
    ASSERT_TRUE(giveBack(QStringLiteral("0"), dialogs));
    // With no cash paid, the whole 80 moves to cFreeCost: 0 and -80 here, against -60 and -20 for
    // a refund of 60.
    EXPECT_EQ(one("select cCashPay,cFreeCost from tCst_CardExchange"), "0|-80");
    EXPECT_EQ(drawerCash(), "0");
}

TEST_P(ReturnCardTest, VoucherAndTheDrawerOnARefund)
{
    dm->nBoxFlag = 1;
    dm->nNewCards = 1;
    QTemporaryDir pdfs;
    printers::setPdfFolderForTest(pdfs.path());
    drawer::CaptureDrawer drawer;
    struct Case {
        const char* refund;
        // Expected drawer openings: none when nothing is paid out, one when cash is. The voucher
        // is checked in both cases.
        size_t kicks;
    } cases[] = {{"0", 0}, {"60", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refund);
        // The previous round removed M1 and left a returned entry for it. That entry has to go as
        // well, or the fresh M1 would be refused as already returned.
        db().exec("delete from tCst_CardHanged");
        db().exec("delete from tCst_Card");
        addCard(QStringLiteral("M1"), 50, 20, 2);
        device.card = chip;
        // The capture lives across both rounds, so it is emptied to count the openings of this
        // return alone.
        drawer.writes.clear();
        ScriptedDialogs dialogs;
        ASSERT_TRUE(giveBack(QString::fromLatin1(c.refund), dialogs));
        EXPECT_EQ(drawer.writes.size(), c.kicks);
        // The text is compared with its blanks removed, so the expected strings contain none.
        // Balances are looked for with two decimals, the refund as it was typed, for example 60元.
        const QString printed = testsupport::pdfTextWithoutBlanks(printers::lastPdfFile());
        for (const QString& line :
             {QStringLiteral("会员卡退卡凭据"), QStringLiteral("卡号:M1"), QStringLiteral("名称:金卡"),
              QStringLiteral("剩余金额50.00元"), QStringLiteral("剩余赠送20.00元"),
              QStringLiteral("退还金额:%1元").arg(QString::fromLatin1(c.refund))})
            EXPECT_TRUE(printed.contains(line)) << line.toStdString() << " in " << printed.toStdString();
    }
    // The setting lies outside the fixture, and the temporary folder is deleted when this test
    // ends.
    printers::setPdfFolderForTest({});
}

TEST_P(ReturnCardTest, ANumberOnlyCardNeedsNoReader)
{
    addCard(QStringLiteral("N1"), 5, 0, 0);
    db().exec("update tCst_Card set sShopNo = '0001' where sCardNo = 'N1'"); // read by number: this shop's card
    // An empty reader: the typed number is the sole way to find N1, and there is no chip to erase,
    // hence no device writes below.
    device.card.reset();
    ScriptedDialogs dialogs;
    ASSERT_TRUE(giveBack(QStringLiteral("5"), dialogs, QStringLiteral("N1")));
    EXPECT_EQ(rows("select sCardNo from tCst_Card"), QStringList({"M1"}));
    EXPECT_EQ(device.writes, 0);
}

TEST_P(ReturnCardTest, RefusesWhatCannotBeReturned)
{
    struct Case {
        const char* name;
        // Runs after the card was read and before the return, so a case can change the card's
        // state in between.
        std::function<void()> prepare;
        const char* refund;
        const char* message;
    } cases[] = {
        {"lost", [&] { hang(QStringLiteral("M1"), 0); }, "0", "该卡已挂失"},
        {"returned", [&] { hang(QStringLiteral("M1"), 1); }, "0", "该卡已经退卡"},
        {"negative refund", [] {}, "-1", "退回金额输入错误"},
        {"refund not a number", [] {}, "x1", "退回金额输入错误"},
        {"refund above principal and bonus", [] {}, "70.01", "退回金额不能大于卡内金额70.00"},
        {"refund with a third decimal", [] {}, "1.005", "退回金额输入错误"},
        {"another card on the reader",
         [&] {
             // M1 has been read and M2 lies on the reader when the return starts, so the number on
             // the chip must be compared again at that moment.
             counter::TtCst_CardRec other = chip;
             other.sCardNo = QStringLiteral("M2");
             device.card = other;
         },
         "0", "卡号不一致"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.card = chip;
        db().exec("delete from tCst_CardHanged");
        const QStringList before = state(tables);
        TfrmCst_ReturnCard form(nullptr, 3004, QStringLiteral("退卡"));
        form.btnReadClick();
        c.prepare();
        // Taken after prepare, because hang changes the tables itself; the refusal must add
        // nothing to that.
        const QStringList prepared = state(tables);
        ScriptedDialogs dialogs;
        form.edtCost->setText(QString::fromUtf8(c.refund));
        form.btnHangedClick();
        EXPECT_TRUE(dialogs.shown(QString::fromUtf8(c.message)));
        EXPECT_EQ(state(tables), prepared);
    }
    ScriptedDialogs dialogs;
    TfrmCst_ReturnCard form(nullptr, 3004, QStringLiteral("退卡"));
    // No read came before this click, so there is no card to return.
    form.btnHangedClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("请读卡")));
    // Covers all the cases above too, as the device counts its writes for the whole test.
    EXPECT_EQ(device.writes, 0);
}

TEST_P(ReturnCardTest, AnOldLayoutCardIsUpgradedFirst)
{
    chip.nRecState = 3;
    chip.nICCard = 1;
    device.card = chip;
    // Leaves the row inserted next as the only one with nSts 1.
    db().exec("update tCardUse set nSts=0");
    db().exec("insert into tCardUse(nType,nSts,nPort,nMacType,nBaud,nPosNo,sShopNo) values(1,1,0,0,9600,1,'0001')");
    ScriptedDialogs dialogs;
    TfrmCst_ReturnCard form(nullptr, 3004, QStringLiteral("退卡"));
    form.btnReadClick();
    // The upgrade window opens during the read itself. The card comes out of it unchanged here, so
    // the number box stays empty.
    EXPECT_EQ(dialogs.modalForms, std::vector<QString>({"TfrmCst_CardUpdate"}));
    EXPECT_TRUE(form.edtCardNo->text().isEmpty()) << "a card still in the old layout is not taken back";
}

TEST_P(ReturnCardTest, AnyFailingStatementLeavesNothing)
{
    const int statements = testsupport::expectAllOrNothing(
        dm->adoCnn, tables,
        [&] {
            // The body runs many times, and a run that succeeds erases the chip, so each run
            // starts with M1 on the reader again.
            device.card = chip;
            ScriptedDialogs dialogs;
            return giveBack(QStringLiteral("60"), dialogs);
        },
        [&](int) { EXPECT_EQ(device.card->sCardNo, "M1") << "the chip keeps the card"; });
    // Guards against an empty pass: if few or no statements were counted, the all-or-nothing check
    // would have proved little.
    EXPECT_GT(statements, 5);
}

TEST_P(ReturnCardTest, AFailedEraseRollsBack)
{
    // The first write to the chip fails. Card row, journal, returned entry and drawer must all be
    // as before, or the shop would have paid for a card that still works.
    device.failWriteAt = 1;
    const QStringList before = state(tables);
    ScriptedDialogs dialogs;
    EXPECT_FALSE(giveBack(QStringLiteral("60"), dialogs));
    EXPECT_TRUE(dialogs.shown(QStringLiteral("写卡失败\n卡内数据已恢复")));
    EXPECT_EQ(state(tables), before);
}

TEST_P(ReturnCardTest, WindowWithRealDialogs)
{
    useRealDialogs();
    dm->nBoxFlag = 0;
    TfrmCst_ReturnCard form(nullptr, 3004, QStringLiteral("退卡"));
    form.show();
    form.btnRead->click();
    EXPECT_EQ(form.edtCardNo->text(), "M1");
    // The box shows the principal, not the 70.00 that can be refunded.
    EXPECT_EQ(form.edtCardAmt->text(), "50.00");
    // The refund box is next, its text selected; Enter there returns the card.
    EXPECT_EQ(form.focusWidget(), form.edtCost);
    EXPECT_EQ(form.edtCost->selectedText(), "0.00");
    form.edtCost->setText(QStringLiteral("70"));
    QStringList texts;
    // The answers are set up before Enter is sent, because the key event does not return until
    // both modal boxes are closed.
    testsupport::answerBoxes({QMessageBox::YesRole, QMessageBox::AcceptRole}, &texts);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.edtCost, &enter);
    // 70 is exactly 50 + 20, the highest refund allowed.
    EXPECT_EQ(texts, QStringList({"是否退卡，退回金额70.00元", "退卡成功"}));
    EXPECT_EQ(drawerCash(), "-70");
    EXPECT_FALSE(form.btnHanged->isEnabled());
}

// The clerk's way: the window opens on 读卡, Enter reads the card, the
// refund typed over the preset 0.00, Enter, and Enter on each box.
TEST_P(ReturnCardTest, ACardIsReturnedByKeysAlone)
{
    using testsupport::keyAtFocus;
    useRealDialogs();
    dm->nBoxFlag = 0;
    TfrmCst_ReturnCard form(nullptr, 3004, QStringLiteral("退卡"));
    // QApplication::focusWidget is null unless a window of the program is active, so the window
    // must be activated before keys are sent to the focus.
    testsupport::showActive(form);
    ASSERT_EQ(QApplication::focusWidget(), form.btnRead);
    keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(form.edtCardNo->text(), "M1");
    ASSERT_EQ(QApplication::focusWidget(), form.edtCost);
    testsupport::typeAtFocus(QStringLiteral("65.5"));
    // The typed text replaced the selected 0.00; without the selection the digits would have been
    // added to it.
    EXPECT_EQ(form.edtCost->text(), "65.5");

    // Enter asks; Enter again is No: a stray Enter pays nothing out.
    testsupport::Robot robot;
    // Enter on a message box presses its default button, which makes this the check that No is the
    // default.
    robot.act = [](QWidget* w) { return testsupport::answerByKey(w, Qt::Key_Return); };
    robot.start();
    keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(robot.seen, QStringList({"是否退卡，退回金额65.50元"}));
    EXPECT_EQ(drawerCash(), "0");
    EXPECT_EQ(rows("select sCardNo from tCst_Card"), QStringList({"M1"}));

    // Yes is a key of its own.
    robot.seen.clear();
    robot.act = testsupport::answerYesByKey;
    testsupport::showActive(form);
    // After No the focus and the typed 65.5 are still in place, so one more Enter asks the same
    // question.
    ASSERT_EQ(QApplication::focusWidget(), form.edtCost);
    keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(robot.seen, QStringList({"是否退卡，退回金额65.50元", "退卡成功"}));
    EXPECT_EQ(drawerCash(), "-65.5");
    EXPECT_EQ(one("select cCashPay from tCst_CardExchange where sCardNo='M1'"), "-65.5");
    EXPECT_EQ(rows("select sCardNo from tCst_Card"), QStringList());
    EXPECT_TRUE(device.card->sCardNo.isEmpty()) << "the chip is erased";

    // Another Enter neither returns the card again nor asks anything.
    testsupport::showActive(form);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    robot.seen.clear();
    keyAtFocus(Qt::Key_Return);
    // Runs whatever is still queued, so that a box opened late would also be seen by the robot.
    QApplication::processEvents();
    EXPECT_TRUE(robot.seen.isEmpty());
    EXPECT_EQ(one("select count(*) from tCst_CardExchange"), "1");

    // Esc on the question keeps the card: a return is not the default of a slip.
    db().exec("delete from tCst_CardHanged");
    addCard(QStringLiteral("M1"), 50, 20, 2);
    device.card = chip;
    TfrmCst_ReturnCard again(nullptr, 3004, QStringLiteral("退卡"));
    testsupport::showActive(again);
    keyAtFocus(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), again.edtCost);
    testsupport::typeAtFocus(QStringLiteral("10"));
    robot.seen.clear();
    robot.act = [](QWidget* w) { return testsupport::answerByKey(w, Qt::Key_Escape); };
    keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(robot.seen, QStringList({"是否退卡，退回金额10.00元"}));
    EXPECT_EQ(rows("select sCardNo from tCst_Card"), QStringList({"M1"}));
    // Still the amount of the first return; the 10 was not paid.
    EXPECT_EQ(drawerCash(), "-65.5");
}

// Another counter charged the card between this counter's read and its
// return: the refund was agreed on a balance the card no longer holds.
TEST_P(ReturnCardTest, ACardChangedMeanwhileIsNotReturned)
{
    addCard(QStringLiteral("N1"), 40, 0, 0);
    db().exec("update tCst_Card set sShopNo = '0001' where sCardNo = 'N1'"); // read by number: this shop's card
    device.card.reset();
    const QString drawer = drawerCash();
    ScriptedDialogs dialogs;
    {
        // Runs the other counter's charge, over a connection of its own, once this window has read
        // the card and before it saves. The enclosing block ends the interception before the
        // results are queried.
        testsupport::BetweenReadAndSave meanwhile(dm->adoCnn, [&] {
            shop().openAnother()->exec("update tCst_Card set cInputCash=cInputCash-10,nExchCount=nExchCount+1 "
                                       "where sCardNo='N1'");
        });
        EXPECT_FALSE(giveBack(QStringLiteral("40"), dialogs, QStringLiteral("N1")));
        // Shows that the charge really fell between read and save, so the refusal is due to it.
        EXPECT_TRUE(meanwhile.fired());
    }
    EXPECT_TRUE(dialogs.shown(tables::CardChangedText()));
    // The step added by the other counter is there, and none from the refused return.
    EXPECT_EQ(one("select nExchCount from tCst_Card where sCardNo='N1'"), "4") << "the card stays";
    EXPECT_EQ(one("select count(*) from tCst_CardExchange"), "0");
    EXPECT_EQ(drawerCash(), drawer);
}

// TEST_P bodies do not run until they are instantiated.
RUN_ON_BOTH_ENGINES(ReturnCardTest);

} // namespace
