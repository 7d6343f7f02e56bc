// The till window: receiving hands an order to it with "结账", the clerk pays
// in cash with real dialogs and the order is saved; the card number dialog;
// refusals the window shows.

#include "counter/core/uDatabase.h"
#include "counter/core/uFormRegistry.h"
#include "counter/members/uCardCounterForms.h"
#include "counter/members/uCst_CustomerSelect.h"
#include "counter/cards/uReadCardNo.h"
#include "counter/sales/uRecClothes.h"
#include "counter/sales/uRecOrder.h"
#include "counter/sales/uSal_Change.h"
#include "counter/sales/uSal_Discount.h"
#include "counter/sales/uSal_DemoOrders.h"
#include "counter/sales/uSal_Pay.h"
#include "counter/core/uStartup.h"
#include "platform/secret/Secret.h"
#include "schema/DemoShop.h"
#include "tests/counter/sales/PayShop.h"
#include "tests/support/FailingDisplay.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QDir>

#include <functional>
#include <utility>

namespace {

Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

using testsupport::pressEnter;
using testsupport::Robot;
using testsupport::typeInto;

class PayWindow : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        IsSuperUser = true;
        schema::fillDemoShop(db());
        dm->PosNo = schema::kDemoPosNo;
        dm->ShopNo = QString::fromLatin1(schema::kDemoShopNo);
        dm->OperatorID = QString::fromLatin1(schema::kDemoOperatorId);
        dm->LoadAllSettings();
        RegisterRecPayment();
    }
    void TearDown() override
    {
        SetRecPaymentOpener({});
        LoggedInShopTest::TearDown();
    }
    testsupport::FixedClock clock{QDateTime(QDate(2026, 5, 10), QTime(9, 30))};
};

TEST_P(PayWindow, ReceivingPaysInCashWithRealDialogsAndIsEmptied)
{
    TfrmRecClothes rec(nullptr, 2001, QStringLiteral("收衣"));
    rec.show();
    ASSERT_TRUE(rec.AddGarment(QStringLiteral("0101")));
    Robot robot;
    bool paid = false;
    robot.act = [&](QWidget* w) {
        // The till is active again between its question and the change
        // dialog while the order saves; it is paid only once.
        if (auto* pay = qobject_cast<TfrmSal_Pay*>(w); pay && !paid) {
            paid = true;
            testsupport::typeAmount(pay, pay->edtCash, QStringLiteral("20"));
            return true;
        }
        if (testsupport::answerYes(w))
            return true;
        if (auto* change = qobject_cast<TfrmSal_Change*>(w)) {
            EXPECT_EQ(change->edtChange->text(), "5.00");
            QTimer::singleShot(0, change, [change] { change->accept(); });
            return true;
        }
        return false;
    };
    robot.start();
    rec.btnPay->click();

    EXPECT_EQ(robot.seen, QStringList({"TfrmSal_Pay", "是否结账", "TfrmSal_Change"}));
    EXPECT_EQ(rec.Order().Count(), 0) << "a saved order leaves receiving empty";
    EXPECT_EQ(db::Connection::readText(db().scalar("select sDocNo from tSal_RecMast")), "AA00001");
    EXPECT_EQ(db::Connection::readDouble(db().scalar("select cCash from tSal_RecMast")), 15);
    EXPECT_EQ(db::Connection::readText(db().scalar("select sSeqNo from tSal_Clothes")), "AA00001-001");
    EXPECT_EQ(db::Connection::readDouble(db().scalar("select cAmt from tSal_Payment where nPayType=2")), 15);
    EXPECT_EQ(db::Connection::readDouble(db().scalar("select cCash from tSal_MoneyBox")), 15);
    EXPECT_EQ(PaymentDone, 1);
}

TEST_P(PayWindow, CancelAsksAndKeepsTheOrder)
{
    testsupport::ScriptedDialogs dialogs;
    TfrmRecClothes rec(nullptr, 2001, QStringLiteral("收衣"));
    rec.show();
    ASSERT_TRUE(rec.AddGarment(QStringLiteral("0101")));
    dialogs.modalHandlers.push_back([&](QDialog& form) {
        auto& pay = dynamic_cast<TfrmSal_Pay&>(form);
        EXPECT_EQ(pay.Till().Due(), money("15"));
        dialogs.answers.push_back(ui::Answer::No);
        pay.btnCancel->click(); // "还未完成支付，是否退出": No keeps it open
        EXPECT_EQ(pay.result(), 0);
        pay.btnPay->click(); // nothing typed: 15 still due
        dialogs.answers.push_back(ui::Answer::Yes);
        pay.btnCancel->click();
        return pay.result();
    });
    rec.btnPay->click();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("还未完成支付，是否退出")));
    EXPECT_EQ(rec.Order().Count(), 1) << "a cancelled payment keeps the order";
    EXPECT_FALSE(db().scalar("select 1 from tSal_RecMast").isValid());
    EXPECT_EQ(PaymentDone, 0);
}

TEST_P(PayWindow, UnpaidSaveAndPrintSeam)
{
    testsupport::ScriptedDialogs dialogs;
    TOrderPrintJob seen;
    SetOrderPrinter([&](const TOrderPrintJob& job) {
        seen = job;
        return QStringLiteral("打印机未连接");
    });
    TfrmRecClothes rec(nullptr, 2001, QStringLiteral("收衣"));
    rec.show();
    ASSERT_TRUE(rec.AddGarment(QStringLiteral("0101")));
    dialogs.modalHandlers.push_back([&](QDialog& form) {
        auto& pay = dynamic_cast<TfrmSal_Pay&>(form);
        pay.btnNoPay->click();
        return pay.result();
    });
    rec.btnPay->click();
    SetOrderPrinter({});
    EXPECT_TRUE(dialogs.shown(QStringLiteral("该客户还未付款，是否继续?")));
    EXPECT_EQ(db::Connection::readInt(db().scalar("select nPayFlag from tSal_RecMast")), 0);
    EXPECT_FALSE(db().scalar("select 1 from tSal_Payment").isValid());
    EXPECT_EQ(seen.docNo, "AA00001");
    EXPECT_EQ(seen.mode, TOrderPrintMode::UnpaidOrder);
    EXPECT_TRUE(seen.labels);
    EXPECT_EQ(rec.Order().Count(), 0);
    EXPECT_TRUE(dialogs.shown(QStringLiteral("打印失败\n打印机未连接")));
}

TEST_P(PayWindow, AnAmountTypedIsNotTakenWhenADialogTakesTheFocus)
{
    // The clerk types the whole amount, then reads a card before pressing
    // Enter: the card dialog taking the focus is no "amount entered", so the
    // till does not ask to settle behind the dialog.
    TfrmRecClothes rec(nullptr, 2001, QStringLiteral("收衣"));
    rec.show();
    ASSERT_TRUE(rec.AddGarment(QStringLiteral("0101")));
    Robot robot;
    int tillVisits = 0;
    robot.act = [&](QWidget* w) {
        if (auto* pay = qobject_cast<TfrmSal_Pay*>(w)) {
            if (++tillVisits == 1) {
                QTimer::singleShot(0, pay, [pay] {
                    pay->edtCash->setFocus();
                    pay->edtCash->clear();
                    typeInto(pay->edtCash, QStringLiteral("15"));
                    pay->btnReadCard->click();
                });
            } else {
                QTimer::singleShot(0, pay, [pay] { pay->btnCancel->click(); });
            }
            return true;
        }
        if (auto* ask = qobject_cast<TfrmReadCardNo*>(w)) {
            QTimer::singleShot(0, ask, [ask] { ask->reject(); });
            return true;
        }
        return testsupport::answerYes(w);
    };
    robot.start();
    rec.btnPay->click();

    EXPECT_FALSE(robot.seen.contains(QStringLiteral("是否结账"))) << robot.seen.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rec.Order().Count(), 1) << "the clerk left the till: the order stays";
    EXPECT_FALSE(db().scalar("select 1 from tSal_RecMast").isValid());
}

// The number dialog checks the password when asked: a wrong one keeps it for
// a second try. A card that never had a password (read in from elsewhere)
// opens with an empty one, and with no other.
TEST_P(PayWindow, CardNumberDialogChecksThePasswordWhenAsked)
{
    db().exec("insert into tCst_Card(sCardNo,nCardType,cInputCash,cFreeCost,nICCard,sShopNo,nValid,sPsw) "
              "values('C9',1,10,0,0,'0001',1,:p),('C8',1,10,0,0,'0001',1,null)",
              {{"p", secret::HashPassword(QStringLiteral("8888"))}});
    const struct {
        const char* card;
        const char* wrong;
        const char* right;
    } cases[] = {{"C9", "1111", "8888"}, {"C8", "1", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        Robot robot;
        QStringList messages;
        robot.act = [&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                messages << box->text();
                QTimer::singleShot(0, box, [box] { box->accept(); });
                return true;
            }
            if (auto* ask = qobject_cast<TfrmReadCardNo*>(w)) {
                const QString password = QString::fromLatin1(messages.isEmpty() ? c.wrong : c.right);
                const QString card = QString::fromLatin1(c.card);
                QTimer::singleShot(0, ask, [ask, password, card] {
                    ask->edtCardNo->clear();
                    ask->edtPsw->clear();
                    typeInto(ask->edtCardNo, card);
                    pressEnter(ask->edtCardNo); // on to the password
                    typeInto(ask->edtPsw, password);
                    pressEnter(ask->edtPsw); // a wrong one keeps the dialog for a second try
                });
                return true;
            }
            return false;
        };
        robot.start();
        TfrmReadCardNo ask(nullptr, true);
        EXPECT_EQ(ask.exec(), int(QDialog::Accepted));
        EXPECT_EQ(messages, QStringList({"密码错误"}));
        EXPECT_EQ(ask.CardNo(), QString::fromLatin1(c.card));
        EXPECT_TRUE(ask.PasswordChecked());
    }
}

TEST_P(PayWindow, NamedDiscountNeedsAnApproverWhoMayGrantIt)
{
    testsupport::ScriptedDialogs dialogs;
    db().exec("insert into tBas_ServiceRate(sDiscountName,sServiceNo,fRate) values('会员价','01',80)");
    db().exec("insert into tBas_DiscountRight(sDiscountName,nRoleID) values('会员价',2)");
    db().exec("insert into tSys_Operator(sEmployeeID,sEmployeeName,nSex,nDisplay,nRoleID,sPsw) "
              "values('002','经理',1,1,2,:p)",
              {{"p", secret::HashPassword(QStringLiteral("5678"))}});
    TfrmRecClothes rec(nullptr, 2001, QStringLiteral("收衣"));
    rec.show();
    ASSERT_TRUE(rec.AddGarment(QStringLiteral("0101")));
    Currency dueAfter;
    QString discountName;
    dialogs.modalHandlers.push_back([&](QDialog& form) {
        auto& pay = dynamic_cast<TfrmSal_Pay&>(form);
        pay.btnDiscount->click();
        dueAfter = pay.Till().Due();
        discountName = pay.Order().header.sDiscountName;
        dialogs.answers.push_back(ui::Answer::Yes);
        pay.btnCancel->click();
        return pay.result();
    });
    dialogs.modalHandlers.push_back([&](QDialog& form) {
        auto& d = dynamic_cast<TfrmSal_Discount&>(form);
        d.lbDiscount->setCurrentRow(0);
        EXPECT_TRUE(d.pnlApprover->isVisibleTo(&d)) << "the operator's role may not grant it";
        d.btnOk->click();
        d.cbApprover->setCurrentIndex(d.cbApprover->findText(QStringLiteral("店长")));
        d.btnOk->click();
        d.cbApprover->setCurrentIndex(d.cbApprover->findText(QStringLiteral("经理")));
        d.edtPsw->setText(QStringLiteral("0000"));
        d.btnOk->click();
        d.edtPsw->setText(QStringLiteral("5678"));
        d.btnOk->click();
        return d.result();
    });
    rec.btnPay->click();
    EXPECT_EQ(dialogs.texts(),
              std::vector<QString>({QStringLiteral("请选择批准人！"), QStringLiteral("该员工没有权限！"),
                                    QStringLiteral("密码不正确！"), QStringLiteral("还未完成支付，是否退出")}));
    EXPECT_EQ(dueAfter, money("12"));
    EXPECT_EQ(discountName, QStringLiteral("会员价"));
}

// "选择客户(&F8)" opens the member choice the member forms register; the
// chosen member (with his card, or alone when he has none) becomes the
// order's customer; a cancelled choice changes nothing.
TEST_P(PayWindow, ChoosingTheCustomerWithRealDialogs)
{
    db().exec("insert into tCst_Customer(sNo,sName,nSex,sTel1) values('K9','赵六',1,'13700000009')");
    RegisterCardCounterForms();
    struct Choice {
        const char* name; // empty: the choice is cancelled
        const char *shownName, *shownCard, *savedCustomer, *savedCard;
    } cases[] = {
        {"李", "李娜", "80000002", "0001000000002", "80000002"},
        {"赵", "赵六", "", "K9", ""},
        {"", "", "", "", ""},
    };
    for (const Choice& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec("delete from tSal_RecMast");
        TfrmRecClothes rec(nullptr, 2001, QStringLiteral("收衣"));
        rec.show();
        ASSERT_TRUE(rec.AddGarment(QStringLiteral("0101")));
        Robot robot;
        bool chosen = false;
        robot.act = [&](QWidget* w) {
            if (auto* pay = qobject_cast<TfrmSal_Pay*>(w)) {
                if (chosen)
                    return false;
                chosen = true;
                EXPECT_TRUE(pay->btnCustomer->isVisibleTo(pay));
                QTimer::singleShot(0, pay, [pay, &c] {
                    pay->btnCustomer->click(); // returns once the choice is taken onto the order
                    EXPECT_EQ(pay->edtName->text(), QString::fromUtf8(c.shownName));
                    EXPECT_EQ(pay->edtCardNo->text(), QString::fromUtf8(c.shownCard));
                    testsupport::typeAmount(pay, pay->edtCash, QStringLiteral("15"));
                });
                return true;
            }
            if (auto* select = qobject_cast<TfrmCst_CustomerSelect*>(w)) {
                const QString name = QString::fromUtf8(c.name);
                QTimer::singleShot(0, select, [select, name] {
                    if (name.isEmpty()) {
                        select->btnClose->click();
                        return;
                    }
                    select->edtName->setText(name);
                    select->Search();
                    select->lvCustomer->setCurrentItem(select->lvCustomer->topLevelItem(0));
                    select->btnOK->click();
                });
                return true;
            }
            return testsupport::answerYes(w);
        };
        robot.start();
        rec.btnPay->click();
        EXPECT_EQ(robot.seen, QStringList({"TfrmSal_Pay", "TfrmCst_CustomerSelect", "是否结账"}));
        EXPECT_EQ(db::Connection::readText(db().scalar("select sCstNo from tSal_RecMast")), c.savedCustomer);
        EXPECT_EQ(db::Connection::readText(db().scalar("select sCardNo from tSal_RecMast")), c.savedCard);
    }
    SetCustomerChooser({});
    for (const char* action : {"acNewCards", "acCardInput"})
        forms::Unregister(QString::fromLatin1(action));
}

// The till's key that stands for a button or field, as its shortcut fires it.
void pressKey(QWidget& window, int key)
{
    for (QShortcut* s : window.findChildren<QShortcut*>())
        if (s->key() == QKeySequence(key))
            emit s->activated();
}

// The robot acts on the till once, when the window is idle, and answers
// every box with yes.
void actOnTillOnce(Robot& robot, std::function<void(TfrmSal_Pay*)> act)
{
    robot.act = [act = std::move(act), done = false](QWidget* w) mutable {
        if (auto* pay = qobject_cast<TfrmSal_Pay*>(w)) {
            if (std::exchange(done, true))
                return false;
            QTimer::singleShot(0, pay, [act, pay] { act(pay); });
            return true;
        }
        return testsupport::answerYes(w);
    };
}

// An amount field reached by Enter or by its key has its text selected: what
// the clerk types replaces it (bank card 20, Enter, 30 in cash is 30, not
// "0.0030").
TEST_P(PayWindow, AnAmountFieldReachedByAKeyIsReplacedByTyping)
{
    TfrmRecClothes rec(nullptr, 2001, QStringLiteral("收衣"));
    rec.show();
    ASSERT_TRUE(rec.AddGarment(QStringLiteral("0101")));
    ASSERT_TRUE(rec.AddGarment(QStringLiteral("0101")));
    QString cashTyped, bankTyped;
    Robot robot;
    actOnTillOnce(robot, [&](TfrmSal_Pay* pay) {
        pressKey(*pay, Qt::Key_F7);
        typeInto(pay->edtBank, QStringLiteral("20"));
        bankTyped = pay->edtBank->text();
        pressEnter(pay->edtBank); // 10 left; on to cash
        typeInto(pay->edtCash, QStringLiteral("30"));
        cashTyped = pay->edtCash->text();
        pay->btnCancel->click(); // "还未完成支付，是否退出": yes
    });
    robot.start();
    rec.btnPay->click();
    EXPECT_EQ(robot.seen, QStringList({"TfrmSal_Pay", "还未完成支付，是否退出"}));
    EXPECT_EQ(bankTyped, "20");
    EXPECT_EQ(cashTyped, "30");
}

// From the cash the clerk types in, one key each reaches the customer's name
// (F11) and the unpaid save (F10); cash handed over stands in two decimals.
TEST_P(PayWindow, KeysReachTheNameAndTheUnpaidSaveFromTheCash)
{
    TfrmRecClothes rec(nullptr, 2001, QStringLiteral("收衣"));
    rec.show();
    ASSERT_TRUE(rec.AddGarment(QStringLiteral("0101")));
    QString cashShown;
    bool nameReached = false;
    Robot robot;
    actOnTillOnce(robot, [&](TfrmSal_Pay* pay) {
        typeInto(pay->edtCash, QStringLiteral("5"));
        pressEnter(pay->edtCash);
        cashShown = pay->edtCash->text();
        pressKey(*pay, Qt::Key_F11);
        nameReached = QApplication::focusWidget() == pay->edtName;
        typeInto(pay->edtName, QStringLiteral("赵六"));
        pressKey(*pay, Qt::Key_F10); // "该客户还未付款，是否继续?": yes
    });
    robot.start();
    rec.btnPay->click();
    EXPECT_EQ(robot.seen, QStringList({"TfrmSal_Pay", "该客户还未付款，是否继续?"}));
    EXPECT_EQ(cashShown, QStringLiteral("5.00"));
    EXPECT_TRUE(nameReached);
    EXPECT_EQ(db::Connection::readInt(db().scalar("select nPayFlag from tSal_RecMast")), 0);
    EXPECT_EQ(db::Connection::readText(db().scalar("select sCstName from tSal_RecMast")), QStringLiteral("赵六"));
}

// A card read suggests the card's part with its text selected: the clerk types
// his split over it. Tab and Shift+Tab only move, and leaving the card field
// reads no card; Enter walks on to cash, which settles. The card is one
// without a password, which an empty password opens.
TEST_P(PayWindow, AfterACardReadTheClerkTypesTheSplitByKeys)
{
    // Cards are read by their typed number at this counter.
    db().exec("insert into tCardUse(nType,nSts,nPort,nMacType,nBaud,nPosNo,sShopNo) values(0,1,0,0,0,:pos,:shop)",
              {{"pos", dm->PosNo}, {"shop", dm->ShopNo}});
    TfrmRecClothes rec(nullptr, 2001, QStringLiteral("收衣"));
    rec.show();
    ASSERT_TRUE(rec.AddGarment(QStringLiteral("0101"))); // 15 due
    Robot robot;
    QString suggested, selected;
    bool backInCash = false;
    bool tillSeen = false;
    robot.act = [&](QWidget* w) {
        if (auto* pay = qobject_cast<TfrmSal_Pay*>(w)) {
            if (std::exchange(tillSeen, true))
                return false;
            QTimer::singleShot(0, pay, [&, pay] {
                // Back from cash through the card field and on: no reading.
                for (int key : {Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Tab, Qt::Key_Tab})
                    testsupport::keyAtFocus(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                backInCash = QApplication::focusWidget() == pay->edtCash;
                pressKey(*pay, Qt::Key_F1); // the number dialog, answered below
                suggested = pay->edtCard->text();
                selected = pay->edtCard->selectedText();
                testsupport::typeAtFocus(QStringLiteral("5"));
                testsupport::keyAtFocus(Qt::Key_Return); // on to cash
                testsupport::typeAtFocus(QStringLiteral("10"));
                testsupport::keyAtFocus(Qt::Key_Return); // paid: "是否结账", with the card's part
            });
            return true;
        }
        if (auto* ask = qobject_cast<TfrmReadCardNo*>(w)) {
            QTimer::singleShot(0, ask, [ask] {
                testsupport::typeAtFocus(QStringLiteral("80000003"));
                testsupport::keyAtFocus(Qt::Key_Return);
                if (ask->edtPsw->hasFocus())
                    testsupport::keyAtFocus(Qt::Key_Return); // the card has no password
            });
            return true;
        }
        // Money off the card is settled by Yes's own key, never by Enter.
        return testsupport::answerYesByKey(w);
    };
    robot.start();
    rec.btnPay->click();

    EXPECT_EQ(robot.seen, QStringList({"TfrmSal_Pay", "TfrmReadCardNo", "是否结账\n卡支付：5.00元"}));
    EXPECT_TRUE(backInCash) << "Tab and Shift+Tab move through the amounts";
    EXPECT_EQ(suggested, QStringLiteral("15.00"));
    EXPECT_EQ(selected, suggested) << "typing replaces the suggestion";
    EXPECT_EQ(db::Connection::readDouble(db().scalar("select cCardPay from tSal_RecMast")), 5);
    EXPECT_EQ(db::Connection::readDouble(db().scalar("select cCash from tSal_RecMast")), 10);
    EXPECT_EQ(db::Connection::readDouble(db().scalar("select cInputCash from tCst_Card where sCardNo='80000003'")),
              83.5);
}

// A customer display that cannot be opened is told once in the till, not
// again for every amount the clerk types; the sale goes through.
TEST_P(PayWindow, AFailingDisplayIsToldOncePerTill)
{
    testsupport::FailingDisplay display(*dm);
    Robot robot;
    actOnTillOnce(robot, [](TfrmSal_Pay* pay) {
        for (QLineEdit* box : {pay->edtBank, pay->edtBank, pay->edtCash}) {
            box->setFocus();
            box->selectAll();
            typeInto(box, QStringLiteral("1"));
            pressEnter(box);
        }
        pay->btnCancel->click();
    });
    robot.start();
    TfrmRecClothes rec(nullptr, 2001, QStringLiteral("收衣"));
    rec.show();
    ASSERT_TRUE(rec.AddGarment(QStringLiteral("0101"))); // receiving tells once too
    rec.btnPay->click();
    const QStringList told = robot.seen.filter(QStringLiteral("初始化客户显示屏失败"));
    EXPECT_EQ(told.size(), 2) << robot.seen.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(robot.seen.contains(QStringLiteral("TfrmSal_Pay")));
}

// "否" to "是否结账" leaves the till open for correction: moving into cash,
// its key, "清空" and Enter in a field settle nothing until "结账" is pressed
// again, and then the corrected amount is what is saved.
TEST_P(PayWindow, AfterNoTheTillWaitsForTheClerkToSettleAgain)
{
    TfrmRecClothes rec(nullptr, 2001, QStringLiteral("收衣"));
    rec.show();
    ASSERT_TRUE(rec.AddGarment(QStringLiteral("0101")));
    Robot robot;
    bool corrected = false;
    int questions = 0;
    robot.act = [&](QWidget* w) {
        if (auto* pay = qobject_cast<TfrmSal_Pay*>(w)) {
            if (std::exchange(corrected, true))
                return false;
            QTimer::singleShot(0, pay, [pay] {
                pay->edtCash->setFocus();
                pay->edtCash->clear();
                typeInto(pay->edtCash, QStringLiteral("1500"));
                pressEnter(pay->edtCash); // asks; the robot says No
                pay->edtBank->setFocus();
                pay->edtCash->setFocus(); // leaving and coming back
                pressKey(*pay, Qt::Key_F6);
                pay->edtCash->clear();
                typeInto(pay->edtCash, QStringLiteral("15"));
                pressEnter(pay->edtCash);
                pay->edtCash->setFocus();
                pay->btnPay->click(); // asks again; Yes
            });
            return true;
        }
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            const bool yes = !box->button(QMessageBox::No) || ++questions == 2;
            if (!yes)
                QTimer::singleShot(0, box, [box] { box->button(QMessageBox::No)->click(); });
            return yes ? testsupport::answerYes(w) : true;
        }
        return false;
    };
    robot.start();
    rec.btnPay->click();

    EXPECT_EQ(robot.seen, QStringList({"TfrmSal_Pay", "是否结账", "是否结账"}));
    EXPECT_EQ(db::Connection::readDouble(db().scalar("select cCash from tSal_RecMast")), 15);
    EXPECT_EQ(db::Connection::readDouble(db().scalar("select cCash from tSal_MoneyBox")), 15);
    EXPECT_EQ(rec.Order().Count(), 0);
}

// A walk-in's name and telephone are only noted: Enter moves on without a
// look-up message.
TEST_P(PayWindow, AWalkInsNameIsTakenWithoutALookUpMessage)
{
    testsupport::ScriptedDialogs dialogs;
    TfrmSal_Pay pay(nullptr, *dm, TfrmSal_Pay::NewOrder, testsupport::payOrder(1));
    testsupport::showActive(pay);
    pay.edtName->setFocus();
    testsupport::typeAtFocus(QStringLiteral("路人甲"));
    testsupport::keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), pay.edtTel);
    testsupport::typeAtFocus(QStringLiteral("010-555"));
    testsupport::keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), pay.edtCash);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.joined();
    EXPECT_EQ(pay.edtName->text(), QStringLiteral("路人甲"));
}

// A storage-fee payment on a paid order: the keys of the controls it leaves
// disabled do nothing, and the fee the due holds is shown.
TEST_P(PayWindow, KeysOfDisabledControlsDoNothingAndTheFeeIsShown)
{
    testsupport::ScriptedDialogs dialogs;
    TPayOrder order = testsupport::payOrder(1);
    order.header.sDocNo = QStringLiteral("AA00009");
    order.header.nPayFlag = 1;
    order.header.cCash = Currency::fromInt(20);
    order.header.cKeepCost = Currency::fromInt(3);
    TfrmSal_Pay pay(nullptr, *dm, TfrmSal_Pay::ExtraCharges, order);
    for (int key : {Qt::Key_F1, Qt::Key_F3, Qt::Key_F5, Qt::Key_F9})
        pressKey(pay, key);
    EXPECT_TRUE(dialogs.modalForms.empty());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().front().toStdString();
    EXPECT_EQ(pay.Till().Due(), money("3"));
    EXPECT_EQ(pay.lbKeep->text(), QStringLiteral("保管费：3.00元  已付：20.00元"));
}

RUN_ON_BOTH_ENGINES(PayWindow);

} // namespace

namespace {

TEST(DemoOrders, MadeThroughTheSaves)
{
    QTemporaryDir dir;
    testsupport::FixedClock clock{QDateTime(QDate(2026, 5, 10), QTime(9, 30))};
    QString error;
    ASSERT_TRUE(CreateDemoShop(dir.path(), &error)) << error.toStdString();
    ASSERT_TRUE(FillDemoOrders(dir.path(), &error)) << error.toStdString();
    db::Connection c;
    db::ConnectionSettings s;
    s.file = QDir(dir.path()).filePath(QStringLiteral("data.db"));
    ASSERT_TRUE(c.open(s));
    QStringList orders;
    c.select("select sDocNo,nPayFlag,dtPlanDate,cCash from tSal_RecMast order by sDocNo", {}, [&](const QSqlQuery& q) {
        orders << QStringLiteral("%1 %2 %3 %4")
                      .arg(q.value(0).toString(), q.value(1).toString(),
                           db::Connection::readDateTime(q.value(2)).date().toString(Qt::ISODate))
                      .arg(q.value(3).toDouble());
    });
    EXPECT_EQ(orders, QStringList({"AA00001 1 2026-05-10 33", "AA00002 1 2026-05-07 50", "AA00003 0 2026-05-12 0"}));
    EXPECT_EQ(db::Connection::readInt(c.scalar("select count(*) from tSal_Clothes")), 5);
}

} // namespace
