// Points redemption on both engines: each kind's rows, the points check,
// refused input, the card swapped between reading and redeeming, every
// statement failing in turn, and the window with real dialogs.

#include "tests/counter/members/MemberShop.h"
#include "tests/support/FakeCardDevice.h"
#include "tests/support/FaultInjection.h"

#include "counter/members/uCst_CustValueProc.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using counter::TfrmCst_CustValueProc;
using testsupport::FakeCardDevice;
using testsupport::ScriptedDialogs;

namespace {

// Fixture with one member card, M1, holding 100 deposit, 20 bonus and 12 points. The chip on the
// reader is a copy of its row, and chip keeps that first image so that a test can put it back.
class PointsTest : public testsupport::MemberShopTest {
protected:
    void SetUp() override
    {
        MemberShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec("insert into tCardUse(nType,nSts,nPort,nMacType,nBaud,nPosNo,sShopNo) values(2,1,0,2,0,1,'0001')");
        chip = addCard(QStringLiteral("M1"), 100, 20, 2);
        device.card = chip;
    }
    // Reads the card, fills the kind's page and redeems.
    bool redeem(int kind, const QString& points, const QString& amount, ScriptedDialogs& dialogs,
                const std::function<void(TfrmCst_CustValueProc&)>& beforeOk = {})
    {
        // The form lives only for one redemption, so nothing read or typed carries over to the
        // next call.
        TfrmCst_CustValueProc form(nullptr, 3008, QStringLiteral("积分兑换"));
        form.show();
        form.btnReadClick();
        form.cbType->setCurrentIndex(kind);
        // Indexed by kind, the position in cbType. The fifth entry is edtCstValue6, so the box
        // names do not follow the kinds throughout.
        QLineEdit* pointBoxes[] = {form.edtCstValue1, form.edtCstValue2, form.edtCstValue3, form.edtCstValue4,
                                   form.edtCstValue6};
        pointBoxes[kind]->setText(points);
        QLineEdit* amountBoxes[] = {form.edtCash, form.edtTicket, form.edtCardCost};
        // Only kinds 0 to 2 have an amount box, and the array ends there. Kind 3 takes a card type
        // and kind 4 takes the text of amount as its remarks.
        if (kind <= 2)
            amountBoxes[kind]->setText(amount);
        if (kind == 3)
            form.cbCardType->setCurrentIndex(1);
        if (kind == 4)
            form.edtRemarks->setText(amount);
        // Runs between reading and redeeming, the moment in which a card can be swapped or its row
        // changed elsewhere.
        if (beforeOk)
            beforeOk(form);
        form.btnOkClick();
        return dialogs.shown(QStringLiteral("积分馈赠成功"));
    }
    // Each table has a fixed order, so two snapshots differ only when the rows do and not because
    // an engine returned them differently.
    const QStringList tables = {"tCst_Card order by sCardNo", "tCst_CardExchange order by sExchID",
                                "tCst_CstValueProc order by sCardNo"};
    FakeCardDevice device;
    counter::TtCst_CardRec chip;
};

TEST_P(PointsTest, EachKindWritesItsRows)
{
    // The card starts with 12 points. Redeeming 12.7 is logged as 12.7 and leaves 0, while 13 is
    // refused in a later test. Kind 4 is stored as nProcType 5, and only kind 2 changes the bonus,
    // 20 + 50 = 70, with a journal row.
    struct Case {
        int kind;
        const char* points;
        const char* amount;
        const char* row;  // nProcType|cCstValue|cAmt|nCardType|sRemarks
        const char* card; // nValue|cFreeCost|nCardType
        int journalRows;
    } cases[] = {
        {0, "5", "8", "0|5|8|0|馈赠现金:8.00", "7|20|1", 0},
        {1, "12.7", "3", "1|12.7|3|0|馈赠券:3.00", "0|20|1", 0},
        {2, "2", "50", "2|2|50|0|馈赠储值:50.00", "10|70|1", 1},
        {3, "1", "", "3|1|0|2|卡升级:金卡升级到磁卡", "11|20|2", 0},
        {4, "1", "雨伞一把", "5|1|0|0|雨伞一把", "11|20|1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        db().exec("delete from tCst_CstValueProc");
        db().exec("delete from tCst_CardExchange");
        // Row and chip go back to the same starting point for each case. Their exchange counts
        // must agree, as a chip behind its row is refused.
        db().exec("update tCst_Card set nValue=12,cFreeCost=20,nCardType=1,nExchCount=3");
        device.card = chip;
        ScriptedDialogs dialogs;
        ASSERT_TRUE(redeem(c.kind, QString::fromUtf8(c.points), QString::fromUtf8(c.amount), dialogs));
        EXPECT_EQ(one("select nProcType,cCstValue,cAmt,nCardType,sRemarks from tCst_CstValueProc"),
                  QString::fromUtf8(c.row));
        EXPECT_EQ(one("select nValue,cFreeCost,nCardType from tCst_Card"), QString::fromUtf8(c.card));
        // Stored value is card money and needs a journal row; cash, coupons, upgrades and other
        // gifts leave none.
        EXPECT_EQ(rows("select sCardNo from tCst_CardExchange").size(), c.journalRows);
        EXPECT_EQ(device.card->nValue, QString::fromUtf8(c.card).section('|', 0, 0).toInt()) << "the chip follows";
        // A chip written counts one more exchange, on the chip and the row, so
        // the image before it is told from the new one.
        EXPECT_EQ(device.card->nExchCount, 4);
        EXPECT_EQ(one("select nExchCount from tCst_Card"), "4");
    }
    // The last case was a gift of kind 4, so the journal is empty and the query yields an empty
    // string.
    EXPECT_EQ(one("select nFlag,nInputType,cCashPay,cFreeCost,cLeftAmt,sEmployee from tCst_CardExchange"), "");
}

TEST_P(PointsTest, StoredValueJournalRow)
{
    ScriptedDialogs dialogs;
    ASSERT_TRUE(redeem(2, QStringLiteral("2"), QStringLiteral("50"), dialogs));
    // The gift goes to cFreeCost and cCashPay stays 0, as nobody paid. The balance after it is 100
    // + 20 + 50 = 170.
    EXPECT_EQ(one("select nFlag,nInputType,cCashPay,cFreeCost,cLeftAmt,sEmployee,nCardType from tCst_CardExchange"),
              "1|-1|0|50|170|小王|1");
}

TEST_P(PointsTest, RefusesWhatCannotBeRedeemed)
{
    // The cases cover the edges of the input: 0.9 is below one whole point, 13 is one more than
    // the card has, and 10.0049 has more decimals than money allows.
    struct Case {
        const char* name;
        int kind;
        const char* points;
        const char* amount;
        const char* message;
    } cases[] = {
        {"negative points", 0, "-3", "1", "消费积分输入错误"},
        {"points not a number", 0, "abc", "1", "消费积分输入错误"},
        {"negative amount", 2, "1", "-50", "馈赠储值输入错误"},
        {"amount with a third decimal", 2, "1", "10.0049", "馈赠储值输入错误"},
        {"stored value for no points", 2, "0", "1000000", "消费积分不能少于1"},
        {"cash for less than one point", 0, "0.9", "5", "消费积分不能少于1"},
        {"other gift for no points", 4, "0", "雨伞一把", "消费积分不能少于1"},
        {"more points than the card has", 1, "13", "1", "积分不足"},
    };
    // Taken once before the loop: no refused case may change anything, so the same snapshot holds
    // for all of them.
    const QStringList before = state(tables);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs dialogs;
        EXPECT_FALSE(redeem(c.kind, QString::fromUtf8(c.points), QString::fromUtf8(c.amount), dialogs));
        EXPECT_TRUE(dialogs.shown(QString::fromUtf8(c.message)));
        EXPECT_EQ(state(tables), before);
    }
    // A card reported lost is refused although its points would suffice. The count of chip writes
    // at the end also covers the cases above.
    hang(QStringLiteral("M1"), 0);
    ScriptedDialogs dialogs;
    EXPECT_FALSE(redeem(0, QStringLiteral("1"), QStringLiteral("1"), dialogs));
    EXPECT_TRUE(dialogs.shown(QStringLiteral("该卡已挂失")));
    EXPECT_EQ(device.writes, 0);
}

TEST_P(PointsTest, ACardSwappedBeforeRedeemingIsRefused)
{
    for (int kind : {1, 2}) { // the coupon too: only the card chosen gets it
        counter::TtCst_CardRec other = chip;
        // Everything but the number is copied, so the number alone must give the swap away.
        other.sCardNo = QStringLiteral("M2");
        ScriptedDialogs dialogs;
        device.card = chip;
        EXPECT_FALSE(redeem(kind, QStringLiteral("1"), QStringLiteral("5"), dialogs,
                            [&](TfrmCst_CustValueProc&) { device.card = other; }));
        EXPECT_TRUE(dialogs.shown(QStringLiteral("卡号不一致")));
        EXPECT_EQ(device.card->sCardNo, "M2");
        EXPECT_EQ(device.writes, 0);
    }
}

TEST_P(PointsTest, AnyFailingStatementLeavesNothing)
{
    // Stored value is the kind chosen because it writes to all three tables: the card, the journal
    // and the redemption log.
    const int statements = testsupport::expectAllOrNothing(
        dm->adoCnn, tables,
        [&] {
            // Each round starts with the original chip. After a failed round it must still show 12
            // points, or chip and row would disagree.
            device.card = chip;
            ScriptedDialogs dialogs;
            return redeem(2, QStringLiteral("2"), QStringLiteral("50"), dialogs);
        },
        [&](int) { EXPECT_EQ(device.card->nValue, 12); });
    EXPECT_GT(statements, 5);
}

TEST_P(PointsTest, WindowWithRealDialogs)
{
    useRealDialogs();
    TfrmCst_CustValueProc form(nullptr, 3008, QStringLiteral("积分兑换"));
    form.show();
    form.btnRead->click();
    EXPECT_EQ(form.lbCardNo->text(), "M1");
    // The balance shown is deposit plus bonus, 100 + 20.
    EXPECT_EQ(form.lbRest->text(), "120.00");
    form.edtCstValue1->setText(QStringLiteral("2"));
    form.edtCash->setText(QStringLiteral("5"));
    QStringList texts;
    // The answers are set up before the click, because the click does not return until both boxes
    // are closed. Afterwards 12 - 2 = 10 points are shown.
    testsupport::answerBoxes({QMessageBox::YesRole, QMessageBox::AcceptRole}, &texts);
    form.btnOk->click();
    EXPECT_EQ(texts, QStringList({"是否兑换积分\n卡号：M1  消费积分：2  馈赠现金：5.00元", "积分馈赠成功"}));
    EXPECT_EQ(form.lbCstValue->text(), "10");
}

// Another counter spent points of the card by its number after this one read
// the chip: the chip is now older than its row and is refused, nothing written.
TEST_P(PointsTest, AChipOlderThanItsRowIsRefused)
{
    ScriptedDialogs dialogs;
    bool spentMeanwhile = false;
    EXPECT_FALSE(redeem(0, "10", "5", dialogs, [&](TfrmCst_CustValueProc&) {
        // A second connection plays the other counter. It takes 10 points and raises the count
        // from 3 to 4, while the chip still says 12 points and 3. Judged by the chip alone, the 10
        // points asked for would be available.
        auto other = shop().openAnother();
        spentMeanwhile = other->exec("update tCst_Card set nValue=nValue-10,nExchCount=nExchCount+1 "
                                     "where sCardNo='M1'") == 1;
    }));
    // Without the other counter's change the refusal would prove nothing, so the test stops here
    // if that update did not hit exactly one row.
    ASSERT_TRUE(spentMeanwhile);
    EXPECT_TRUE(dialogs.shown(counter::OldChipImageText()));
    EXPECT_EQ(one("select nValue,nExchCount from tCst_Card"), "2|4") << "only the other counter's change";
    EXPECT_EQ(one("select count(*) from tCst_CstValueProc"), "0") << "no redemption row";
    EXPECT_TRUE(device.written.empty());
}

// Instantiates the fixture's tests for both engines.
RUN_ON_BOTH_ENGINES(PointsTest);

} // namespace
