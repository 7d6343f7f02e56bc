// Card re-issue on both engines: the rows one re-issue leaves, its refusals,
// every statement failing in turn, a failed chip write, and the window with
// real dialogs.

#include "tests/counter/members/MemberShop.h"
#include "tests/support/FakeCardDevice.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/PdfText.h"

#include "platform/drawer/CaptureDrawer.h"
#include "platform/printers/Printers.h"

#include "counter/members/uCardForms.h"
#include "counter/members/uCst_ReNewCard.h"
#include "counter/members/uMCImport.h"
#include "counter/tables/RowLocks.h"
#include "tests/support/Money.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using counter::TfrmCst_ReNewCard;
using testsupport::FakeCardDevice;
using testsupport::ScriptedDialogs;

namespace {

class ReNewCardTest : public testsupport::MemberShopTest {
protected:
    void SetUp() override
    {
        MemberShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        old = addCard(QStringLiteral("OLD1"), 50, 20, 2, 1, QStringLiteral("pw1"));
        // Re-issued at its own shop: another shop's card is not (below).
        db().exec("update tCst_Card set sShopNo = '0001' where sCardNo = 'OLD1'");
        old.sShopNo = QStringLiteral("0001");
        hang(QStringLiteral("OLD1"), 0);
        device.card = old;
    }
    // Opens the form on OLD1, types the new number and fee, re-issues.
    bool reissue(const QString& newNo, const QString& fee, ScriptedDialogs& dialogs)
    {
        TfrmCst_ReNewCard form(nullptr, 3003, QStringLiteral("补卡"));
        form.OldCardNo = QStringLiteral("OLD1");
        form.show();
        form.edtNewCard->setText(newNo);
        if (!fee.isNull())
            form.edtCost->setText(fee);
        form.btnHangedClick();
        return dialogs.shown(QStringLiteral("补卡成功"));
    }
    const QStringList tables = {"tCst_Card order by sCardNo", "tCst_CardExchange order by sExchID",
                                "tCst_IssueCard order by nID", "tSal_MoneyBox order by nPosNo"};
    FakeCardDevice device;
    counter::TtCst_CardRec old;
};

TEST_P(ReNewCardTest, MovesTheBalanceToTheNewCardAndChip)
{
    ScriptedDialogs dialogs;
    ASSERT_TRUE(reissue(QStringLiteral("NEW1"), QStringLiteral("5"), dialogs)) << dialogs.texts().back().toStdString();
    EXPECT_EQ(rows("select sCardNo,nFlag,cCashPay,cFreeCost,cLeftAmt,sNewShopNo,cCardAmt,nCardType,sEmployee,nPos "
                   "from tCst_CardExchange order by sExchID"),
              QStringList({"NEW1|0|0|0|0|0001|5|1|001|1", "OLD1|8|-50|-20|0|0001|0|1|001|1",
                           "NEW1|7|50|20|70|0001|0|1|001|1"}));
    EXPECT_EQ(one("select sCardNo1,sCardNo2,nCardType,cCashPay,sEmployeeID,nPosNo,nID from tCst_IssueCard"),
              "OLD1|NEW1|1|70|小王|1|1");
    EXPECT_EQ(rows("select sCardNo,nValid,cInputCash,cFreeCost,nExchCount,nValue,sCstNo,nCardType,nUpLoad "
                   "from tCst_Card order by sCardNo"),
              QStringList({"NEW1|1|50|20|1|12|K001|1|0", "OLD1|0|0|0|4|12|K001|1|0"}));
    EXPECT_TRUE(dm->CheckCardPassword(QStringLiteral("NEW1"), QStringLiteral("pw1"))) << "the password moves along";
    EXPECT_EQ(drawerCash(), "5");
    ASSERT_TRUE(device.card.has_value());
    EXPECT_EQ(device.card->sCardNo, "NEW1");
    EXPECT_EQ(device.card->cInputCash + device.card->cFreeCost, 70_cy);
    EXPECT_EQ(one("select nType from tCst_CardHanged where sCardNo='OLD1'"), "0") << "the old card stays listed";
}

// The form shows the lost card's balance when it opens; a handheld import at
// another counter spends 10 of it before 补卡. The re-issue moves what the
// card's row holds under its lock, so it refuses (the form no longer shows
// it) and writes nothing; opened again, it moves what is left.
TEST_P(ReNewCardTest, ABalanceChangedSinceTheFormOpenedIsRefusedAndNothingMoves)
{
    ScriptedDialogs dialogs;
    TfrmCst_ReNewCard form(nullptr, 3003, QStringLiteral("补卡"));
    form.OldCardNo = QStringLiteral("OLD1");
    form.show();
    ASSERT_EQ(form.edtCardAmt->text(), QStringLiteral("50.00"));
    {
        TdmDatabase other(shop().folder());
        ASSERT_TRUE(other.adoCnn.open(shop().settings()));
        counter::TMCImport import(other.adoCnn);
        import.ShopNo = dm->ShopNo;
        import.PosNo = 2;
        auto spent = std::make_unique<counter::TtCst_CardExchangeRec>();
        spent->sCardNo = QStringLiteral("OLD1");
        spent->nFlag = 4;
        spent->cCashPay = 10_cy;
        spent->sDocNo = QStringLiteral("1");
        spent->dtYmd = Clock::now();
        spent->cCashAfter = 40_cy;
        spent->cFreeAfter = 20_cy;
        spent->nTermCount = 9;
        spent->nCardType = 1;
        import.Exchanges.Records.push_back(std::move(spent));
        ASSERT_EQ(import.Import(0, 0, QStringLiteral("001"), Clock::now(), [](const auto&) { return true; }),
                  counter::TMCImport::ImportResult::Done);
    }
    const QStringList before = state(tables);
    form.edtNewCard->setText(QStringLiteral("NEW1"));
    form.edtCost->setText(QStringLiteral("5"));
    form.btnHangedClick();
    EXPECT_EQ(dialogs.texts().back(), tables::CardChangedText());
    EXPECT_EQ(state(tables), before) << "no money made on a new card";
    EXPECT_EQ(device.card->sCardNo, "OLD1") << "nothing written on the chip";

    ASSERT_TRUE(reissue(QStringLiteral("NEW1"), QStringLiteral("5"), dialogs)) << dialogs.joined();
    EXPECT_EQ(one("select cInputCash+cFreeCost from tCst_Card where sCardNo='NEW1'"), "60");
    EXPECT_EQ(one("select cCashPay+cFreeCost from tCst_CardExchange where sCardNo='OLD1' and nFlag=8"), "-60");
}

TEST_P(ReNewCardTest, ZeroFeeLeavesTheDrawerAlone)
{
    ScriptedDialogs dialogs;
    ASSERT_TRUE(reissue(QStringLiteral("NEW1"), QStringLiteral("0"), dialogs));
    EXPECT_EQ(drawerCash(), "0");
}

TEST_P(ReNewCardTest, VoucherAndTheDrawerFollowTheFeeTaken)
{
    dm->nBoxFlag = 1;
    dm->nReissues = 1;
    QTemporaryDir pdfs;
    printers::setPdfFolderForTest(pdfs.path());
    drawer::CaptureDrawer drawer;
    {
        // A balance moves but no fee is taken: the drawer stays shut.
        ScriptedDialogs dialogs;
        ASSERT_TRUE(reissue(QStringLiteral("NEW1"), QStringLiteral("0"), dialogs));
        EXPECT_EQ(drawer.writes.size(), 0u);
    }
    addCard(QStringLiteral("OLD2"), 30, 0, 2);
    db().exec("update tCst_Card set sShopNo = '0001' where sCardNo = 'OLD2'");
    hang(QStringLiteral("OLD2"), 0);
    device.card = counter::TtCst_CardRec();
    ScriptedDialogs dialogs;
    TfrmCst_ReNewCard form(nullptr, 3003, QStringLiteral("补卡"));
    form.OldCardNo = QStringLiteral("OLD2");
    form.show();
    form.edtNewCard->setText(QStringLiteral("NEW2"));
    form.edtCost->setText(QStringLiteral("5"));
    form.btnHangedClick();
    ASSERT_TRUE(dialogs.shown(QStringLiteral("补卡成功")));
    EXPECT_EQ(drawer.writes.size(), 1u) << "the fee went into the drawer";
    const QString printed = testsupport::pdfTextWithoutBlanks(printers::lastPdfFile());
    printers::setPdfFolderForTest({});
    for (const char* line : {"会员卡补卡凭据", "经办人：小王", "姓名:张三", "原卡号:OLD2", "名称:金卡", "工本费5元",
                             "补卡金额:30.00元", "新卡号:NEW2", "店号:0001"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(line))) << line << " in " << printed.toStdString();
}

TEST_P(ReNewCardTest, RefusesWhatCannotBeReissued)
{
    addCard(QStringLiteral("TAKEN"), 0, 0, 0);
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* newNo;
        const char* fee;
        const char* message;
    } cases[] = {
        {"not lost", [&] { db().exec("delete from tCst_CardHanged"); }, "NEW1", "0", "该卡还没有挂失"},
        {"returned", [&] { db().exec("update tCst_CardHanged set nType=1"); }, "NEW1", "0", "该卡已经退卡"},
        {"no new number", [] {}, "", "0", "请输入新卡号"},
        {"number taken", [] {}, "TAKEN", "0", "新卡号已经存在，请重输"},
        {"negative fee", [] {}, "NEW1", "-5", "工本费输入错误"},
        {"fee not a number", [] {}, "NEW1", "abc", "工本费输入错误"},
        {"absurd fee", [] {}, "NEW1", "99999999", "工本费输入错误"},
        {"reissued before",
         [&] {
             db().exec("insert into tCst_IssueCard(sCardNo1,sCardNo2,nCardType,cCashPay,nID) "
                       "values('OLD1','X',1,0,1)");
         },
         "NEW1", "0", "该客户已经补过卡"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = state(tables);
        c.prepare();
        const QStringList prepared = state(tables);
        ScriptedDialogs dialogs;
        EXPECT_FALSE(reissue(QString::fromUtf8(c.newNo), QString::fromUtf8(c.fee), dialogs));
        EXPECT_TRUE(dialogs.shown(QString::fromUtf8(c.message))) << [&] {
            const std::vector<QString> texts = dialogs.texts();
            return QStringList(texts.begin(), texts.end()).join("/").toStdString();
        }();
        EXPECT_EQ(state(tables), prepared);
        db().exec("delete from tCst_IssueCard");
        db().exec("delete from tCst_CardHanged");
        hang(QStringLiteral("OLD1"), 0);
        EXPECT_EQ(state(tables), before);
    }
    EXPECT_EQ(device.writes, 0);
}

// A card is re-issued only at its issuing shop: another shop's card without
// a chip is only its row there (its number on the new card would strand the
// money), and another shop's chip card holds a holder and money that only
// its issuer reads at the centre.
TEST_P(ReNewCardTest, ACardIsReissuedOnlyAtItsShop)
{
    struct Case {
        const char* name;
        int medium;
        const char* shop;
        const char* told;
    } cases[] = {
        {"another shop's card without a chip", 0, "0002", "非芯片卡只能在发卡店补卡（此卡由0002店发行）"},
        {"this shop's card without a chip", 0, "0001", "补卡成功"},
        {"another shop's chip card", 2, "0002", "芯片卡只能在发卡店补卡（此卡由0002店发行）"},
        {"this shop's chip card", 2, "0001", "补卡成功"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString oldNo = QStringLiteral("O%1").arg(++n);
        counter::TtCst_CardRec card = addCard(oldNo, 50, 20, c.medium);
        db().exec("update tCst_Card set sShopNo=:s where sCardNo=:c", {{"s", QString::fromLatin1(c.shop)}, {"c", oldNo}});
        hang(oldNo, 0);
        const QStringList before = state(tables);
        ScriptedDialogs dialogs;
        {
            TfrmCst_ReNewCard form(nullptr, 3003, QStringLiteral("补卡"));
            form.OldCardNo = oldNo;
            form.show();
            form.edtNewCard->setText(QStringLiteral("N%1").arg(n));
            form.btnHangedClick();
        }
        EXPECT_EQ(dialogs.texts().back(), QString::fromUtf8(c.told)) << dialogs.joined();
        if (QLatin1String(c.shop) != dm->ShopNo) {
            EXPECT_EQ(state(tables), before);
            // Refused under the card's lock too, whatever the window checked.
            counter::TReissue r;
            card.sShopNo = QString::fromLatin1(c.shop);
            r.shown = r.fresh = card;
            r.newNo = QStringLiteral("N%1").arg(n);
            auto cards = cardforms::NewCardObject(*dm);
            EXPECT_FALSE(counter::ReissueCard(*dm, *cards, r));
            EXPECT_TRUE(dialogs.texts().back().contains(QString::fromUtf8(c.told))) << dialogs.joined();
            EXPECT_EQ(state(tables), before);
        }
    }
}

TEST_P(ReNewCardTest, AnyFailingStatementLeavesNothing)
{
    const int statements = testsupport::expectAllOrNothing(
        dm->adoCnn, tables,
        [&] {
            ScriptedDialogs dialogs;
            return reissue(QStringLiteral("NEW1"), QStringLiteral("5"), dialogs);
        },
        [&](int) { EXPECT_EQ(drawerCash(), "0"); });
    EXPECT_GT(statements, 10);
}

TEST_P(ReNewCardTest, AFailedChipWriteRollsBack)
{
    device.failWriteAt = 1;
    const QStringList before = state(tables);
    ScriptedDialogs dialogs;
    EXPECT_FALSE(reissue(QStringLiteral("NEW1"), QStringLiteral("5"), dialogs));
    EXPECT_TRUE(dialogs.shown(QStringLiteral("写卡失败\n卡内数据已恢复"))) << "the half-written card is erased again";
    EXPECT_EQ(state(tables), before);
}

// By keys with the real dialogs: the form opens in the new number, Enter
// takes the clerk to the fee and Enter there asks; Enter on the question
// keeps everything, and only Yes re-issues; what was typed is then saved,
// so Esc closes without a question.
TEST_P(ReNewCardTest, WindowByKeysWithRealDialogs)
{
    useRealDialogs();
    TfrmCst_ReNewCard form(nullptr, 3003, QStringLiteral("补卡"));
    form.OldCardNo = QStringLiteral("OLD1");
    testsupport::showActive(form);
    EXPECT_EQ(form.edtCardType->text(), "金卡");
    EXPECT_EQ(form.edtCardAmt->text(), "50.00");
    EXPECT_EQ(form.edtCardFree->text(), "20.00");
    EXPECT_EQ(form.edtActive->text(), "无限期");
    EXPECT_EQ(form.edtCost->text(), "10.00");
    ASSERT_EQ(QApplication::focusWidget(), form.edtNewCard);
    testsupport::typeAtFocus(QStringLiteral("NEW1"));
    testsupport::keyAtFocus(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), form.edtCost);
    testsupport::typeAtFocus(QStringLiteral("5"));
    EXPECT_EQ(form.edtCost->text(), "5") << "typing replaces the fee";

    const QStringList before = state({"tCst_Card order by sCardNo", "tSal_MoneyBox"});
    testsupport::Robot robot;
    robot.act = [](QWidget* w) { return testsupport::answerByKey(w, Qt::Key_Return); };
    robot.start();
    testsupport::keyAtFocus(Qt::Key_Return);
    const QString question = QStringLiteral("是否补卡\n卡号：OLD1  新卡号：NEW1  工本费：5.00元");
    EXPECT_EQ(robot.seen, QStringList{question});
    EXPECT_EQ(state({"tCst_Card order by sCardNo", "tSal_MoneyBox"}), before)
        << "Enter on the question re-issues nothing";

    robot.seen.clear();
    robot.act = [](QWidget* w) { return testsupport::answerYes(w); };
    testsupport::showActive(form);
    form.edtCost->setFocus();
    testsupport::keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(robot.seen, QStringList({question, "补卡成功"}));
    EXPECT_EQ(one("select cInputCash,cFreeCost from tCst_Card where sCardNo='NEW1'"), "50|20");

    robot.seen.clear();
    testsupport::showActive(form);
    form.edtCost->setFocus();
    testsupport::keyAtFocus(Qt::Key_Escape);
    EXPECT_TRUE(robot.seen.isEmpty()) << robot.seen.join(u'|').toStdString();
    EXPECT_FALSE(form.isVisible());
}

RUN_ON_BOTH_ENGINES(ReNewCardTest);

} // namespace
