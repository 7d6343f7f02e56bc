// The card dialogs: the cash and bank-card split, the member search and the
// member edit on both engines, the chip rewrite of a member's card, and the
// limit on card passwords.

#include "counter/cards/uReadCardNo.h"
#include "counter/members/uCardVoucher.h"
#include "counter/members/uCst_Card.h"
#include "counter/members/uCst_CardInput.h"
#include "counter/members/uCst_CardUpdate.h"
#include "counter/members/uCst_CustomerEdit.h"
#include "counter/members/uCst_CustomerSelect.h"
#include "counter/members/uPayInfo.h"
#include "counter/tables/uSystCst_Card.h"
#include "platform/secret/Secret.h"
#include "tests/counter/members/CardShop.h"
#include "tests/support/FakeCardDevice.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QAbstractItemDelegate>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

// GoogleTest finds this by argument-dependent lookup, so it has to stand in QString's own
// namespace, the global one, and not in the anonymous namespace below. With it a failed comparison
// shows readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using testsupport::FakeCardDevice;

namespace {

// The result of parse is dereferenced unchecked, so pass only literals that are valid amounts.
Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

// The subclass adds nothing but a suite name of its own for TEST_P and RUN_ON_BOTH_ENGINES; the
// shop and the scripted dialogs come from CardShopTest.
class CardDialogs : public cardtest::CardShopTest {};

TEST_P(CardDialogs, PayInfoSplitsTheAmountDue)
{
    // The two parts must add up to the 100 due, and an empty box counts as 0. So 60 and 30 fail on
    // the sum, while -20 and 120 do add up to 100 and are still refused because of the negative
    // cash.
    struct Case {
        const char *cash, *credit;
        const char* message; // nullptr: accepted
    } cases[] = {
        {"60", "40", nullptr},
        {"100", "", nullptr},
        {"", "100", nullptr},
        {"60", "30", "支付金额输入错误"},
        {"x", "40", "现金支付输入错误"},
        {"-20", "120", "现金支付输入错误"},
        {"60", "4o", "银行卡支付错误"},
    };
    for (const Case& c : cases) {
        // texts() is compared as a whole list below, so messages of the previous case must not
        // remain in it.
        dialogs.messages.clear();
        TfrmPayInfo pay;
        pay.NeedPay = money("100");
        pay.show();
        EXPECT_EQ(pay.edtNeedPay->text(), "100.00");
        EXPECT_EQ(pay.edtCash->text(), "100.00");
        pay.edtCash->setText(QString::fromUtf8(c.cash));
        pay.edtCredit->setText(QString::fromUtf8(c.credit));
        pay.sbOK->click();
        if (c.message) {
            EXPECT_EQ(dialogs.texts(), std::vector<QString>{QString::fromUtf8(c.message)}) << c.cash << c.credit;
            EXPECT_NE(pay.result(), QDialog::Accepted);
            // A refused entry must not leave a part of the payment behind for the caller to pick
            // up.
            EXPECT_EQ(pay.CashPay.raw() + pay.CreditPay.raw(), 0);
        } else {
            EXPECT_EQ(pay.result(), QDialog::Accepted) << c.cash << c.credit;
            EXPECT_EQ((pay.CashPay + pay.CreditPay).toString(2), "100.00");
        }
    }
}

TEST_P(CardDialogs, MemberSearchFiltersByNameTelephoneAndAddress)
{
    addCustomer("K001", "张三", "010-1234", "13800000001", "北京路1号");
    addCustomer("K002", "李四", "020-5555", "13912345678", "上海路%2号");
    addCustomer("K003", "张小三", "", "", "");
    // K001 gets two cards, the higher number first. The search is expected to list the member
    // once, with C1, so the order in which the cards were added does not matter.
    addCard("C2", "K001", 0);
    addCard("C1", "K001", 0);
    TfrmCst_CustomerSelect select;
    // Gives each listed member as "number/card", sorted, so that the checks do not depend on the
    // order of the list.
    const auto listed = [&] {
        QStringList out;
        for (int i = 0; i < select.lvCustomer->topLevelItemCount(); ++i)
            out << select.lvCustomer->topLevelItem(i)->text(0) + "/" + select.lvCustomer->topLevelItem(i)->text(2);
        out.sort();
        return out;
    };
    struct Case {
        const char *name, *tel, *address;
        QStringList expected;
    } cases[] = {
        {"", "", "", {"K001/C1", "K002/", "K003/"}},
        {"三", "", "", {"K001/C1", "K003/"}},
        {"", "1234", "", {"K001/C1", "K002/"}}, // a telephone or a mobile number
        {"", "", "%", {"K002/"}},               // taken literally
        {"张", "1380", "北京", {"K001/C1"}},
        {"王", "", "", {}},
    };
    for (const Case& c : cases) {
        select.edtName->setText(QString::fromUtf8(c.name));
        select.edtTel->setText(QString::fromUtf8(c.tel));
        select.edtAddress->setText(QString::fromUtf8(c.address));
        select.Search();
        EXPECT_EQ(listed(), c.expected) << c.name << c.tel << c.address;
    }
}

TEST_P(CardDialogs, MemberNumbersAreShownWhole)
{
    addCustomer("0001000000001", "张三", "", "", "");
    TfrmCst_CustomerSelect select;
    select.Search();
    ASSERT_EQ(select.lvCustomer->topLevelItemCount(), 1);
    QStyleOptionViewItem option;
    option.initFrom(select.lvCustomer);
    const QModelIndex number = select.lvCustomer->model()->index(0, 0);
    // Asks the list's own delegate how wide the 13-digit number is in the list's font. A narrower
    // column would cut the number off.
    EXPECT_GE(select.lvCustomer->columnWidth(0), select.lvCustomer->itemDelegate()->sizeHint(option, number).width());
}

TEST_P(CardDialogs, MemberListShowsThirtyWhileTicked)
{
    for (int i = 0; i < 35; ++i)
        addCustomer(QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0')), "会员", "", "", "");
    TfrmCst_CustomerSelect select;
    select.Search();
    EXPECT_EQ(select.lvCustomer->topLevelItemCount(), 30);
    // The click takes the tick away, and the list must fill up to all 35 by itself, since Search()
    // is not called again.
    select.chkDisplay->click();
    EXPECT_EQ(select.lvCustomer->topLevelItemCount(), 35);
}

TEST_P(CardDialogs, MemberChoiceWithRealDialog)
{
    addCustomer("K001", "张三", "010-1234", "", "");
    addCustomer("K002", "李四", "020-5555", "", "");
    TfrmCst_CustomerSelect select;
    testsupport::Robot robot;
    robot.act = [&](QWidget* w) {
        if (w != &select)
            return false;
        // The steps are queued to run from the dialog's event loop after this handler has
        // returned, instead of closing the dialog from inside the robot's call.
        QTimer::singleShot(0, &select, [&] {
            select.btnOK->click(); // nothing selected: stays open
            select.edtName->setText(QStringLiteral("李"));
            select.Search();
            select.lvCustomer->setCurrentItem(select.lvCustomer->topLevelItem(0));
            select.btnOK->click();
        });
        return true;
    };
    // The robot has to be running before exec(), which blocks until the dialog is closed.
    robot.start();
    EXPECT_EQ(select.exec(), QDialog::Accepted);
    EXPECT_EQ(select.CustomerNo, "K002");
}

TEST_P(CardDialogs, NewMemberGetsTheNextNumber)
{
    TfrmCst_CustomerEdit edit;
    edit.NewCustomer();
    edit.edtName->setText(QStringLiteral("王五"));
    edit.cbSex->setCurrentIndex(1);
    edit.edtTel->setText(QStringLiteral("123"));
    edit.chkSmsMk->setChecked(true);
    edit.btnSave->click();
    EXPECT_EQ(edit.result(), QDialog::Accepted) << dialogs.texts().size();
    // The number is not typed in anywhere: the window assigns it, and CustomerNo must hand the
    // caller the same number that the saved row has.
    EXPECT_EQ(edit.CustomerNo, "0001260510001");
    EXPECT_EQ(one("select sNo,sName,nSex,sTel1,nSmsMk,nUpLoad from tCst_Customer"), "0001260510001|王五|1|123|1|0");
}

TEST_P(CardDialogs, ChangedMemberUpdatesEveryCardRowButNotTheChip)
{
    addCustomer("K001", "张三", "010", "", "");
    addCard("C1", "K001", 1);
    addCard("C2", "K001", 0);
    FakeCardDevice device;
    TfrmCst_CustomerEdit edit;
    ASSERT_TRUE(edit.EditCustomer("K001"));
    EXPECT_EQ(edit.edtName->text(), "张三");
    edit.edtName->setText(QStringLiteral("张三丰"));
    edit.edtTel->setText(QStringLiteral("999"));
    edit.edtIDCard->setText(QStringLiteral("京A1"));
    // btnSave writes the member and copies name, telephone and plate or identity text to the rows
    // of both cards, but leaves the reader alone. btnInput is the button that also rewrites the
    // chip, see UpdateCardRewritesTheChipWithTheMember.
    edit.btnSave->click();
    EXPECT_EQ(edit.result(), QDialog::Accepted);
    EXPECT_EQ(rows("select sCardNo,sCstName,sTel,sIDCard from tCst_Card order by sCardNo"),
              QStringList({"C1|张三丰|999|京A1", "C2|张三丰|999|京A1"}));
    EXPECT_EQ(one("select sName,sTel1 from tCst_Customer"), "张三丰|999");
    EXPECT_EQ(device.writes, 0);

    // For a number that does not exist EditCustomer returns false and EditMode stays 0, so a
    // caller must check the result before showing the window.
    TfrmCst_CustomerEdit unknown;
    EXPECT_FALSE(unknown.EditCustomer("K999"));
    EXPECT_EQ(unknown.EditMode, 0);
}

// By keys with the real dialogs: a member changed (an address emptied) is
// dropped by Esc or 取消 only after "放弃修改?", whose Enter keeps the
// change; a member left as it was closes without a question.
TEST_P(CardDialogs, AChangedMemberIsDroppedOnlyAfterAQuestion)
{
    using testsupport::keyAtFocus;
    // Takes the scripted dialogs away so that real message boxes open and the keys reach them. The
    // fixture's dialogs are installed again at the end of the test.
    ui::installDialogs(nullptr);
    addCustomer("K001", "张三", "010", "", "东街1号");
    testsupport::Robot robot;
    // Return presses whatever button is the default. That the window stays open afterwards shows
    // that the default of this question is to keep the change.
    robot.act = [](QWidget* w) { return testsupport::answerByKey(w, Qt::Key_Return); };
    robot.start();

    TfrmCst_CustomerEdit edit;
    ASSERT_TRUE(edit.EditCustomer("K001"));
    // Keys go to the widget with the focus, so the window has to be active before any are sent.
    testsupport::showActive(edit);
    edit.edtAddress->setFocus();
    edit.edtAddress->selectAll();
    keyAtFocus(Qt::Key_Backspace);
    keyAtFocus(Qt::Key_Escape);
    EXPECT_EQ(robot.seen, QStringList{"放弃修改?"});
    EXPECT_TRUE(edit.isVisible()) << "Enter keeps the change";

    robot.act = [](QWidget* w) { return testsupport::answerYes(w); };
    testsupport::showActive(edit);
    edit.btnCancel->setFocus();
    keyAtFocus(Qt::Key_Return);
    // robot.seen keeps growing, so the second entry is the question that 取消 asked.
    EXPECT_EQ(robot.seen, QStringList({"放弃修改?", "放弃修改?"}));
    EXPECT_FALSE(edit.isVisible());
    EXPECT_EQ(one("select sAddress from tCst_Customer"), "东街1号");

    robot.seen.clear();
    TfrmCst_CustomerEdit again;
    ASSERT_TRUE(again.EditCustomer("K001"));
    testsupport::showActive(again);
    // Nothing was edited in this window, so Esc closes it at once. The focus is on the combo box
    // to show that Esc gets through from there as well.
    again.cbSex->setFocus();
    keyAtFocus(Qt::Key_Escape);
    EXPECT_TRUE(robot.seen.isEmpty());
    EXPECT_FALSE(again.isVisible());
    ui::installDialogs(&dialogs);
}

TEST_P(CardDialogs, UpdateCardRewritesTheChipWithTheMember)
{
    addCustomer("K001", "张三", "010", "", "");
    addCard("C1", "K001", 1);

    // What each case checks is whether rows and chip change together. Without a card the rows are
    // saved alone; a chip that names another member stops the save; a write that fails takes the
    // new name back from the rows and from the chip.
    struct Case {
        const char* name;
        bool cardOnReader;
        const char* chipMember;
        int failWrite;
        QString message;
        bool saved;
    } cases[] = {
        {"no card on the reader", false, "K001", 0, "更新成功", true},
        {"the card of another member", true, "K777", 0, "会员和卡不一致", false},
        {"the member's card", true, "K001", 0, "更新成功", true},
        {"a refused write", true, "K001", 1, "写卡失败\n卡已恢复为原来的内容", false},
    };
    for (const Case& c : cases) {
        // Cases that save leave 张三丰 behind, so the old name is put back in both tables; otherwise
        // a refused case could not be told from a saved one.
        db().exec("update tCst_Customer set sName='张三'");
        db().exec("update tCst_Card set sCstName='张三'");
        dialogs.messages.clear();
        // The chip as the last case left it (a chip written before counts one
        // more exchange, on the chip and on the row).
        counter::TtCst_CardRec chip;
        // The image is built from the current row, so chip and row start each case with the same
        // exchange count and neither is older than the other.
        ASSERT_TRUE(counter::TtCst_Card(db()).GetRecord(QStringLiteral("C1"), chip));
        FakeCardDevice device;
        if (c.cardOnReader) {
            device.card = chip;
            device.card->sCstNo = QString::fromLatin1(c.chipMember);
        }
        device.failWriteAt = c.failWrite;
        TfrmCst_CustomerEdit edit;
        ASSERT_TRUE(edit.EditCustomer("K001"));
        edit.edtName->setText(QStringLiteral("张三丰"));
        edit.btnInput->click();
        EXPECT_EQ(dialogs.texts().back(), c.message) << c.name;
        EXPECT_EQ(one("select sName from tCst_Customer"), c.saved ? "张三丰" : "张三") << c.name;
        if (c.cardOnReader) {
            EXPECT_EQ(device.card->sCstName, c.saved ? "张三丰" : "张三") << c.name;
            counter::TtCst_CardRec row;
            ASSERT_TRUE(counter::TtCst_Card(db()).GetRecord(QStringLiteral("C1"), row));
            // A saved rewrite counts as one exchange on the row and on the chip; a refused one
            // leaves both counts as they were. If only one of them moved, the chip would no longer
            // match its row at the next use.
            EXPECT_EQ(row.nExchCount, chip.nExchCount + (c.saved ? 1 : 0)) << c.name;
            EXPECT_EQ(device.card->nExchCount, row.nExchCount) << c.name << ": chip and row agree";
        }
    }
}

TEST_P(CardDialogs, CardUpgradeReportsTheConversion)
{
    // With a reader that converts nothing, the upgrade must report its failure and keep the window
    // open. The balance shown is principal and bonus together: 12.50 + 1.00 = 13.50.
    FakeCardDevice device; // converts nothing
    TfrmCst_CardUpdate upgrade;
    upgrade.Card.sCardNo = QStringLiteral("OLD1");
    upgrade.Card.sCardTypeName = QStringLiteral("老卡");
    upgrade.Card.cInputCash = Currency::fromDouble(12.5);
    upgrade.Card.cFreeCost = Currency::fromInt(1);
    upgrade.show();
    EXPECT_EQ(upgrade.lbBalance->text(), "13.50");
    EXPECT_EQ(upgrade.lbCardType->text(), "老卡");
    upgrade.btnSave->click();
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{"升级失败"});
    EXPECT_TRUE(upgrade.isVisible());
}

TEST_P(CardDialogs, FifthWrongCardPasswordClosesTheNumberDialog)
{
    // The table holds the password hashed, so the row needs HashPassword; plain 8888 in sPsw would
    // not be what the program stores.
    db().exec("insert into tCst_Card(sCardNo,nCardType,cInputCash,cFreeCost,nICCard,sShopNo,nValid,sPsw) "
              "values('C9',1,10,0,0,'0001',1,:p)",
              {{"p", secret::HashPassword(QStringLiteral("8888"))}});
    TfrmReadCardNo ask(nullptr, true);
    ask.show();
    ask.edtCardNo->setText(QStringLiteral("C9"));
    // Four wrong attempts are one short of the limit, so the window is still there and the fifth
    // attempt, with the right password, succeeds.
    for (int i = 0; i < 4; ++i) {
        ask.edtPsw->setText(QStringLiteral("1111"));
        ask.bbOk->click();
    }
    EXPECT_TRUE(ask.isVisible());
    ask.edtPsw->setText(QStringLiteral("8888"));
    ask.bbOk->click();
    EXPECT_EQ(ask.CardNo(), "C9") << "a right password before the fifth wrong one still opens the card";

    TfrmReadCardNo guess(nullptr, true);
    guess.show();
    guess.edtCardNo->setText(QStringLiteral("C9"));
    // Tries 0 to 4, none of which is the password. The fifth closes the window, and the empty
    // CardNo() tells the caller that no card was opened.
    for (int i = 0; i < 5; ++i) {
        guess.edtPsw->setText(QString::number(i));
        guess.bbOk->click();
    }
    EXPECT_FALSE(guess.isVisible());
    EXPECT_TRUE(guess.CardNo().isEmpty());
    EXPECT_EQ(dialogs.texts().back(), "密码错误次数过多，该卡本次不能使用");
}

// A POS that does not ask for card passwords: Enter in the number box gives
// the number at once; a preset number puts the cursor in the password box,
// and Enter there checks the password all the same.
TEST_P(CardDialogs, NumberDialogWithoutPasswordCheck)
{
    db().exec("insert into tCst_Card(sCardNo,nCardType,cInputCash,cFreeCost,nICCard,sShopNo,nValid,sPsw) "
              "values('C9',1,10,0,0,'0001',1,:p)",
              {{"p", secret::HashPassword(QStringLiteral("8888"))}});
    // The second argument is false here, so no password is demanded. Which box has the focus then
    // decides what Enter does: with an empty number the cursor starts in the number box, with a
    // preset one in the password box.
    TfrmReadCardNo typed(nullptr, false);
    typed.show();
    EXPECT_EQ(typed.focusWidget(), typed.edtCardNo);
    typed.edtCardNo->setText(QStringLiteral("C9"));
    testsupport::pressEnter(typed.edtCardNo);
    EXPECT_EQ(typed.CardNo(), "C9");
    EXPECT_FALSE(typed.isVisible());

    TfrmReadCardNo preset(nullptr, false);
    preset.edtCardNo->setText(QStringLiteral("C9"));
    preset.show();
    EXPECT_EQ(preset.focusWidget(), preset.edtPsw);
    // A password that is entered is checked even though none is demanded: the wrong one keeps the
    // window open and gives no number, the right one also sets PasswordChecked().
    preset.edtPsw->setText(QStringLiteral("1111"));
    testsupport::pressEnter(preset.edtPsw);
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{"密码错误"});
    EXPECT_TRUE(preset.isVisible());
    EXPECT_TRUE(preset.CardNo().isEmpty());
    preset.edtPsw->setText(QStringLiteral("8888"));
    testsupport::pressEnter(preset.edtPsw);
    EXPECT_EQ(preset.CardNo(), "C9");
    EXPECT_TRUE(preset.PasswordChecked());

    TfrmReadCardNo clicked(nullptr, false);
    clicked.edtCardNo->setText(QStringLiteral("C9"));
    clicked.show();
    clicked.bbOk->click();
    EXPECT_EQ(clicked.CardNo(), "C9") << "确定 takes the number without a password";
}

TEST_P(CardDialogs, EveryCardWindowFitsTheCounterScreen)
{
    // The windows are opened without a member or a card, so this checks the layout alone; each
    // call names the picture file of its window.
    TfrmCst_Card issue(nullptr, 3001, QStringLiteral("发卡充值"));
    testsupport::expectShownWhole(issue, "card-issue.png");
    TfrmCst_CardInput topUp(nullptr, 3017, QStringLiteral("充值"));
    testsupport::expectShownWhole(topUp, "card-topup.png");
    TfrmCst_CustomerSelect select;
    testsupport::expectShownWhole(select, "member-select.png");
    TfrmCst_CustomerEdit edit;
    testsupport::expectShownWhole(edit, "member-edit.png");
    TfrmCst_CardUpdate upgrade;
    testsupport::expectShownWhole(upgrade, "card-upgrade.png");
    TfrmPayInfo pay;
    testsupport::expectShownWhole(pay, "card-payment-split.png");
}

RUN_ON_BOTH_ENGINES(CardDialogs);

} // namespace

namespace {

// A plain TEST is enough here, since the lines are built from the structs alone and need neither a
// database nor the two engines.
TEST(CardVouchers, IssueAndTopUpLines)
{
    cardvoucher::THead head{QStringLiteral("示范洗衣店"),
                            QStringLiteral("001"),
                            2,
                            QStringLiteral("0001"),
                            1,
                            QDateTime(QDate(2026, 5, 10), QTime(9, 30))};
    // The blanks round the name are there on purpose: the printed line must show it trimmed.
    cardvoucher::TIssue issue{QStringLiteral(" 王五 "), QStringLiteral("男"),   QStringLiteral("139"),
                              QStringLiteral("中山路"), QStringLiteral("G1"),   QStringLiteral("金卡"),
                              Currency::fromInt(10),    Currency::fromInt(100), Currency::fromInt(20)};
    const QStringList lines = cardvoucher::IssueLines(head, issue);
    // Stops the test if the count is wrong, because the checks below index into the list.
    ASSERT_EQ(lines.size(), 19);
    EXPECT_EQ(lines[1], "会员卡办卡凭据");
    EXPECT_EQ(lines[5], QString(42, u'-')) << "receipt style 1 prints 42 dashes";
    EXPECT_EQ(lines[7], "姓名:王五     性别:男");
    EXPECT_EQ(lines[13], "工本费: 10.00元");
    // The balance is the money put in plus the bonus, 100 + 20 = 120. The amount received is the
    // money put in plus the card's cost, 100 + 10 = 110. The bonus is never received, and the cost
    // is never on the card.
    EXPECT_EQ(lines[14], "卡内余额:120.00元");
    EXPECT_EQ(lines[16], "实收金额:110.00元");
    EXPECT_EQ(lines[18], "打印日期:2026-05-10 09:30");

    // The same head is used again with the narrow style, whose rule is 32 dashes long instead of
    // 42.
    head.printStyle = 0;
    // The 175 is passed in as the balance after the top-up and printed as it is, not worked out
    // from the 50 and the 5. The amount received stays at 50, since the bonus of 5 is not paid by
    // the customer.
    cardvoucher::TTopUp topUp{QStringLiteral("王五"), QStringLiteral("139"), QStringLiteral("G1"),
                              QStringLiteral("金卡"), Currency::fromInt(50), Currency::fromInt(5),
                              Currency::fromInt(175)};
    const QStringList t = cardvoucher::TopUpLines(head, topUp);
    ASSERT_EQ(t.size(), 20);
    EXPECT_EQ(t[1], "会员卡充值凭据");
    EXPECT_EQ(t[9], QString(32, u'-'));
    EXPECT_EQ(t[12], "充值金额: 50.00元");
    EXPECT_EQ(t[15], "实收金额: 50.00元");
    EXPECT_EQ(t[16], "卡内余额:175.00元");
    EXPECT_EQ(t[18], "店号:0001");
}

} // namespace
