// The blacklist form on both engines: adding a card makes it invalid and
// lists it for this shop and the centre, a duplicate is refused, a
// re-issued card's entry cannot be changed or deleted, deleting makes the
// card valid again, and the export onto a simulated memory card.

#include "tests/counter/cards/memory_card_rig.h"
#include "tests/counter/members/MemberShop.h"

#include "counter/members/uSal_CardHanged.h"

#include <QAction>
#include <QLineEdit>

using counter::TfrmSal_CardHanged;
using testsupport::ScriptedDialogs;

namespace {

class BlacklistTest : public testsupport::MemberShopTest {
protected:
    void SetUp() override
    {
        MemberShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        IsSuperUser = true;
        addCard(QStringLiteral("C1"), 0, 0, 0);
        addCard(QStringLiteral("C2"), 0, 0, 0);
    }
    bool add(TfrmSal_CardHanged& form, const QString& cardNo)
    {
        form.acNew->trigger();
        auto* box = qobject_cast<QLineEdit*>(form.Box(QStringLiteral("sCardNo")));
        box->setText(cardNo);
        return form.Save();
    }
};

TEST_P(BlacklistTest, AddingAndDeletingSetTheCardsValidity)
{
    ScriptedDialogs dialogs;
    TfrmSal_CardHanged form(nullptr, 3002, QStringLiteral("黑名单"));
    ASSERT_TRUE(add(form, QStringLiteral("C1")));
    EXPECT_EQ(one("select sCardNo,sShopNo,nUpLoad,nType from tCst_CardHanged"), "C1|0001|0|0");
    EXPECT_EQ(one("select nValid from tCst_Card where sCardNo='C1'"), "0");
    EXPECT_TRUE(add(form, QStringLiteral("NOROW"))) << "a number without a card row is listed too";
    form.acCancel->trigger();
    add(form, QStringLiteral("C1"));
    EXPECT_TRUE(dialogs.shown(QStringLiteral("卡号重复，请重新输入")));
    form.acCancel->trigger();

    db().exec("insert into tCst_IssueCard(sCardNo1,sCardNo2,nCardType,cCashPay,nID) values('C1','N',1,0,1)");
    form.QBaseInfo.Locate(QStringLiteral("sCardNo"), QStringLiteral("C1"));
    form.acDelete->trigger();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("该卡已经补卡")));
    EXPECT_EQ(rows("select sCardNo from tCst_CardHanged where sCardNo='C1'").size(), 1);
    db().exec("delete from tCst_IssueCard");
    form.acDelete->trigger();
    EXPECT_EQ(rows("select sCardNo from tCst_CardHanged where sCardNo='C1'").size(), 0);
    EXPECT_EQ(one("select nValid from tCst_Card where sCardNo='C1'"), "1");
}

TEST_P(BlacklistTest, AReturnedCardsEntryIsNotChanged)
{
    hang(QStringLiteral("C2"), 1);
    ScriptedDialogs dialogs;
    TfrmSal_CardHanged form(nullptr, 3002, QStringLiteral("黑名单"));
    form.QBaseInfo.Locate(QStringLiteral("sCardNo"), QStringLiteral("C2"));
    form.acModify->trigger();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("该卡已经退卡")));
    EXPECT_FALSE(form.QBaseInfo.Editing());
}

TEST_P(BlacklistTest, ExportsOntoTheMemoryCardAndSaysWhatDidNotFit)
{
    testsupport::MemoryCardRig rig;
    ASSERT_TRUE(rig.start());
    auto memory = rig.insertMemoryCard();
    dm->nICCom = testsupport::MemoryCardRig::kPort;
    dm->nICRate = testsupport::MemoryCardRig::kBaud;
    for (int i = 0; i < 203; ++i)
        hang(QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), i % 2);
    ScriptedDialogs dialogs;
    TfrmSal_CardHanged form(nullptr, 3002, QStringLiteral("黑名单"));
    form.tbCardClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("导出成功，但存储卡只能存放200张卡，有3张卡未导出")));
    EXPECT_EQ(memory->memory[32], 'B');
    EXPECT_EQ(memory->memory[33], 'C');
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&memory->memory[34]), 3), "200");

    db().exec("delete from tCst_CardHanged");
    TfrmSal_CardHanged empty(nullptr, 3002, QStringLiteral("黑名单"));
    empty.tbCardClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("导出成功")));
    EXPECT_EQ(memory->memory[34], '0');
}

TEST_P(BlacklistTest, FormWithRealDialogs)
{
    useRealDialogs();
    TfrmSal_CardHanged form(nullptr, 3002, QStringLiteral("黑名单"));
    form.show();
    ASSERT_TRUE(add(form, QStringLiteral("C1")));
    QStringList texts;
    testsupport::answerBoxes({QMessageBox::AcceptRole}, &texts);
    EXPECT_FALSE(add(form, QStringLiteral("C1")));
    EXPECT_EQ(texts, QStringList({"卡号重复，请重新输入"}));
    EXPECT_EQ(rows("select sCardNo from tCst_CardHanged"), QStringList({"C1"}));
}

RUN_ON_BOTH_ENGINES(BlacklistTest);

} // namespace
