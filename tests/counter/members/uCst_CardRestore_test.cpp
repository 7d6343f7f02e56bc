// A card of this shop found without its row is taken back: the manager reads
// its chip at the issuing shop and restores the row from it, refused where
// the card's money went elsewhere or the card is not this shop's to restore;
// two counters restoring one card make one row; the window by keys alone.

#include "tests/counter/members/MemberShop.h"
#include "tests/support/BetweenReadAndSave.h"
#include "tests/support/FakeCardDevice.h"
#include "tests/support/ModalRobot.h"

#include "counter/cards/uCardChip.h"
#include "counter/members/uCardTopUp.h"
#include "counter/members/uCst_CardRestore.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using counter::TtCst_CardRec;
using testsupport::FakeCardDevice;

namespace {

class CardRestoreTest : public testsupport::MemberShopTest {
protected:
    void SetUp() override
    {
        MemberShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        useMifareAndTypedNumbers();
        // A card of this shop holding 50 on its chip (topped up at another
        // shop), its row deleted blind by an older version with its member.
        chip = addCard(QStringLiteral("R1"), 50, 0, 2);
        chip.sShopNo = QStringLiteral("0001");
        chip.sCstNo = QStringLiteral("K009");
        chip.sCstName = QStringLiteral("王五");
        chip.nExchCount = 6;
        db().exec("delete from tCst_Card");
        device.card = chip;
    }
    counter::TCardRestore restore(TdmDatabase& at)
    {
        return counter::RestoreCardRow(*cardchip::NewCardObject(at), chip, Clock::now());
    }
    FakeCardDevice device;
    TtCst_CardRec chip;
};

TEST_P(CardRestoreTest, ACardOfThisShopIsTakenBackFromItsChipOnlyWhereItsMoneyIsItsOwn)
{
    struct Case {
        const char* name;
        const char* prepare; // before the restore
        const char* refusal; // nullptr: restored
    } cases[] = {
        {"another shop's card", "", "此卡由0002店发行，本店不需恢复：使用时即按卡内数据登记"},
        {"a card that has its row",
         "insert into tCst_Card(sCardNo,nCardType,cInputCash,cFreeCost,nICCard,sShopNo,nValid,nExchCount) "
         "values('R1',1,0,0,2,'0001',1,6)",
         "本店已有此卡的记录，不需恢复"},
        {"a lost card", "insert into tCst_CardHanged(sCardNo,sShopNo,nType) values('R1','0001',0)", "该卡已挂失"},
        {"a returned card", "insert into tCst_CardHanged(sCardNo,sShopNo,nType) values('R1','0001',1)", "该卡已经退卡"},
        {"a card re-issued", "insert into tCst_IssueCard(sCardNo1,sCardNo2,nCardType,cCashPay,nID) values('R1','R2',1,0,1)",
         "该卡已补卡或退卡，卡内金额已转出，不能恢复"},
        {"a card whose journal tells its return",
         "insert into tCst_CardExchange(sCardNo,nFlag,cCashPay,dtYmd) values('R1',9,-50,'2026-03-01 10:00:00')",
         "该卡已补卡或退卡，卡内金额已转出，不能恢复"},
        {"a card of this shop whose row is gone", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool foreign = QString::fromUtf8(c.name) == QStringLiteral("another shop's card");
        chip.sShopNo = foreign ? QStringLiteral("0002") : QStringLiteral("0001");
        for (const char* table : {"tCst_Card", "tCst_CardHanged", "tCst_IssueCard", "tCst_CardExchange"})
            db().exec(QStringLiteral("delete from ") + QLatin1String(table));
        db().exec("delete from tCst_Customer where sNo='K009'");
        if (*c.prepare)
            db().exec(QString::fromUtf8(c.prepare));
        const counter::TCardRestore done = restore(*dm);
        EXPECT_EQ(done.refusal, c.refusal ? QString::fromUtf8(c.refusal) : QString());
        EXPECT_EQ(done.done, c.refusal == nullptr) << done.cause.toStdString();
        if (!c.refusal) {
            EXPECT_EQ(one("select sCardNo,cInputCash,nICCard,sShopNo,nValid,nExchCount,sCstNo,nUpLoad from tCst_Card"),
                      "R1|50|2|0001|1|6|K009|0");
            EXPECT_EQ(one("select sNo,sName from tCst_Customer where sNo='K009'"), "K009|王五");
            EXPECT_EQ(one("select count(*) from tCst_CardExchange"), "0") << "no money is made in the journal";
        }
    }
}

// The till refuses the card while its row is gone, names the way back, and
// takes it again once restored: a top-up of 10 leaves chip and row at 60.
TEST_P(CardRestoreTest, TheTillTakesTheCardAgainOnceRestored)
{
    testsupport::ScriptedDialogs dialogs;
    TCardTopUpInput in;
    in.card = chip;
    in.deposit = in.cashPart = Currency::fromInt(10);
    {
        auto cards = cardchip::NewCardObject(*dm);
        EXPECT_FALSE(TCardTopUp(*dm, *cards).TopUp(in));
    }
    EXPECT_TRUE(QString::fromStdString(dialogs.joined()).contains(counter::OwnCardWithoutRowText())) << dialogs.joined();
    EXPECT_TRUE(counter::OwnCardWithoutRowText().contains(QStringLiteral("恢复会员卡")));
    ASSERT_TRUE(restore(*dm).done);
    in.card = chip;
    auto cards = cardchip::NewCardObject(*dm);
    ASSERT_TRUE(TCardTopUp(*dm, *cards).TopUp(in)) << dialogs.joined();
    EXPECT_EQ(one("select cInputCash from tCst_Card where sCardNo='R1'"), "60");
    EXPECT_EQ(device.card->cInputCash, Currency::fromInt(60));
    EXPECT_EQ(device.card->nExchCount, 7);
}

// Two managers restore the card at two counters: the second restores
// between the first one's look and its save. One row, the first told so.
TEST_P(CardRestoreTest, TwoCountersRestoringOneCardMakeOneRow)
{
    TdmDatabase second(shop().folder());
    ASSERT_TRUE(second.adoCnn.open(shop().settings()));
    second.PosNo = 2;
    second.ShopNo = dm->ShopNo;
    counter::TCardRestore other;
    counter::TCardRestore first;
    {
        testsupport::BetweenReadAndSave between(dm->adoCnn, [&] { other = restore(second); });
        first = restore(*dm);
        EXPECT_TRUE(between.fired());
    }
    EXPECT_TRUE(other.done) << other.cause.toStdString();
    EXPECT_FALSE(first.done);
    EXPECT_EQ(first.refusal, QStringLiteral("本店已有此卡的记录，不需恢复"));
    EXPECT_EQ(one("select count(*) from tCst_Card where sCardNo='R1'"), "1");
    EXPECT_EQ(one("select count(*) from tCst_Customer where sNo='K009'"), "1");
}

// The manager's way: the window opens on 读卡, Enter reads the chip and puts
// the keyboard on 恢复; Enter asks, and Enter there is No; Yes restores.
TEST_P(CardRestoreTest, TheWindowRestoresByKeysAlone)
{
    using testsupport::keyAtFocus;
    useRealDialogs();
    counter::TfrmCst_CardRestore form(nullptr, 3003, QStringLiteral("恢复会员卡"));
    testsupport::showActive(form);
    ASSERT_EQ(QApplication::focusWidget(), form.btnRead);
    keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(form.edtCardNo->text(), "R1");
    EXPECT_EQ(form.edtCash->text(), "50.00");
    EXPECT_TRUE(form.lblState->text().contains(QStringLiteral("没有它的发卡记录"))) << form.lblState->text().toStdString();
    ASSERT_EQ(QApplication::focusWidget(), form.btnRestore);

    testsupport::Robot robot;
    robot.act = [](QWidget* w) { return testsupport::answerByKey(w, Qt::Key_Return); };
    robot.start();
    keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(robot.seen, QStringList({"是否按卡内数据恢复此卡的记录\n卡号：R1  卡内金额：50.00元"}));
    EXPECT_EQ(one("select count(*) from tCst_Card"), "0");

    robot.seen.clear();
    robot.act = testsupport::answerYesByKey;
    testsupport::showActive(form);
    ASSERT_EQ(QApplication::focusWidget(), form.btnRestore) << "a No leaves the restore to be asked again";
    keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(robot.seen, QStringList({"是否按卡内数据恢复此卡的记录\n卡号：R1  卡内金额：50.00元", "恢复成功"}));
    EXPECT_EQ(one("select sCardNo,cInputCash from tCst_Card"), "R1|50");
    EXPECT_EQ(QApplication::focusWidget(), form.btnRead);

    // Read again, the card has its row: nothing to restore.
    keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(form.lblState->text(), QStringLiteral("本店已有此卡的记录，不需恢复"));
    EXPECT_FALSE(form.btnRestore->isEnabled());
}

RUN_ON_BOTH_ENGINES(CardRestoreTest);

} // namespace
