// Card password change on both engines: with the old password, forced with
// the right, the refusals, the upload flag, and the dialog with real boxes.

#include "tests/counter/members/MemberShop.h"

#include "counter/members/uChangeCardPassward.h"

#include <QLineEdit>
#include <QPushButton>

using counter::TfrmChangeCardPassward;
using testsupport::ScriptedDialogs;

namespace {

// Changes card passwords through the dialog and checks the message shown, then the password itself
// through CheckCardPassword. change() runs one complete attempt in a dialog of its own, either
// with the old password or forced, so wrong attempts do not add up between calls. The test for
// repeated failures therefore keeps one dialog open by itself.
class CardPasswordTest : public testsupport::MemberShopTest {
protected:
    void SetUp() override
    {
        MemberShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // C1 has a password with a capital and a space, for the near misses below; C2 is added
        // without one.
        addCard(QStringLiteral("C1"), 0, 0, 0, 1, QStringLiteral("Ab 1"));
        addCard(QStringLiteral("C2"), 0, 0, 0);
        // Marks both cards with 1, so that a change setting the flag back to 0 can be seen.
        db().exec("update tCst_Card set nUpLoad=1");
    }
    QString change(const char* card, const char* old, const char* now, const char* confirm, bool forced)
    {
        ScriptedDialogs dialogs;
        TfrmChangeCardPassward d;
        d.edtCardNo->setText(QString::fromUtf8(card));
        d.edtOldPsw->setText(QString::fromUtf8(old));
        d.edtPsw->setText(QString::fromUtf8(now));
        d.edtConf->setText(QString::fromUtf8(confirm));
        // Both ways get the same four fields; the forced tests pass an empty old password.
        forced ? d.BitBtn1Click() : d.btnSaveClick();
        // The last text shown, or an empty string if the dialog said nothing.
        return dialogs.texts().empty() ? QString() : dialogs.texts().back();
    }
    void grantForce() { grantRight(3018); }
};

TEST_P(CardPasswordTest, ChangesWithTheOldPassword)
{
    struct Case {
        // The order matters: the refusals come first and the two real changes last, as C1 would no
        // longer accept "Ab 1" afterwards. "ab 1" and "Ab1" show that case and spaces count, and
        // the unknown card C9 gets the same answer as a wrong password.
        const char *card, *old, *now, *confirm, *message;
    } cases[] = {
        {"", "Ab 1", "x", "x", "请输入卡号"},     {"C1", "Ab 1", "", "", "请输入新密码"},
        {"C1", "Ab 1", "x", "y", "密码不一致"},   {"C1", "ab 1", "x", "x", "密码错误"},
        {"C1", "Ab1", "x", "x", "密码错误"},      {"C9", "", "x", "x", "密码错误"},
        {"C2", "", "new", "new", "密码修改成功"}, {"C1", "Ab 1", "n2", "n2", "密码修改成功"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(change(c.card, c.old, c.now, c.confirm, false), QString::fromUtf8(c.message));
    }
    EXPECT_TRUE(dm->CheckCardPassword(QStringLiteral("C1"), QStringLiteral("n2")));
    EXPECT_TRUE(dm->CheckCardPassword(QStringLiteral("C2"), QStringLiteral("new")));
    EXPECT_EQ(rows("select nUpLoad from tCst_Card order by sCardNo"), QStringList({"0", "0"}))
        << "a changed password reaches the centre";
    EXPECT_NE(one("select sPsw from tCst_Card where sCardNo='C1'"), "n2") << "stored as a hash";
}

TEST_P(CardPasswordTest, ForcedChangeNeedsTheRightAndACard)
{
    EXPECT_EQ(change("C1", "", "x", "x", true), "您没有权限");
    // The refusal has to leave the password alone, not just show a message.
    EXPECT_FALSE(dm->CheckCardPassword(QStringLiteral("C1"), QStringLiteral("x")));
    grantForce();
    // Unlike the change with an old password, the forced one says that the card does not exist.
    EXPECT_EQ(change("C9", "", "x", "x", true), "该卡号不存在");
    EXPECT_EQ(change("C1", "", "x", "x", true), "密码修改成功");
    EXPECT_TRUE(dm->CheckCardPassword(QStringLiteral("C1"), QStringLiteral("x")));
}

TEST_P(CardPasswordTest, FiveWrongOldPasswordsCloseTheDialog)
{
    ScriptedDialogs dialogs;
    TfrmChangeCardPassward d;
    d.show();
    // The new password and its confirmation match, so each attempt gets as far as the check of the
    // old one.
    d.edtPsw->setText(QStringLiteral("x"));
    d.edtConf->setText(QStringLiteral("x"));
    // Switching card numbers does not reset the count.
    for (const char* card : {"C1", "C2", "C1", "C2"}) {
        d.edtCardNo->setText(QString::fromUtf8(card));
        d.edtOldPsw->setText(QStringLiteral("wrong"));
        d.btnSaveClick();
        EXPECT_EQ(dialogs.texts().back(), "密码错误");
        EXPECT_TRUE(d.isVisible());
    }
    d.edtCardNo->setText(QStringLiteral("C1"));
    // The fifth attempt. The old password field is not filled again, but "wrong" and an empty
    // field are both wrong for C1.
    d.btnSaveClick();
    EXPECT_EQ(dialogs.texts().back(), "密码错误次数过多，请稍后再试");
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // The real password still holds, so the lockout closed the dialog without changing the card.
    EXPECT_TRUE(dm->CheckCardPassword(QStringLiteral("C1"), QStringLiteral("Ab 1")));
}

TEST_P(CardPasswordTest, DialogWithRealBoxes)
{
    useRealDialogs();
    TfrmChangeCardPassward d;
    d.show();
    d.edtCardNo->setText(QStringLiteral("C1"));
    d.edtOldPsw->setText(QStringLiteral("Ab 1"));
    d.edtPsw->setText(QStringLiteral("z"));
    d.edtConf->setText(QStringLiteral("z"));
    QStringList texts;
    testsupport::answerBoxes({QMessageBox::AcceptRole}, &texts);
    d.btnSave->click();
    EXPECT_EQ(texts, QStringList({"密码修改成功"}));
}

RUN_ON_BOTH_ENGINES(CardPasswordTest);

} // namespace
