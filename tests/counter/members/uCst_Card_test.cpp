// Card issue and clearing on both engines: the rows an issue leaves (member,
// card, opening journal row, drawer), the checks before anything is written,
// a deposit of 0, rights, every statement of an issue failing in turn (nothing
// left, the chip blank again), clearing a chip card and a number-only card,
// and one issue from the main window through real dialogs.

#include "counter/core/uFormRegistry.h"
#include "counter/core/uMain.h"
#include "counter/members/uCardCounterForms.h"
#include "counter/members/uCst_Card.h"
#include "counter/members/uPayInfo.h"
#include "counter/sales/uSal_Pay.h"
#include "tests/counter/members/CardShop.h"
#include "tests/support/FakeCardDevice.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/ModalRobot.h"
#include "platform/drawer/CaptureDrawer.h"
#include "platform/printers/Printers.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// GoogleTest finds this overload by argument-dependent lookup, because QString and this function
// both live in the global namespace. A failed comparison then shows readable text instead of a
// list of characters.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using testsupport::FakeCardDevice;

namespace {

using cardtest::payWith;

// Fixture for driving the card form without showing its window. A test puts a card image into
// device, queues answers in dialogs.modalHandlers for the modal dialogs it expects, clicks a
// button, and then compares messages, table rows and the chip.
class CardIssue : public cardtest::CardShopTest {
protected:
    void SetUp() override
    {
        // A skip or fatal failure inside the base SetUp returns only from the base function. That
        // is why the state is tested straight after it, before a shop that may not exist is used.
        CardShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        allow(3010);
        allow(3016);
        // An issue writes only to a chip without a card number, so the reader starts with a blank
        // one. Tests that need another card replace it.
        device.card = FakeCardDevice::blank();
    }

    std::unique_ptr<TfrmCst_Card> newForm()
    {
        auto f = std::make_unique<TfrmCst_Card>(nullptr, 3001, QStringLiteral("发卡充值"));
        // FormShow is called directly, so the form is prepared while its window stays hidden.
        // Tests that send keys must show and activate it themselves.
        f->FormShow();
        return f;
    }
    // The boxes of a new member with a card of the type at typeIndex.
    void fill(TfrmCst_Card& f, int typeIndex, const QString& cardNo = QStringLiteral("G0001"))
    {
        f.edtName->setText(QStringLiteral("王五"));
        f.edtTel->setText(QStringLiteral("13900000009"));
        f.edtAddress->setText(QStringLiteral("中山路"));
        f.edtMonth->setText(QStringLiteral("3"));
        f.edtDay->setText(QStringLiteral("8"));
        f.cbCardType->setCurrentIndex(typeIndex);
        // setCurrentIndex emits no change signal when the index stays the same, as can happen on a
        // form filled twice. The direct call puts the type's fee, deposit and gift into their
        // boxes either way, for index 0 the amounts 10, 100 and 20.
        f.cbCardTypeChange();
        f.edtCardNo->setText(cardNo);
        f.edtPsw->setText(QStringLiteral("12"));
        f.edtPswConf->setText(QStringLiteral("12"));
    }
    QStringList state()
    {
        // Five tables that issuing or clearing can touch, taken as one snapshot. Comparing it
        // before and after a refused click shows that no row was added, changed or removed.
        return testsupport::tableRows(
            db(), {"tCst_Customer", "tCst_Card", "tCst_CardExchange", "tSal_MoneyBox", "tCst_ClearCard"});
    }

    // The reader and its card. failWriteAt names the write to refuse, counted like writes: 1
    // refuses the first, writes + 1 the next one from now.
    FakeCardDevice device;
};

TEST_P(CardIssue, IssueWritesMemberCardJournalDrawerAndChip)
{
    // With this flag at 1 the cash deposit must open the drawer. A later test sets the same flag
    // and expects no opening for a card without money.
    dm->nBoxFlag = 1;
    dm->nNewCards = 1;
    drawer::CaptureDrawer drawer;
    QTemporaryDir pdfs;
    // The PDF folder is a global setting that outlives this test, so it is set back to an empty
    // name once the voucher has been checked.
    printers::setPdfFolderForTest(pdfs.path());
    auto f = newForm();
    fill(*f, 0);
    EXPECT_EQ(f->edtCost->text(), "10.00");
    EXPECT_EQ(f->edtInputCash->text(), "100.00");
    EXPECT_EQ(f->dtpActive->date(), QDate(2027, 5, 10)) << "one year: the type's unit";
    QString payCaption;
    // The wrapper notes the window title before payWith answers, because the dialog is gone once
    // click() returns. The answer splits the deposit of 100 into 60 cash and 40 credit; the fee of
    // 10 is not part of that split.
    dialogs.modalHandlers.push_back([&payCaption](QDialog& d) {
        payCaption = d.windowTitle();
        return payWith("60", "40")(d);
    });
    f->btnNewCard->click();
    ASSERT_TRUE(dialogs.shown(QStringLiteral("发卡成功"))) << dialogs.texts().back().toStdString();
    EXPECT_EQ(dialogs.messages.front().caption, "询问");
    EXPECT_EQ(dialogs.messages.front().text,
              "是否发卡\n卡号：G0001  工本费：10.00元  底金：100.00元  赠送金额：20.00元");
    EXPECT_EQ(payCaption, "发卡") << "the payment is captioned for an issue";

    // The expected member number is the shop 0001, the day 260510 and a three-digit counter 001.
    // The journal's sExchID below has the same beginning but a six-digit counter, 000001.
    EXPECT_EQ(one("select sNo,sName,nSex,sTel1,sAddress,sTel2,nUpLoad,nSmsMk from tCst_Customer"),
              "0001260510001|王五|1|13900000009|中山路||0|0");
    // The form asks only for month and day, and the stored date carries the year 2000. That is a
    // leap year, so 29 February exists in it.
    EXPECT_EQ(db::Connection::readDateTime(db().scalar("select dtBirthDay from tCst_Customer")).date(),
              QDate(2000, 3, 8));
    // cSumInput is deposit plus gift, 100 + 20 = 120, while cInputCash and cFreeCost keep the two
    // parts apart. The fee of 10 appears only in cCardCost.
    EXPECT_EQ(one("select sCardNo,nCardType,cCardCost,cInputCash,cFreeCost,nICCard,sCstNo,sCstName,sTel,sShopNo,"
                  "nValid,nUpLoad,cSumCost,cSumInput,nExchCount,cCashValue,cInputValue,nValue from tCst_Card"),
              "G0001|1|10|100|20|1|0001260510001|王五|13900000009|0001|1|0|0|120|1|0|100|0");
    EXPECT_EQ(db::Connection::readDateTime(db().scalar("select dtValidity from tCst_Card")),
              QDateTime(QDate(2027, 5, 10), QTime(0, 0)));
    EXPECT_TRUE(dm->CheckCardPassword(QStringLiteral("G0001"), QStringLiteral("12")));
    // The opening journal row has nFlag 0 and the balance after it, 100 + 20 = 120. cCardAmt holds
    // the fee, and cCash and cCredit hold the payment split 60 and 40, which adds up to cCashPay.
    EXPECT_EQ(one("select sCardNo,nCardType,cCashPay,nInputType,cFreeCost,sDocNo,sEmployee,nFlag,cLeftAmt,sExchID,"
                  "sNewShopNo,sShopNo,nPos,nUpLoad,cCardAmt,cCash,cCredit from tCst_CardExchange"),
              "G0001|1|100|-1|20||001|0|120|0001260510000001|0001|0001|1|0|10|60|40");
    // Journal and card must carry the same moment. Two separate readings of the clock could differ
    // and separate an issue from its card.
    EXPECT_EQ(db::Connection::readDateTime(db().scalar("select dtYmd from tCst_CardExchange")),
              db::Connection::readDateTime(db().scalar("select dtRegDate from tCst_Card")));
    // The drawer row starts at 7, so 7 + 10 + 100 = 117. The 40 paid by credit is counted in cCash
    // as well, and cTicket stays at 3.
    EXPECT_EQ(one("select cCash,cTicket from tSal_MoneyBox"), "117|3") << "fee and the whole deposit";
    ASSERT_TRUE(device.card.has_value());
    EXPECT_EQ(device.card->sCardNo, "G0001");
    EXPECT_EQ(device.card->cInputCash, 100);
    EXPECT_EQ(drawer.writes.size(), 1u) << "the drawer opens after the commit";
    EXPECT_TRUE(QFileInfo(printers::lastPdfFile()).absolutePath() == QDir(pdfs.path()).absolutePath())
        << "one issue voucher printed";
    printers::setPdfFolderForTest(QString());
    // After a success the card's number and type are emptied but the member stays in the boxes.
    EXPECT_TRUE(f->edtCardNo->text().isEmpty());
    EXPECT_EQ(f->cbCardType->currentIndex(), -1);
    EXPECT_EQ(f->edtName->text(), "王五");
}

// The member typed is saved with the card: Esc after the issue closes the
// form without asking about it.
TEST_P(CardIssue, EscAfterAnIssueClosesWithoutAQuestion)
{
    auto f = newForm();
    // Key events and focus need a visible, active window, which newForm alone does not give.
    testsupport::showActive(*f);
    fill(*f, 0);
    // setText in fill does not mark a QLineEdit as modified, but typed keys do. The name is
    // therefore emptied and typed again, so that the form has user input it could ask about on
    // Esc.
    f->edtName->clear();
    testsupport::typeInto(f->edtName, QStringLiteral("王五"));
    dialogs.modalHandlers.push_back(payWith("60", "40"));
    f->btnNewCard->click();
    ASSERT_TRUE(dialogs.shown(QStringLiteral("发卡成功"))) << dialogs.joined();
    // The question and the success message of the issue are dropped here, so the check for an
    // empty list below speaks of Esc alone.
    dialogs.messages.clear();
    testsupport::showActive(*f);
    f->edtName->setFocus();
    testsupport::keyAtFocus(Qt::Key_Escape);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.joined();
    EXPECT_FALSE(f->isVisible());
}

TEST_P(CardIssue, NothingIsAskedOrWrittenUntilEveryBoxIsRight)
{
    // This card makes G0009 a number in use for one of the cases. It must exist before the
    // snapshot, or the comparison would count it as a change.
    addCard("G0009", "K9", 0);
    const QStringList before = state();
    // Each case starts from a complete, valid form and spoils one thing, so the message names
    // exactly that fault. In "1O" the second character is the letter O. For 30 February both
    // numbers are within their usual ranges and only the pair is wrong.
    struct Case {
        const char* name;
        std::function<void(TfrmCst_Card&)> spoil;
        const char* message;
    } cases[] = {
        {"no type", [](TfrmCst_Card& f) { f.cbCardType->setCurrentIndex(-1); }, "请选择卡类型"},
        {"no telephone", [](TfrmCst_Card& f) { f.edtTel->clear(); }, "请输入手机号码或电话号码"},
        {"no number", [](TfrmCst_Card& f) { f.edtCardNo->clear(); }, "请输入卡号"},
        {"a number in use", [](TfrmCst_Card& f) { f.edtCardNo->setText("G0009"); }, "该卡号已经存在"},
        {"passwords differ", [](TfrmCst_Card& f) { f.edtPswConf->setText("13"); }, "密码输入不一致"},
        {"fee not a number", [](TfrmCst_Card& f) { f.edtCost->setText("1O"); }, "金额输入错误"},
        {"no birthday", [](TfrmCst_Card& f) { f.edtDay->clear(); }, "生日输入错误"},
        {"30 February", [](TfrmCst_Card& f) { f.edtMonth->setText("2"), f.edtDay->setText("30"); }, "生日输入错误"},
        {"negative deposit", [](TfrmCst_Card& f) { f.edtInputCash->setText("-100"); }, "充值金额输入错误"},
        {"absurd gift", [](TfrmCst_Card& f) { f.edtFreeCost->setText("99999999"); }, "赠送金额输入错误"},
        {"restricted type", [](TfrmCst_Card& f) { f.cbCardType->setCurrentIndex(2); }, "您没有权限发行 贵宾卡"},
    };
    for (const Case& c : cases) {
        dialogs.messages.clear();
        auto f = newForm();
        fill(*f, 0);
        c.spoil(*f);
        f->btnNewCard->click();
        // The whole list is compared, not just its last entry: exactly one message means the
        // refusal came before the question whether to issue.
        EXPECT_EQ(dialogs.texts(), std::vector<QString>{QString::fromUtf8(c.message)}) << c.name;
        EXPECT_EQ(state(), before) << c.name;
    }
    // No case got as far as the payment dialog. The list is not cleared inside the loop, so one
    // check covers all the cases.
    EXPECT_TRUE(dialogs.modalForms.empty());
}

TEST_P(CardIssue, NumberOnlyCardWithoutMoneyTouchesNoDrawerAndNoReader)
{
    dm->nBoxFlag = 1;
    drawer::CaptureDrawer drawer;
    auto f = newForm();
    fill(*f, 1, QStringLiteral("M7"));
    // isHidden tells whether the label itself was hidden and works although the window was never
    // shown. isVisible would be false here in any case.
    EXPECT_FALSE(f->lbActive->isHidden()) << "a type without a unit has no end";
    f->btnNewCard->click();
    ASSERT_TRUE(dialogs.shown(QStringLiteral("发卡成功")));
    EXPECT_TRUE(dialogs.modalForms.empty()) << "no payment dialog for a deposit of 0";
    // With a deposit of 0 the journal row is still written, with zeros, so the card's history has
    // its beginning. The drawer row keeps its 7, and neither the drawer nor the reader is used
    // despite nBoxFlag being 1.
    EXPECT_EQ(one("select cCashPay,cFreeCost,cCardAmt,cCash,cCredit from tCst_CardExchange"), "0|0|0|0|0");
    EXPECT_EQ(one("select nICCard from tCst_Card where dtValidity is null"), "0");
    EXPECT_EQ(one("select cCash from tSal_MoneyBox"), "7");
    EXPECT_EQ(device.writes, 0);
    EXPECT_TRUE(drawer.writes.empty());
}

TEST_P(CardIssue, RightsDecideAmountBoxesAndRestrictedTypes)
{
    // This also removes the rights granted in SetUp. It must happen before newForm, since the
    // amount boxes are checked as disabled right after the form is prepared.
    db().exec("delete from tGroupRight");
    auto f = newForm();
    EXPECT_FALSE(f->edtInputCash->isEnabled());
    EXPECT_FALSE(f->edtFreeCost->isEnabled());
    // Granted while the form is already open, and the issue of the type at index 2 then succeeds.
    // That type is refused without this right in the case "restricted type" above.
    allow(5012);
    dialogs.modalHandlers.push_back(payWith("60", "40")); // never reached: the type's deposit is 0
    fill(*f, 2, QStringLiteral("V1"));
    f->btnNewCard->click();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("发卡成功")));
}

TEST_P(CardIssue, ChipAlreadyWrittenOrRefusedLeavesNothing)
{
    // A chip that carries any number counts as written, so the issue stops with a request to clear
    // it.
    device.card->sCardNo = QStringLiteral("OLD");
    auto f = newForm();
    fill(*f, 0);
    f->btnNewCard->click();
    EXPECT_EQ(dialogs.texts().back(), "该卡不是空卡，请选清卡!");

    device.card = FakeCardDevice::blank();
    device.failWriteAt = 1;
    dialogs.messages.clear();
    // The form is not filled again: a refused issue leaves the boxes as they were, so the second
    // click repeats the same issue with a blank card. This time the refusal comes from the chip
    // write, after the payment.
    dialogs.modalHandlers.push_back(payWith("60", "40"));
    f->btnNewCard->click();
    // The refused write may have changed the card half way: it is erased again.
    EXPECT_EQ(dialogs.texts().back(), "发卡失败：写卡失败\n卡已恢复为原来的内容");
    EXPECT_TRUE(device.card->sCardNo.isEmpty());
    // The database part is undone along with the chip: no card row, and the drawer back at its
    // starting 7.
    EXPECT_EQ(one("select count(*) from tCst_Card"), "0");
    EXPECT_EQ(one("select cCash from tSal_MoneyBox"), "7");
}

TEST_P(CardIssue, EveryFailingStatementLeavesNothingAndABlankChip)
{
    // Built once, outside the repeated action, so the statements that prepare the form are not
    // among those made to fail.
    auto f = newForm();
    const int statements = testsupport::expectAllOrNothing(
        dm->adoCnn, {"tCst_Customer", "tCst_Card", "tCst_CardExchange", "tSal_MoneyBox"},
        [&] {
            dialogs.messages.clear();
            // A round that fails before the payment leaves its handler queued. Without clearing,
            // the next rounds would gather stale answers, and an old success message could pass
            // for a new one.
            dialogs.modalHandlers.clear();
            dialogs.modalHandlers.push_back(payWith("60", "40"));
            fill(*f, 0);
            f->btnNewCard->click();
            return dialogs.shown(QStringLiteral("发卡成功"));
        },
        [&](int n) { EXPECT_TRUE(device.card->sCardNo.isEmpty()) << "statement " << n; });
    // Guards the test itself: if the failure were injected into too few statements, the
    // all-or-nothing check would prove little.
    EXPECT_GT(statements, 5);
    // The last round runs through without a failure, so the chip finally carries the number.
    EXPECT_EQ(device.card->sCardNo, "G0001");
}

TEST_P(CardIssue, ClearingLogsTheBalanceAndErasesTheChip)
{
    addCard("C1", "K1", 1, 30, 40);
    counter::TtCst_CardRec chip;
    // The chip image is taken from the row itself, so the two agree until the test changes one of
    // them.
    ASSERT_TRUE(counter::TtCst_Card(db()).GetRecord(QStringLiteral("C1"), chip));
    db().exec("insert into tCardUse(nType,nPort,nMacType,nBaud,nSts,nPosNo,sShopNo) values(1,0,0,9600,1,1,'0001')");
    device.card = chip;
    auto f = newForm();
    // The first click comes before any read and before the right is granted, yet the answer is to
    // read a card. So the missing card is reported before the missing right.
    f->btnInput->click();
    EXPECT_EQ(dialogs.texts().back(), "请读卡");
    f->btnRead->click();
    EXPECT_EQ(f->edtCardNo->text(), "C1");
    f->btnInput->click();
    EXPECT_EQ(dialogs.texts().back(), "您没有权限");
    // The same open form accepts the next click, so the right is looked up at the click and not
    // kept from the time the form opened.
    allow(3012);
    f->btnInput->click();
    EXPECT_EQ(dialogs.texts().back(), "清卡成功");
    // The log row keeps the amounts that were on the card, 30 and 40, since the chip no longer
    // holds them after the erase.
    EXPECT_EQ(one("select sCardNo,sEmployeeNo,nPosNo,cInputCash,cFreeCost,nID,nUpLoad from tCst_ClearCard"),
              "C1|001|1|30|40|1|0");
    EXPECT_TRUE(device.card->sCardNo.isEmpty());
    EXPECT_EQ(one("select cInputCash from tCst_Card"), "30") << "clearing leaves the card row";

    // A failed erase leaves no log row.
    device.card = chip;
    device.failWriteAt = device.writes + 1;
    // No new read is needed: the form still holds the card from btnRead. The chip was put back
    // above, and the next write is refused, so the failure happens at the erase itself.
    f->btnInput->click();
    EXPECT_TRUE(dialogs.texts().back().startsWith("清卡失败"));
    EXPECT_EQ(one("select count(*) from tCst_ClearCard"), "1");
}

TEST_P(CardIssue, ReadingAnUnknownNumberForgetsTheCardShownBefore)
{
    addCard("N1", "K1", 0);
    // The right to clear is granted here, so the refusal at the end can only come from the
    // forgotten card.
    allow(3012);
    db().exec("insert into tCardUse(nType,nPort,nMacType,nBaud,nSts,nPosNo,sShopNo) values(0,0,0,0,1,1,'0001')");
    auto f = newForm();
    answerNumber("N1");
    f->btnRead->click();
    EXPECT_EQ(f->CurrentCard().sCardNo, "N1");
    answerNumber("NOPE");
    f->btnRead->click();
    EXPECT_EQ(dialogs.texts().back(), "该卡不存在");
    // If N1 were kept as the current card, the clear below would act on a card that is not the one
    // just asked for.
    EXPECT_TRUE(f->CurrentCard().sCardNo.isEmpty());
    EXPECT_EQ(f->edtCardNo->text(), "NOPE") << "the number given, not the card shown before";
    f->btnInput->click();
    EXPECT_EQ(dialogs.texts().back(), "请读卡");
    EXPECT_EQ(one("select count(*) from tCst_ClearCard"), "0");
}

// A chip in an old layout is refused as foreign unless the shop upgrades such
// cards; then the upgrade dialog comes first, and only a card that reads in
// the current layout afterwards is worked on.
TEST_P(CardIssue, OldLayoutCardIsRefusedOrUpgradedFirst)
{
    addCard("C1", "K1", 1);
    counter::TtCst_CardRec old;
    ASSERT_TRUE(counter::TtCst_Card(db()).GetRecord(QStringLiteral("C1"), old));
    // The value 3 marks the image as an old layout in this test; the conversion below sets it to
    // 1, which the form reads as current.
    old.nRecState = 3;
    db().exec("insert into tCardUse(nType,nPort,nMacType,nBaud,nSts,nPosNo,sShopNo) values(1,0,0,9600,1,1,'0001')");
    struct Case {
        const char* name;
        int autoUpdate;
        bool converts; // the upgrade dialog rewrites the chip
        std::vector<QString> messages;
        const char* cardNo;
    } cases[] = {
        {"foreign", 0, false, {"非本系统卡"}, ""},
        {"still old after the dialog", 1, false, {"该卡不存在"}, ""},
        {"upgraded", 1, true, {}, "C1"},
    };
    for (const Case& c : cases) {
        device.card = old;
        // The shop's setting decides the path: 0 refuses the card at once without a dialog, 1
        // opens the upgrade dialog and then reads the card again.
        dm->WriteAutoUpdate(c.autoUpdate);
        dialogs.messages.clear();
        dialogs.modalForms.clear();
        if (c.converts)
            dialogs.modalHandlers.push_back([this](QDialog&) {
                device.card->nRecState = 1;
                // The dialog reports Rejected even though it converted the chip, and the card is
                // still accepted. What counts is the second read, not the dialog's result.
                return int(QDialog::Rejected);
            });
        auto f = newForm();
        f->btnRead->click();
        EXPECT_EQ(dialogs.modalForms.size(), c.autoUpdate == 1 ? 1u : 0u) << c.name;
        EXPECT_EQ(dialogs.texts(), c.messages) << c.name;
        EXPECT_EQ(f->CurrentCard().sCardNo, QString::fromLatin1(c.cardNo)) << c.name;
    }
}

// The TEST_P bodies above run only because the suite is instantiated here; tests added to this
// fixture are picked up automatically.
RUN_ON_BOTH_ENGINES(CardIssue);

// The main window's "发卡" with the real dialogs: the form, the question, the
// payment split and the success message.
class CardIssueWindow : public cardtest::CardShopTest {
protected:
    void SetUp() override
    {
        CardShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        allow(3001);
        allow(3010);
        allow(3016);
        // The main window opens card forms through the form registry, so they must be registered
        // before a window is built.
        RegisterCardCounterForms();
    }
    void TearDown() override
    {
        // The registry is global and outlives the test. The entries are removed before the base
        // class takes the shop down.
        forms::Unregister(QStringLiteral("acNewCards"));
        forms::Unregister(QStringLiteral("acCardInput"));
        CardShopTest::TearDown();
    }
};

TEST_P(CardIssueWindow, IssueFromTheMainWindow)
{
    // The scripted dialogs are switched off, so modal windows run their own event loops and the
    // robot has to answer them from inside.
    ui::installDialogs(nullptr); // the real dialogs
    FakeCardDevice device;
    device.card = FakeCardDevice::blank();
    TfrmMain window(*dm);
    QAction* action = window.Action(QStringLiteral("acNewCards"));
    ASSERT_TRUE(action->isVisible());
    testsupport::Robot robot;
    int formVisits = 0;
    // Called for a window that comes up. It returns true when it has arranged an answer, false for
    // a window it does not know.
    robot.act = [&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            // The click is posted, not made here, so it runs from the dialog's event loop. Passing
            // the box as context drops the call if the box is destroyed first.
            QTimer::singleShot(0, box, [box] {
                // The question has a Yes button; a plain message has none and is simply accepted.
                if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->accept();
            });
            return true;
        }
        if (auto* pay = qobject_cast<TfrmPayInfo*>(w)) {
            QTimer::singleShot(0, pay, [pay] {
                // 70 + 30 matches the deposit of 100 that the type at index 0 brings with it.
                pay->edtCash->setText(QStringLiteral("70"));
                pay->edtCredit->setText(QStringLiteral("30"));
                pay->sbOK->click();
            });
            return true;
        }
        if (auto* form = qobject_cast<TfrmCst_Card*>(w)) {
            // First the issue; when the form is on top again, closing it.
            QTimer::singleShot(0, form, [form, first = formVisits++ == 0] {
                // The first visit was decided when the lambda was made. Closing on a later visit
                // ends the modal form; otherwise trigger() would never return.
                if (!first) {
                    form->btnClose->click();
                    return;
                }
                form->edtName->setText(QStringLiteral("赵六"));
                form->edtTel->setText(QStringLiteral("555"));
                form->edtMonth->setText(QStringLiteral("1"));
                form->edtDay->setText(QStringLiteral("2"));
                form->cbCardType->setCurrentIndex(0);
                form->cbCardTypeChange();
                form->edtCardNo->setText(QStringLiteral("G42"));
                form->btnNewCard->click();
            });
            return true;
        }
        return false;
    };
    robot.start();
    // Blocks until the card form is closed, so the checks below see the finished issue.
    action->trigger();
    // value(0) gives an empty string if the robot saw nothing, so the check fails cleanly instead
    // of reading past the list.
    EXPECT_EQ(robot.seen.value(0), "TfrmCst_Card");
    EXPECT_TRUE(robot.seen.contains("是否发卡\n卡号：G42  工本费：10.00元  底金：100.00元  赠送金额：20.00元"))
        << robot.seen.join(u'|').toStdString();
    EXPECT_TRUE(robot.seen.contains("TfrmPayInfo"));
    EXPECT_TRUE(robot.seen.contains("发卡成功"));
    EXPECT_EQ(one("select sCardNo,cCash,cCredit from tCst_CardExchange"), "G42|70|30");
    EXPECT_EQ(device.card->sCardNo, "G42");
}

// The till's "发卡" and "充值" open the issue and the top-up form, each under
// its own right.
TEST_P(CardIssueWindow, TillButtonsOpenTheCardForms)
{
    TfrmSal_Pay pay(nullptr, *dm, TfrmSal_Pay::NewOrder, TPayOrder{});
    // The pay form is never shown, so isVisible would be false. isVisibleTo asks whether the
    // button would appear if the form did.
    ASSERT_TRUE(pay.btnNewCard->isVisibleTo(&pay));
    ASSERT_TRUE(pay.btnTopUp->isVisibleTo(&pay));
    pay.btnNewCard->click();
    pay.btnTopUp->click();
    // Two clicks but one form: the top-up was refused with a message, because only its own right
    // was missing.
    EXPECT_EQ(dialogs.modalForms, std::vector<QString>{"TfrmCst_Card"});
    EXPECT_EQ(dialogs.texts().back(), "你没权限");
    allow(3017);
    pay.btnTopUp->click();
    EXPECT_EQ(dialogs.modalForms.back(), "TfrmCst_CardInput");
}

RUN_ON_BOTH_ENGINES(CardIssueWindow);

} // namespace
