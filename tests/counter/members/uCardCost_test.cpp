// Direct deduction on both engines: bonus first, the rows and the chip of a
// deduction, its refusals, a card known only from its chip, every statement
// failing in turn, a failed chip write, and the window with real dialogs.

#include "tests/counter/members/MemberShop.h"
#include "tests/support/FakeCardDevice.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/PdfText.h"

#include "platform/printers/Printers.h"

#include "counter/members/uCardCost.h"
#include "tests/support/Money.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using counter::TfrmCardCost;
using testsupport::FakeCardDevice;
using testsupport::ScriptedDialogs;

namespace {

// The 30 of bonus is used up before the principal is touched. A charge of 50 takes 30 from
// cFreeCost and 20 from cInputCash, leaving 80 and 0; a charge of 20 leaves 100 and 10. The
// exchange count rises from 2 to 3 even when the amount is 0.
TEST(DeductBonusFirst, BonusPaysFirst)
{
    struct Case {
        Currency amount, principal, bonus;
    } cases[] = {{50_cy, 80_cy, 0_cy}, {20_cy, 100_cy, 10_cy}, {0_cy, 100_cy, 30_cy}, {130_cy, 0_cy, 0_cy}};
    for (const Case& c : cases) {
        counter::TtCst_CardRec card;
        card.cInputCash = Currency::fromInt(100);
        card.cFreeCost = Currency::fromInt(30);
        card.nExchCount = 2;
        counter::DeductBonusFirst(card, c.amount);
        EXPECT_EQ(card.cInputCash, c.principal) << c.amount;
        EXPECT_EQ(card.cFreeCost, c.bonus) << c.amount;
        EXPECT_EQ(card.cSumCost, c.amount);
        EXPECT_EQ(card.nExchCount, 3);
    }
}

// Each test starts with card M1 on the fake reader, holding 100 of principal and 30 of bonus, with
// matching rows in the database. The member chip keeps the untouched image, so that a test can put
// it back on the reader between attempts.
class CardCostTest : public testsupport::MemberShopTest {
protected:
    void SetUp() override
    {
        MemberShopTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so the rest
        // of this one would otherwise run on a shop that was not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->nICMk = 2;
        useMifareAndTypedNumbers();
        chip = addCard(QStringLiteral("M1"), 100, 30, 2);
        device.card = chip;
    }
    // Goes through the window as a cashier would: read the card, fill in the slip number and the
    // amount, charge. beforeCost runs after the reading and before the charge, the gap in which
    // the card or its rows may change. The result is true only if the success message was shown.
    bool deduct(const QString& amount, ScriptedDialogs& dialogs, const std::function<void()>& beforeCost = {})
    {
        TfrmCardCost form;
        form.btnReadClick();
        form.edtHandNo->setText(QStringLiteral("H-9"));
        form.edtMoneyPutIn->setText(amount);
        if (beforeCost)
            beforeCost();
        form.btnCostClick();
        return dialogs.shown(QStringLiteral("扣款成功"));
    }
    // Each entry carries its own sort order, so that two snapshots taken with state() can be
    // compared as they are.
    const QStringList tables = {"tCst_Card order by sCardNo", "tCst_CardExchange order by sExchID",
                                "tCst_Customer order by sNo"};
    FakeCardDevice device;
    counter::TtCst_CardRec chip;
};

TEST_P(CardCostTest, ChargesTheCardAndItsChip)
{
    ScriptedDialogs dialogs;
    ASSERT_TRUE(deduct(QStringLiteral("50"), dialogs));
    // The journal row books the whole 50 as cCashPay and 0 as cFreeCost, although 30 of it came
    // out of the bonus. cLeftAmt is principal and bonus together after the charge: 130 - 50 = 80.
    EXPECT_EQ(one("select sCardNo,nCardType,cCashPay,cFreeCost,sDocNo,nFlag,cLeftAmt,sEmployee,sNewShopNo,nPos "
                  "from tCst_CardExchange"),
              "M1|0|50|0|H-9|4|80|001|0002|1");
    EXPECT_EQ(one("select cInputCash,cFreeCost,cSumCost,nExchCount from tCst_Card"), "80|0|50|4");
    EXPECT_EQ(db::Connection::readDateTime(db().scalar("select dtLastTime from tCst_Customer")), Clock::now());
    EXPECT_EQ(device.card->cInputCash, 80_cy);
    EXPECT_EQ(device.card->cFreeCost, 0_cy);
}

TEST_P(CardCostTest, PrintsTheDeductionTicket)
{
    dm->nCardInputs = 1;
    dm->sTitle = QStringLiteral("洁衣坊");
    QTemporaryDir pdfs;
    printers::setPdfFolderForTest(pdfs.path());
    ScriptedDialogs dialogs;
    ASSERT_TRUE(deduct(QStringLiteral("50"), dialogs));
    const QString printed = testsupport::pdfTextWithoutBlanks(printers::lastPdfFile());
    // The folder is set back because pdfs deletes its directory at the end of the test, and later
    // tickets must not be sent there.
    printers::setPdfFolderForTest({});
    for (const char* line : {"洁衣坊", "会员卡扣款凭据", "手工单号：H-9", "经办人：001", "卡号:M1", "名称:金卡",
                             "扣款金额:50.00元", "卡内余额:80.00元", "店号:0001"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(line))) << line << " in " << printed.toStdString();
}

TEST_P(CardCostTest, TheWideStylesTicketGoesOnTheWideRoll)
{
    dm->nCardInputs = 1;
    QTemporaryDir pdfs;
    printers::setPdfFolderForTest(pdfs.path());
    struct Case {
        int style;
        double widthMm;
    } cases[] = {{0, 58}, {1, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        dm->nPrintor = c.style;
        // The chip as the last deduction left it: an older image is refused.
        ScriptedDialogs dialogs;
        ASSERT_TRUE(deduct(QStringLiteral("1"), dialogs));
        // The page size is in points of 1/72 inch, so the width times 25.4 / 72 gives millimetres:
        // about 227 points for the 80 mm roll. The tolerance of 1 mm absorbs rounding.
        EXPECT_NEAR(testsupport::pdfInfo(printers::lastPdfFile()).pageSize.width() * 25.4 / 72, c.widthMm, 1)
            << "the 42 dashes of the wide style fit the page";
    }
    printers::setPdfFolderForTest({});
}

TEST_P(CardCostTest, ZeroStillCountsATransaction)
{
    ScriptedDialogs dialogs;
    // An amount of 0 is not refused: the journal gets a row with nothing paid and the full 130
    // left, and the card's exchange count goes up as for any other charge.
    ASSERT_TRUE(deduct(QStringLiteral("0"), dialogs));
    EXPECT_EQ(one("select cCashPay,cLeftAmt from tCst_CardExchange"), "0|130");
    EXPECT_EQ(one("select nExchCount from tCst_Card"), "4");
}

TEST_P(CardCostTest, ACardKnownOnlyFromItsChipGetsItsRows)
{
    // With both rows gone, the chip is the one source left for the balance and the member. The
    // charge of 10 comes off the bonus, so the new card row holds 100 and 20.
    db().exec("delete from tCst_Card");
    db().exec("delete from tCst_Customer");
    ScriptedDialogs dialogs;
    ASSERT_TRUE(deduct(QStringLiteral("10"), dialogs));
    EXPECT_EQ(one("select sCardNo,cInputCash,cFreeCost from tCst_Card"), "M1|100|20");
    EXPECT_EQ(one("select sNo,sName,sTel1,sIDCard,nSex from tCst_Customer"), "K001|张三|13800000000|A123|0");
}

TEST_P(CardCostTest, RefusesWhatCannotBeCharged)
{
    struct Case {
        const char* name;
        const char* amount;
        std::function<void()> prepare;
        const char* message;
        bool afterRead = false; // the change comes between reading and charging
    } cases[] = {
        {"negative", "-5", [] {}, "金额转换错误"},
        {"not a number", "5元", [] {}, "金额转换错误"},
        {"more than the balance", "130.01", [] {}, "余额不足"},
        {"lost", "5", [&] { hang(QStringLiteral("M1"), 0); }, "该卡已挂失"},
        {"returned", "5", [&] { hang(QStringLiteral("M1"), 1); }, "该卡已挂失"},
        {"expired yesterday", "5",
         [&] {
             // The date goes on both the row and the chip, so the two agree and the expiry alone
             // is the reason for the refusal.
             db().exec("update tCst_Card set dtValidity=:d", {{"d", QDateTime(QDate(2026, 5, 9), QTime(23, 0))}});
             device.card->dtValidity = QDateTime(QDate(2026, 5, 9), QTime(23, 0));
         },
         "该卡已过期"},
        {"another card on the reader", "5",
         [&] {
             counter::TtCst_CardRec other = chip;
             other.sCardNo = QStringLiteral("M2");
             device.card = other;
         },
         "卡号不一致", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous case did to the loss table, the validity and the reader, so
        // that each case meets just its own obstacle.
        db().exec("delete from tCst_CardHanged");
        db().exec("update tCst_Card set dtValidity=null");
        device.card = chip;
        if (!c.afterRead)
            c.prepare();
        QStringList before;
        ScriptedDialogs dialogs;
        EXPECT_FALSE(deduct(QString::fromUtf8(c.amount), dialogs, [&] {
            if (c.afterRead)
                c.prepare();
            // Taken after prepare has run, since a case may itself change tCst_Card (the expired
            // one does). Whatever differs afterwards was written by the refused charge.
            before = state(tables);
        }));
        EXPECT_TRUE(dialogs.shown(QString::fromUtf8(c.message)));
        EXPECT_EQ(state(tables), before);
    }
    EXPECT_EQ(device.writes, 0);
}

TEST_P(CardCostTest, ValidUntilTodayIsAccepted)
{
    // Validity is judged by the day: midnight at the start of 10 May still passes, while 23:00 on
    // 9 May is refused in RefusesWhatCannotBeCharged.
    db().exec("update tCst_Card set dtValidity=:d", {{"d", QDateTime(QDate(2026, 5, 10), QTime(0, 0))}});
    device.card->dtValidity = QDateTime(QDate(2026, 5, 10), QTime(0, 0));
    ScriptedDialogs dialogs;
    EXPECT_TRUE(deduct(QStringLiteral("5"), dialogs));
}

TEST_P(CardCostTest, AnyFailingStatementLeavesNothing)
{
    const int statements = testsupport::expectAllOrNothing(
        dm->adoCnn, tables,
        [&] {
            // The charge is tried again for every statement that is made to fail, so each attempt
            // needs the original chip back on the reader.
            device.card = chip;
            ScriptedDialogs dialogs;
            return deduct(QStringLiteral("50"), dialogs);
        },
        [&](int) { EXPECT_EQ(device.card->cFreeCost, 30_cy) << "the chip keeps its balance"; });
    // Guards the test itself: if hardly any statement had been made to fail, the checks above
    // would pass without proving much.
    EXPECT_GT(statements, 5);
}

TEST_P(CardCostTest, AFailedChipWriteRollsBack)
{
    device.failWriteAt = 1;
    const QStringList before = state(tables);
    ScriptedDialogs dialogs;
    EXPECT_FALSE(deduct(QStringLiteral("50"), dialogs));
    EXPECT_TRUE(dialogs.shown(QStringLiteral("充值失败\n卡内数据已恢复"))) << "the half-written chip is put back";
    EXPECT_EQ(state(tables), before);
}

TEST_P(CardCostTest, WindowWithRealDialogs)
{
    useRealDialogs();
    dm->nCardInputs = 0;
    TfrmCardCost form;
    form.show();
    QApplication::processEvents(); // the first activation reads the card
    EXPECT_EQ(form.edtCardNo->text(), "M1");
    EXPECT_EQ(form.edtCardFree->text(), "30.00");
    form.edtMoneyPutIn->setText(QStringLiteral("20"));
    QStringList texts;
    // The answers are lined up before the click because click() returns only once both boxes, the
    // question and the success message, have been closed.
    testsupport::answerBoxes({QMessageBox::YesRole, QMessageBox::AcceptRole}, &texts);
    form.btnCost->click();
    EXPECT_EQ(texts, QStringList({"是否扣款\n卡号：M1  扣款金额：20.00元", "扣款成功"}));
    EXPECT_EQ(form.edtCardFree->text(), "10.00") << "the card is shown again";
}

// Another counter charged the card by its number after this one read the
// chip: the chip is now older than its row and is refused, nothing written.
TEST_P(CardCostTest, AChipOlderThanItsRowIsRefused)
{
    ScriptedDialogs dialogs;
    EXPECT_FALSE(deduct(QStringLiteral("50"), dialogs, [&] {
        // The second connection takes 10 from the row and raises its nExchCount, so the row is one
        // exchange ahead of the image that the form read from the chip.
        auto other = shop().openAnother();
        other->exec("update tCst_Card set cInputCash=cInputCash-10,nExchCount=nExchCount+1 where sCardNo='M1'");
    }));
    EXPECT_TRUE(dialogs.shown(counter::OldChipImageText()));
    EXPECT_EQ(one("select count(*) from tCst_CardExchange"), "0");
    // The 90 is the other counter's charge alone (100 - 10); a charge that slipped through here
    // would have lowered it further. Formatting through Currency keeps the comparison free of how
    // each engine writes the number.
    EXPECT_EQ(Currency::fromDouble(one("select cInputCash from tCst_Card").toDouble()).toString(2), "90.00");
    EXPECT_TRUE(device.written.empty());
}

RUN_ON_BOTH_ENGINES(CardCostTest);

} // namespace
