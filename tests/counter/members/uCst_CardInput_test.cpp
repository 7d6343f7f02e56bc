// Card top-up on both engines: the rows of a top-up (card, member, journal
// row, drawer), the chip and the SMS notice, a failed read for the window
// after the top-up was saved, the refusals before anything is
// written, a gift without a deposit, a card whose member row is missing, every
// statement of a top-up failing in turn (nothing left, the chip as it was),
// and the change of the card's member.

#include "counter/members/uCardForms.h"
#include "counter/members/uCardTopUp.h"
#include "counter/members/uCst_CardInput.h"
#include "counter/members/uPayInfo.h"
#include "tests/counter/members/CardShop.h"
#include "tests/support/FakeCardDevice.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/ModalRobot.h"
#include "platform/drawer/CaptureDrawer.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// googletest finds this overload by argument-dependent lookup, because QString is declared in the
// global namespace too. Without it a failed comparison would print a QString as a container of
// separate characters instead of as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using testsupport::FakeCardDevice;

namespace {

using cardtest::payWith;

// Every test starts from member K1 and card C1, which holds 30 deposited and 40 as a gift, once as
// a row and once as the chip on the fake reader. A test changes row or chip, drives the window or
// TCardTopUp, then compares rows, chip, drawer and notices. Row and chip must be changed together
// where a test wants them to agree.
class CardTopUp : public cardtest::CardShopTest {
protected:
    void SetUp() override
    {
        CardShopTest::SetUp();
        // A skip or a fatal failure in the base set-up only returns from that function, so it is
        // checked again here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Without these two rights the amount boxes stay closed; AmountBoxesFollowTheRights takes
        // them away again.
        allow(3010);
        allow(3016);
        addCustomer("K1", "张三", "13800000000", "", "中山路");
        addCard("C1", "K1", 1, 30, 40);
        // The end date is set before the row is read into the chip image below, so that both carry
        // the same one.
        db().exec("update tCst_Card set dtValidity=:d where sCardNo='C1'",
                  {{"d", QDateTime(QDate(2026, 6, 1), QTime(0, 0))}});
        db().exec("insert into tCardUse(nType,nPort,nMacType,nBaud,nSts,nPosNo,sShopNo) values"
                  "(0,0,0,0,1,1,'0001'),(1,0,0,9600,1,1,'0001')");
        // The chip is filled from the finished row, so row and chip start out equal.
        counter::TtCst_Card(db()).GetRecord(QStringLiteral("C1"), chip);
        device.card = chip;
        // The notifier is static and outlives the fixture, while the lambda holds this; TearDown
        // has to take it out again. Each notice is kept as text|mobile|mode.
        TdmDatabase::SetSmsNotifier([this](const QString& text, const QString& mobile, int mode) {
            sms << text + "|" + mobile + "|" + QString::number(mode);
        });
    }
    void TearDown() override
    {
        // Cleared before the base is torn down, so that no later notice can reach a fixture that
        // is gone.
        TdmDatabase::SetSmsNotifier({});
        CardShopTest::TearDown();
    }

    // Opens the window and clicks its read button. With a card in the device that card is shown;
    // with none the number dialog comes up inside the click, so its answer must be queued before
    // this is called.
    std::unique_ptr<TfrmCst_CardInput> readForm()
    {
        auto f = std::make_unique<TfrmCst_CardInput>(nullptr, 3017, QStringLiteral("充值"));
        f->FormShow();
        f->suiButton3->click();
        return f;
    }
    // The rows of the four tables a top-up writes, for comparing before and after. The blacklist
    // is not among them, so a test may change it without upsetting the comparison.
    QStringList state()
    {
        return testsupport::tableRows(db(), {"tCst_Customer", "tCst_Card", "tCst_CardExchange", "tSal_MoneyBox"});
    }

    // The chip as it was at the start. It is kept apart from the device so that a test can put the
    // card back after a case has changed it.
    counter::TtCst_CardRec chip;
    FakeCardDevice device;
    QStringList sms;
};

TEST_P(CardTopUp, TopUpWritesCardJournalDrawerChipAndNotice)
{
    dm->nBoxFlag = 1;
    // One point for each 3 deposited: 100 / 3 = 33.3, stored as 33 points below.
    dm->cInputValue = Currency::fromInt(3);
    drawer::CaptureDrawer drawer;
    auto f = readForm();
    ASSERT_EQ(f->edtCardNo->text(), "C1");
    EXPECT_EQ(f->edtCardAmt->text(), "30.00");
    EXPECT_EQ(f->edtCardFree->text(), "40.00");
    EXPECT_EQ(f->edtActive->text(), "2026-06-01");
    EXPECT_EQ(f->edtInputCash->text(), "100.00") << "the type's amounts";
    // The type is changed after the read, so type 2 in the card and journal rows shows that the
    // choice on the screen is what gets written.
    f->cbCardType->setCurrentIndex(1);
    f->dtpActive->setDate(QDate(2027, 1, 1));
    // The payment dialog runs inside the click, so its answer is queued first. The 60 in cash and
    // 40 on credit make up the deposit of 100.
    dialogs.modalHandlers.push_back(payWith("60", "40"));
    f->suiButton2->click();
    ASSERT_TRUE(dialogs.shown(QStringLiteral("充值成功"))) << dialogs.texts().back().toStdString();

    // 30 + 100 = 130 deposited and 40 + 20 = 60 as gifts, 190 together.
    EXPECT_EQ(one("select nCardType,cInputCash,cFreeCost,cSumInput,nExchCount,nValue,nValid,nUpLoad from tCst_Card"),
              "2|130|60|190|2|33|1|0");
    EXPECT_EQ(db::Connection::readDateTime(db().scalar("select dtValidity from tCst_Card")),
              QDateTime(QDate(2027, 1, 1), QTime(0, 0)));
    // The journal keeps the whole deposit of 100 in cCashPay and its two parts, 60 and 40, in
    // cCash and cCredit. cLeftAmt is the balance after the top-up, gifts included: 130 + 60 = 190.
    EXPECT_EQ(one("select sCardNo,nCardType,cCashPay,nInputType,cFreeCost,sDocNo,sEmployee,nFlag,cLeftAmt,sExchID,"
                  "sNewShopNo,sShopNo,nPos,nUpLoad,cCardAmt,cCash,cCredit from tCst_CardExchange"),
              "C1|2|100|-1|20||001|1|190|0001260510000001|0001|0001|1|0|0|60|40");
    // The drawer held 7 before, so 7 + 60 = 67; the 40 on credit never reach it.
    EXPECT_EQ(one("select cCash,cTicket from tSal_MoneyBox"), "67|3") << "the cash part only";
    EXPECT_EQ(db::Connection::readDateTime(db().scalar("select dtLastTime from tCst_Customer")),
              QDateTime(QDate(2026, 5, 10), QTime(9, 30)));
    // The chip must end with the same amounts as the row.
    EXPECT_EQ(device.card->cInputCash, 130);
    EXPECT_EQ(device.card->cFreeCost, 60);
    EXPECT_EQ(sms, QStringList{"您的卡号C1 充值100元赠送20元,卡内余额190元,2026-05-10|13800000000|0"});
    EXPECT_EQ(drawer.writes.size(), 1u);
    EXPECT_EQ(f->edtCardAmt->text(), "130.00") << "the card is shown again";
}

// The read that shows the card again after "充值成功" fails: the clerk reads
// that the top-up is saved, not a bare database error.
TEST_P(CardTopUp, AFailedReadAfterTheTopUpSaysTheTopUpIsSaved)
{
    auto f = readForm();
    dialogs.modalHandlers.push_back(payWith("100", ""));
    // A text returned by the hook fails the statement with that error, an empty one lets it run.
    // It fails only selects issued once the success message has been shown, so the top-up itself
    // is saved undisturbed.
    dm->adoCnn.setStatementHook([&](const QString& sql) {
        const bool afterTheTopUp = dialogs.shown(QStringLiteral("充值成功"));
        return afterTheTopUp && sql.trimmed().startsWith(QStringLiteral("select"), Qt::CaseInsensitive)
                   ? QStringLiteral("disk I/O error")
                   : QString();
    });
    f->suiButton2->click();
    // Removed before the row is read back, so that the injected error meets only the window's own
    // read.
    dm->adoCnn.setStatementHook({});
    ASSERT_TRUE(dialogs.shown(QStringLiteral("充值成功"))) << dialogs.joined();
    EXPECT_TRUE(dialogs.texts().back().startsWith(QStringLiteral("充值已保存"))) << dialogs.joined();
    EXPECT_EQ(one("select cInputCash from tCst_Card"), "130");
}

// The validity shown is the card's own: its end date, or "无限期" for a card
// without one. F2 from the amounts tops up, and the payment it asks for is
// captioned for a top-up.
TEST_P(CardTopUp, ShowsTheCardsOwnValidityAndF2TopsUp)
{
    auto f = readForm();
    EXPECT_TRUE(f->rb2->isChecked());
    EXPECT_TRUE(f->dtpActive->isEnabled());
    EXPECT_EQ(f->dtpActive->date(), QDate(2026, 6, 1));
    // The end is taken off both row and chip, so that the two still agree when the card is read
    // again.
    db().exec("update tCst_Card set dtValidity=NULL where sCardNo='C1'");
    device.card->dtValidity = QDateTime();
    f->suiButton3->click();
    EXPECT_EQ(f->edtActive->text(), QStringLiteral("无限期"));
    EXPECT_TRUE(f->rb1->isChecked());
    EXPECT_FALSE(f->dtpActive->isEnabled());

    // The shortcut goes to the widget that has the focus, and that needs an active window.
    testsupport::showActive(*f);
    f->edtInputCash->setFocus();
    QString caption;
    // Notes the caption while the dialog is open, then hands the same dialog to payWith for its
    // answer.
    dialogs.modalHandlers.push_back([&caption](QDialog& d) {
        caption = d.windowTitle();
        return payWith("", "")(d);
    });
    testsupport::shortcutAtFocus(Qt::Key_F2, Qt::NoModifier);
    EXPECT_TRUE(dialogs.shown(QStringLiteral("充值成功"))) << dialogs.joined();
    EXPECT_EQ(caption, QStringLiteral("卡充值"));
    EXPECT_FALSE(db::Connection::readDateTime(db().scalar("select dtValidity from tCst_Card")).isValid())
        << "a card without an end keeps none";
}

// The number box is where the clerk starts: Enter reads the card, which
// shows its points too; typing over the number forgets the card shown, so a
// top-up never goes to a card other than the one on the screen.
TEST_P(CardTopUp, TheNumberBoxReadsOnEnterAndTypingOverItForgetsTheCard)
{
    db().exec("update tCst_Card set nValue=8 where sCardNo='C1'");
    device.card->nValue = 8;
    // Built by hand instead of through readForm, because here Enter in the number box has to do
    // the reading, not the button.
    TfrmCst_CardInput f(nullptr, 3017, QStringLiteral("充值"));
    f.FormShow();
    testsupport::typeInto(f.edtCardNo, QStringLiteral("C1"));
    testsupport::pressEnter(f.edtCardNo);
    ASSERT_EQ(f.CurrentCard().sCardNo, "C1");
    EXPECT_EQ(f.edtCardAmt->text(), "30.00");
    EXPECT_EQ(f.edtValue->text(), "8");
    // Tab passes the figures by: from the number straight to the amount.
    testsupport::showActive(f);
    f.edtCardNo->setFocus();
    testsupport::keyAtFocus(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.edtInputCash);

    // One typed character is enough: the number no longer matches the card that was read, so the
    // card and its figures are dropped.
    testsupport::typeInto(f.edtCardNo, QStringLiteral("9"));
    EXPECT_TRUE(f.CurrentCard().sCardNo.isEmpty());
    EXPECT_EQ(f.edtCardAmt->text(), QString());
    // Cleared so that the comparison below sees only what the top-up click says.
    dialogs.messages.clear();
    f.suiButton2->click();
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("请读卡")});
}

// The cases share one database and build on each other: "returned" updates the blacklist row that
// "lost" inserted, and "amount" deletes it so that the later cases get past the blacklist check.
// They can't be reordered or run singly without changing their preparation.
TEST_P(CardTopUp, RefusalsWriteNothing)
{
    const QStringList before = state();
    struct Case {
        const char* name;
        std::function<void(TfrmCst_CardInput&)> prepare;
        const char* message;
    } cases[] = {
        {"lost", [this](TfrmCst_CardInput&) { db().exec("insert into tCst_CardHanged(sCardNo,nType) values('C1',0)"); },
         "该卡已挂失"},
        {"returned", [this](TfrmCst_CardInput&) { db().exec("update tCst_CardHanged set nType=1 where sCardNo='C1'"); },
         "该卡已经退卡"},
        {"amount",
         [this](TfrmCst_CardInput& f) {
             db().exec("delete from tCst_CardHanged");
             f.edtInputCash->setText("12a");
         },
         "金额转换错误"},
        {"negative gift", [](TfrmCst_CardInput& f) { f.edtFreeCost->setText("-1"); }, "金额转换错误"},
        {"another card on the reader", [this](TfrmCst_CardInput&) { device.card->sCardNo = "C2"; },
         "卡号不一致，请重新读卡"},
        {"payment cancelled", [](TfrmCst_CardInput&) {}, "是否充值\n卡号：C1  充值金额：100.00元  赠送金额：20.00元"},
    };
    for (const Case& c : cases) {
        // The case with another card on the reader leaves C2 in the device, so each case starts
        // again from the kept image.
        device.card = chip;
        dialogs.messages.clear();
        auto f = readForm();
        dialogs.messages.clear();
        // The preparation comes after the read: the card was good when it was shown, and the
        // refusal has to come from a check made at the top-up.
        c.prepare(*f);
        f->suiButton2->click();
        EXPECT_EQ(dialogs.texts().back(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(state().mid(0), before) << c.name;
        // The count runs on through all cases, so a stray chip write in one case fails the later
        // ones as well.
        EXPECT_EQ(device.writes, 0) << c.name;
    }
    EXPECT_TRUE(sms.isEmpty());
}

// With no deposit there is nothing to pay, so no payment dialog may open and the drawer keeps its
// 7. The balance is 30 + 40 + 20 = 90.
TEST_P(CardTopUp, GiftWithoutDepositTakesNoMoneyAndEarnsNoPoints)
{
    // The same setting as in the test where the drawer is opened once, so the empty capture below
    // comes from the missing deposit.
    dm->nBoxFlag = 1;
    drawer::CaptureDrawer drawer;
    auto f = readForm();
    f->edtInputCash->setText("0");
    f->edtFreeCost->setText("20");
    f->suiButton2->click();
    ASSERT_TRUE(dialogs.shown(QStringLiteral("充值成功")));
    EXPECT_TRUE(dialogs.modalForms.empty());
    EXPECT_EQ(one("select cCashPay,cFreeCost,cCash,cCredit,cLeftAmt from tCst_CardExchange"), "0|20|0|0|90");
    EXPECT_EQ(one("select cInputCash,cFreeCost,nValue from tCst_Card"), "30|60|0");
    EXPECT_EQ(one("select cCash from tSal_MoneyBox"), "7");
    EXPECT_TRUE(drawer.writes.empty());
}

TEST_P(CardTopUp, NumberOnlyCardKeepsNoEndAndGetsItsMissingMember)
{
    addCard("N1", "K404", 0, 5, 0);
    // With nothing on the reader the read asks for a number, and the answer is queued before
    // readForm clicks the button.
    device.card.reset();
    answerNumber("N1");
    auto f = readForm();
    ASSERT_EQ(f->edtCardNo->text(), "N1");
    EXPECT_EQ(f->edtActive->text(), "无限期");
    // A date is picked although the card has no end; the row must still hold NULL after the
    // top-up.
    f->dtpActive->setDate(QDate(2030, 1, 1));
    f->edtFreeCost->setText("0");
    dialogs.modalHandlers.push_back(payWith("100", ""));
    f->suiButton2->click();
    ASSERT_TRUE(dialogs.shown(QStringLiteral("充值成功")));
    // 5 + 100 = 105, and the condition on dtValidity makes the query find nothing if an end was
    // written.
    EXPECT_EQ(one("select cInputCash from tCst_Card where sCardNo='N1' and dtValidity is null"), "105");
    // K404 had no row. The top-up makes one, with the name and telephone the card carries.
    EXPECT_EQ(one("select sNo,sName,sTel1,nSex from tCst_Customer where sNo='K404'"), "K404|张三|13800000000|0");
    EXPECT_EQ(one("select cCash from tSal_MoneyBox"), "107");
}

// The top-up's transaction (the form reads and shows the card again after it).
TEST_P(CardTopUp, EveryFailingStatementLeavesNothingAndTheChipAsItWas)
{
    // Created outside the repeated action, so that only the statements of the top-up are failed
    // and counted.
    auto cards = cardforms::NewCardObject(*dm);
    const int statements = testsupport::expectAllOrNothing(
        dm->adoCnn, {"tCst_Customer", "tCst_Card", "tCst_CardExchange", "tSal_MoneyBox"},
        [&] {
            // The action runs once for each failing statement; without this the messages of
            // earlier runs would add up and break the count of one below.
            dialogs.messages.clear();
            TCardTopUpInput in;
            // Taken from the device in each run, so a chip left changed by a failed run would show
            // up in the next.
            in.card = *device.card;
            in.deposit = Currency::fromInt(100);
            in.gift = Currency::fromInt(20);
            in.cashPart = in.deposit;
            in.newEnd = QDate(2027, 1, 1);
            return TCardTopUp(*dm, *cards).TopUp(in);
        },
        [&](int n) {
            EXPECT_EQ(device.card->cInputCash, 30) << "statement " << n;
            // One message, and it says why: no box of the failed write's own.
            ASSERT_EQ(dialogs.messages.size(), 1u) << "statement " << n;
            EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("injected fault")))
                << "statement " << n << ": " << dialogs.messages[0].text.toStdString();
        });
    // Guards against an empty pass: with no statements found, nothing would have been made to
    // fail.
    EXPECT_GT(statements, 5);
    // Only the last run, with no fault, goes through: 30 + 100 = 130. A second deposit that had
    // slipped through would show here.
    EXPECT_EQ(device.card->cInputCash, 130);
    EXPECT_EQ(one("select cInputCash,cFreeCost from tCst_Card where sCardNo='C1'"), "130|60");
}

TEST_P(CardTopUp, MemberChangeWritesMemberCardRowAndChip)
{
    auto f = readForm();
    // 30 February is refused and 29 February is accepted: the date is stored with the year 2000, a
    // leap year, so that day exists.
    f->edtMonth->setText("2");
    f->edtDay->setText("30");
    f->suiButton1->click();
    EXPECT_EQ(dialogs.texts().back(), "生日格式输入错误");
    f->edtDay->setText("29");
    f->edtCstName->setText(QStringLiteral("张三丰"));
    f->edtTel->setText(QStringLiteral("777"));
    f->suiButton1->click();
    ASSERT_EQ(dialogs.texts().back(), "更新成功");
    EXPECT_EQ(one("select sName,sTel1 from tCst_Customer where sNo='K1'"), "张三丰|777");
    EXPECT_EQ(db::Connection::readDateTime(db().scalar("select dtBirthDay from tCst_Customer where sNo='K1'")).date(),
              QDate(2000, 2, 29));
    // The card row and the chip hold their own copies of name and telephone, so a change has to
    // reach all three places.
    EXPECT_EQ(one("select sCstName,sTel from tCst_Card where sCardNo='C1'"), "张三丰|777");
    EXPECT_EQ(device.card->sCstName, "张三丰");

    // Counted from the writes made so far, so the very next chip write fails. The member row must
    // then be rolled back and the chip given its former content.
    device.failWriteAt = device.writes + 1;
    f->edtCstName->setText(QStringLiteral("李四"));
    f->suiButton1->click();
    EXPECT_EQ(dialogs.texts().back(), "更新会员信息失败：写卡失败\n卡已恢复为原来的内容");
    EXPECT_EQ(one("select sName from tCst_Customer where sNo='K1'"), "张三丰");
    EXPECT_EQ(device.card->sCstName, "张三丰") << "the half-written chip holds its old image again";
}

// A read that finds no card leaves nothing of the card shown before to top up
// or change.
TEST_P(CardTopUp, ReadingAnUnknownNumberForgetsTheCardShownBefore)
{
    auto f = readForm();
    ASSERT_EQ(f->edtCardNo->text(), "C1");
    device.card.reset(); // nothing on the reader: the number dialog
    answerNumber("NOPE");
    f->suiButton3->click();
    EXPECT_EQ(dialogs.texts().back(), "该卡不存在");
    EXPECT_TRUE(f->CurrentCard().sCardNo.isEmpty());
    for (const QLineEdit* e : {f->edtCardNo, f->edtCardType, f->edtCardAmt, f->edtCardFree, f->edtActive}) {
        EXPECT_TRUE(e->text().isEmpty()) << e->text().toStdString();
    }
    const QStringList before = state();
    f->suiButton2->click();
    EXPECT_EQ(dialogs.texts().back(), "请读卡");
    // A valid birthday is filled in, so that the refusal can only be about the missing card and
    // not about the date.
    f->edtMonth->setText("1");
    f->edtDay->setText("1");
    f->suiButton1->click();
    EXPECT_EQ(dialogs.texts().back(), "请读卡");
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(dialogs.modalForms.size() == 1u) << "only the number dialog";
}

// The deposit box needs right 3010 and the gift box right 3016.
TEST_P(CardTopUp, AmountBoxesFollowTheRights)
{
    struct Case {
        std::vector<int> rights;
        bool deposit, gift;
    } cases[] = {{{}, false, false}, {{3010}, true, false}, {{3016}, false, true}, {{3010, 3016}, true, true}};
    for (const Case& c : cases) {
        // Removes the rights given in the set-up too, so each case holds exactly the ones it
        // lists.
        db().exec("delete from tGroupRight");
        for (int r : c.rights)
            grant(1, r, true); // the functions are there from the set-up
        // A new window for each case, opened after the rights are in place, so that nothing
        // carries over from the case before.
        auto f = readForm();
        EXPECT_EQ(f->edtInputCash->isEnabled(), c.deposit) << c.rights.size();
        EXPECT_EQ(f->edtFreeCost->isEnabled(), c.gift) << c.rights.size();
        EXPECT_EQ(f->edtInputCash->text(), "100.00") << "a closed box keeps the type's amount";
    }
}

RUN_ON_BOTH_ENGINES(CardTopUp);

} // namespace
