// The keys every form shares, tried on the real member and back-office
// windows: Enter moves to the next field and selects its text, Enter in the
// last field of a money window saves nothing without a question, and Esc or
// the close box asks before dropping what the clerk typed.

#include "tests/counter/members/MemberShop.h"
#include "tests/support/FakeCardDevice.h"

#include "counter/backoffice/uBas_Clothes.h"
#include "counter/backoffice/uSal_ClothesQuery.h"
#include "counter/backoffice/uSal_RecMastQuery.h"
#include "counter/backoffice/uSysSet.h"
#include "counter/backoffice/uSys_Corporation.h"
#include "counter/members/uCardCost.h"
#include "counter/members/uChangeCardPassward.h"
#include "counter/members/uCst_Card.h"
#include "counter/members/uCst_CardInput.h"
#include "counter/members/uCst_CustValueProc.h"
#include "counter/members/uCst_CustomerSelect.h"
#include "counter/members/uCst_CustomerEdit.h"
#include "counter/members/uCst_ReturnCard.h"

#include <QtTest/qtestspontaneevent.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

using testsupport::FakeCardDevice;
using testsupport::ScriptedDialogs;
using testsupport::ShownMessage;

namespace {

using Form = std::unique_ptr<TfrmBase>;

// What a field shows and what of it is selected.
QLineEdit* lineOf(QWidget* w)
{
    // A line edit is returned as it is. An editable combo box or a date box keeps its line edit as
    // a child, so that one is found instead. A widget with neither gives null.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e;
    return w->findChild<QLineEdit*>();
}

void press(QWidget* w, int key, const QString& text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers at once and to w itself, wherever the focus is, so every handler has run
    // when press returns. The event stays owned by this function and can live on the stack.
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &up);
}

void type(QWidget* w, const QString& text)
{
    // The character code doubles as the key code. That matches Qt's keys for digits and capitals,
    // while 'a' gives 0x61 and not Key_A (0x41). The boxes still fill correctly because they
    // insert the event's text.
    for (const QChar c : text)
        press(w, c.unicode(), QString(c));
}

// Enter where the focus is, as the keyboard sends it.
void enter() { press(QApplication::focusWidget(), Qt::Key_Return); }

// Opens real forms over a shop with one known card, M1, which also lies on the fake reader. The
// fixture owns the forms, so a test can keep several open and hold plain references to them.
class FormKeysTest : public testsupport::MemberShopTest {
protected:
    void SetUp() override
    {
        MemberShopTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked again here before the shop is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        useMifareAndTypedNumbers();
        device.card = addCard(QStringLiteral("M1"), 50, 20, 2);
        db().exec(QStringLiteral("insert into tBas_Corporation(sShopNo,sShortName,sComName,sPrincipal) "
                                 "values('0001','东店','洁衣公司','李')"));
    }
    void TearDown() override
    {
        // The forms must go before the base class takes down the shop they work on. Left to the
        // member destructors, they would be destroyed only after TearDown.
        forms.clear();
        MemberShopTest::TearDown();
    }

    template <class T> T& open(std::unique_ptr<T> form)
    {
        // The reference is taken before the pointer is moved. The form itself stays where it is on
        // the heap, even when the vector grows, so the reference holds until TearDown clears the
        // list.
        T& f = *form;
        f.show();
        // Without an active window setFocus would not change QApplication::focusWidget(), which
        // enter() relies on.
        QApplication::setActiveWindow(&f);
        forms.push_back(std::move(form));
        return f;
    }
    // The money the shop's rows hold, to see that nothing was saved.
    QStringList money()
    {
        // Card balances, the number of exchange records and the cash in each drawer are joined
        // into one list, in a fixed order, so two snapshots can be compared with a single ==.
        return rows(QStringLiteral("select sCardNo,cInputCash,cFreeCost from tCst_Card order by sCardNo")) +
               rows(QStringLiteral("select count(*) from tCst_CardExchange")) +
               rows(QStringLiteral("select cCash from tSal_MoneyBox order by nPosNo"));
    }

    FakeCardDevice device;
    std::vector<Form> forms;
};

TEST_P(FormKeysTest, EnterMovesToTheNextFieldAndSelectsItsText)
{
    allow(FunctionNo::ChangeTopUpAmount);
    allow(FunctionNo::ChangeTopUpGift);
    auto& issue = open(std::make_unique<TfrmCst_Card>(nullptr, 3001, QStringLiteral("发卡")));
    auto& edit = open(std::make_unique<TfrmCst_CustomerEdit>());
    auto& password = open(std::make_unique<counter::TfrmChangeCardPassward>());
    auto& deduction = open(std::make_unique<counter::TfrmCardCost>());
    auto& points = open(std::make_unique<counter::TfrmCst_CustValueProc>(nullptr, 3008, QStringLiteral("积分兑换")));
    auto& company = open(std::make_unique<TfrmSys_Corporation>(nullptr, 5002, QStringLiteral("公司信息")));
    // One Enter pressed in from must bring the focus to to; name appears in the trace when a case
    // fails.
    struct Case {
        const char* name;
        QWidget* from;
        QWidget* to;
    } cases[] = {
        {"issue: name to phone", issue.edtName, issue.edtTel},
        {"issue: phone to a combo box", issue.edtTel, issue.cbSex},
        {"issue: combo box to a box", issue.cbSex, issue.edtIdentityCard},
        {"issue: hidden boxes are passed by", issue.edtAddress, issue.edtMonth},
        {"issue: password to its confirmation", issue.edtPsw, issue.edtPswConf},
        {"issue: deposit to gift", issue.edtInputCash, issue.edtFreeCost},
        {"member: name to a combo box", edit.edtName, edit.cbSex},
        {"member: combo box to a date box", edit.cbSex, edit.dtpBirthDay},
        {"member: date box to a box", edit.dtpBirthDay, edit.edtIDCard},
        {"member: editable combo box to a box", edit.cbJob, edit.edtMobile},
        {"password: card number to old password", password.edtCardNo, password.edtOldPsw},
        {"password: new password to its confirmation", password.edtPsw, password.edtConf},
        {"deduction: slip number to amount", deduction.edtHandNo, deduction.edtMoneyPutIn},
        {"points: kind to the points of its page", points.cbType, points.edtCstValue1},
        {"points: points to cash", points.edtCstValue1, points.edtCash},
        {"company: the read-only shop number passes Enter on", company.Box(QStringLiteral("sShopNo")),
         company.Box(QStringLiteral("sShortName"))},
        {"company: name to principal", company.Box(QStringLiteral("sComName")),
         company.Box(QStringLiteral("sPrincipal"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All six forms are open together, so the window of the current case has to be made active
        // again before its box can take the focus.
        c.from->window()->activateWindow();
        QApplication::setActiveWindow(c.from->window());
        // With an empty target the selection check below would compare two empty strings and prove
        // nothing, so "12" is put in first. A date box is left alone, since it shows a date of its
        // own.
        if (QLineEdit* line = lineOf(c.to); line && line->text().isEmpty() && !qobject_cast<QDateEdit*>(c.to))
            line->setText(QStringLiteral("12"));
        c.from->setFocus();
        enter();
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now);
        // Focus on a direct child of the target counts too, for boxes made of several widgets.
        EXPECT_TRUE(now == c.to || now->parentWidget() == c.to)
            << now->metaObject()->className() << ' ' << now->objectName().toStdString();
        // A combo box that cannot be edited has no line edit, so only the focus is checked for it.
        if (QLineEdit* line = lineOf(c.to)) {
            EXPECT_EQ(line->selectedText(), line->text()) << "typing replaces what the field held";
        }
    }
}

TEST_P(FormKeysTest, EnterKeepsItsMeaningInGridsMemosBoxesThatActOnItAndOpenLists)
{
    auto& issue = open(std::make_unique<TfrmCst_Card>(nullptr, 3001, QStringLiteral("发卡")));
    // The card number box reads the card on Enter: it keeps the focus.
    issue.edtCardNo->setFocus();
    enter();
    EXPECT_EQ(QApplication::focusWidget(), issue.edtCardNo);

    // A combo box's open list takes Enter as the choice, not as a move.
    auto& edit = open(std::make_unique<TfrmCst_CustomerEdit>());
    edit.cbSex->setFocus();
    // Starting from a known first entry, one Down and Enter must end at index 1.
    edit.cbSex->setCurrentIndex(0);
    edit.cbSex->showPopup();
    // The open list is a popup with a view of its own, so the keys are sent to that view and not
    // to the combo box.
    QWidget* list = edit.cbSex->view();
    ASSERT_TRUE(list->isVisible());
    press(list, Qt::Key_Down);
    press(list, Qt::Key_Return);
    EXPECT_EQ(edit.cbSex->currentIndex(), 1);
    EXPECT_TRUE(edit.cbSex->hasFocus());

    // A memo takes Enter as a new line.
    auto* memo = new QPlainTextEdit(&edit);
    memo->show();
    memo->setFocus();
    type(memo, QStringLiteral("a"));
    press(memo, Qt::Key_Return);
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\n"));
}

// A scan box: Enter looks the number up and leaves the focus for the next
// scan, and a number left in it is nothing a close would lose.
TEST(FormKeys, AScanBoxKeepsItsEnterAndHoldsNoWork)
{
    // Declared before the form, so the scripted dialogs outlive it and are still in place while it
    // is destroyed.
    ScriptedDialogs dialogs;
    TfrmBase form;
    auto* scan = new QLineEdit(&form);
    auto* other = new QLineEdit(&form);
    QStringList looked;
    // The connected returnPressed handler is all that sets this box apart from the other one: the
    // form must leave Enter to a box that acts on it, and must not count its text as unsaved work.
    QObject::connect(scan, &QLineEdit::returnPressed, [&] { looked << scan->text(); });
    form.show();
    QApplication::setActiveWindow(&form);
    scan->setFocus();
    type(scan, QStringLiteral("AA1"));
    enter();
    EXPECT_EQ(looked, QStringList{QStringLiteral("AA1")});
    EXPECT_TRUE(scan->hasFocus());
    EXPECT_FALSE(other->hasFocus());
    // The box still holds "AA1" here, yet Esc closes the form and no message appears.
    press(scan, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(FormKeysTest, EnterInTheLastFieldSavesNoMoneyWithoutAQuestion)
{
    ScriptedDialogs dialogs;
    // Eight refusals are lined up, more than one for each of the four forms, so a question met on
    // the way is answered with No.
    dialogs.answers.assign(8, ui::Answer::No);
    const QStringList before = money();

    auto& issue = open(std::make_unique<TfrmCst_Card>(nullptr, 3001, QStringLiteral("发卡")));
    // Issuing works on a blank card, so M1 is taken off the reader for this form.
    device.card = FakeCardDevice::blank();
    issue.edtName->setText(QStringLiteral("王五"));
    issue.edtCardNo->setText(QStringLiteral("G0009"));
    issue.edtInputCash->setText(QStringLiteral("100"));
    issue.edtFreeCost->setFocus();
    enter();

    auto& deduction = open(std::make_unique<counter::TfrmCardCost>());
    device.card = addCard(QStringLiteral("M2"), 80, 0, 2);
    // Adding M2 changes the card rows by itself, so the deduction, the top-up and the return are
    // measured from this snapshot.
    const QStringList withM2 = money();
    deduction.btnReadClick();
    deduction.edtMoneyPutIn->setFocus();
    deduction.edtMoneyPutIn->setText(QStringLiteral("10"));
    enter();

    auto& topUp = open(std::make_unique<TfrmCst_CardInput>(nullptr, 3017, QStringLiteral("充值")));
    topUp.edtInputCash->setText(QStringLiteral("50"));
    topUp.edtDay->setFocus();
    enter();

    // The return asks with the amount first; 否 saves nothing.
    auto& giveBack = open(std::make_unique<counter::TfrmCst_ReturnCard>(nullptr, 3004, QStringLiteral("退卡")));
    giveBack.btnReadClick();
    giveBack.edtCost->setFocus();
    // With the old amount selected, the typed digits replace it and the box ends up holding just
    // 60. Key presses also make the box report an edit, which setText would not do.
    giveBack.edtCost->selectAll();
    type(giveBack.edtCost, QStringLiteral("60"));
    enter();

    EXPECT_EQ(money(), withM2);
    // Shows that money() does notice a new card, so the equality above is not empty of meaning.
    EXPECT_NE(withM2, before);
    // A message with only an OK button would mean that a form reported something instead of
    // asking, for example a refused input that never got as far as the question.
    for (const ShownMessage& m : dialogs.messages)
        EXPECT_NE(m.buttons, ui::Buttons::Ok) << "a plain message, not a question: " << m.text.toStdString();
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(dialogs.modalForms.empty()) << dialogs.modalForms.front().toStdString();
    ASSERT_FALSE(dialogs.messages.empty());
    // The return ran last, so the last message is its question and must name the 60 typed above.
    EXPECT_TRUE(dialogs.messages.back().text.contains(QStringLiteral("60"))) << dialogs.messages.back().text.toStdString();
}

// A form that set no default button of its own has none: Enter in a box or
// a list pressed the first button of the tab order before, which in the
// settings moved the drawer's start and in the garments opened a file dialog.
TEST_P(FormKeysTest, EnterPressesNoButtonTheFormDidNotMakeItsDefault)
{
    // A disabled button could not be pressed at all, and the checks below would then hold for the
    // wrong reason.
    IsSuperUser = true; // every button enabled
    dm->adoCnn.exec(QStringLiteral("insert into tBas_ClothesType(sTypeNo,sTypeName) values('T1','上衣')"));
    ScriptedDialogs dialogs;
    // This file name is there to be taken: if Enter opened a file dialog, it would be used up and
    // the count of 1 checked below would drop.
    dialogs.fileNames = {QStringLiteral("/nonexistent/icon.png")};
    const QStringList drawer = rows(QStringLiteral("select nPosNo,dtYmd from tSal_MoneyBox order by nPosNo"));
    auto& settings = open(std::make_unique<TfrmSysSet>(nullptr, 5001, QStringLiteral("系统设置")));
    auto& garments = open(std::make_unique<TfrmBas_Clothes>(nullptr, 1003, QStringLiteral("衣物设置")));
    // A text box, a check box and a tree each get Enter once. The list type is spelled out because
    // the three pointers have different types and none could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{settings.edtInputValue, settings.chkCardCenter,
                                                      garments.tvClothesType}) {
        SCOPED_TRACE(w->metaObject()->className());
        QApplication::setActiveWindow(w->window());
        w->setFocus();
        enter();
        EXPECT_TRUE(w->window()->isVisible());
    }
    EXPECT_EQ(rows(QStringLiteral("select nPosNo,dtYmd from tSal_MoneyBox order by nPosNo")), drawer)
        << "the drawer's start stays where the last shift left it";
    EXPECT_EQ(dialogs.fileNames.size(), 1u) << "no file dialog";
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().text.toStdString();
    EXPECT_TRUE(dialogs.modalForms.empty()) << dialogs.modalForms.front().toStdString();

    // A button the clerk moved to still takes Enter.
    auto& company = open(std::make_unique<TfrmSys_Corporation>(nullptr, 5002, QStringLiteral("公司信息")));
    QApplication::setActiveWindow(&company);
    company.Box(QStringLiteral("sTel"))->setText(QStringLiteral("010-1"));
    company.Box(QStringLiteral("sTel"))->setFocus();
    // setText does not emit textEdited, so the signal is raised by hand to make the change look
    // typed by the clerk.
    emit company.Box(QStringLiteral("sTel"))->textEdited(QStringLiteral("010-1"));
    // The first button found is expected to be the one that saves: Enter on it must close the form
    // and put the new sTel into the table.
    company.findChildren<QPushButton*>().front()->setFocus();
    enter();
    EXPECT_FALSE(company.isVisible());
    EXPECT_EQ(one(QStringLiteral("select sTel from tBas_Corporation")), QStringLiteral("010-1"));
}

// Closes form as the clerk does: Esc, or the window's close box.
enum class Way { Esc, CloseBox };
void closeByClerk(QWidget& form, Way way)
{
    if (way == Way::Esc) {
        // Esc goes to the focused widget as it would from the keyboard, and to the form itself
        // when nothing has the focus.
        press(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Escape);
        return;
    }
    QCloseEvent close;
    // Qt marks a close that comes from the window system as spontaneous, while QWidget::close()
    // sends one that is not. The mark is set by hand here so that the form sees a click on its
    // close box and not its own close().
    QSpontaneKeyEvent::setSpontaneous(&close);
    QApplication::instance()->notify(&form, &close);
    // Delivering the event by hand does not hide the window as QWidget::close() would, so that is
    // done here. A form that refuses the event stays visible, which the tests check.
    if (close.isAccepted())
        form.hide();
}

// A search window's boxes only filter what it lists: it closes at once.
TEST_P(FormKeysTest, EscAndTheCloseBoxAskBeforeDroppingWhatWasTyped)
{
    // open is a function because each round needs a fresh form. field casts that form back to the
    // type its own open has just made, so the two must be kept in step. holdsWork is false for the
    // search windows.
    struct Case {
        const char* name;
        std::function<TfrmBase*()> open;
        std::function<QWidget*(TfrmBase&)> field;
        bool holdsWork = true;
    } cases[] = {
        {"issue", [this] { return &open(std::make_unique<TfrmCst_Card>(nullptr, 3001, QStringLiteral("发卡"))); },
         [](TfrmBase& f) { return static_cast<TfrmCst_Card&>(f).edtName; }},
        {"member", [this] { return &open(std::make_unique<TfrmCst_CustomerEdit>()); },
         [](TfrmBase& f) { return static_cast<TfrmCst_CustomerEdit&>(f).edtTel; }},
        {"password", [this] { return &open(std::make_unique<counter::TfrmChangeCardPassward>()); },
         [](TfrmBase& f) { return static_cast<counter::TfrmChangeCardPassward&>(f).edtCardNo; }},
        {"company",
         [this] { return &open(std::make_unique<TfrmSys_Corporation>(nullptr, 5002, QStringLiteral("公司信息"))); },
         [](TfrmBase& f) { return static_cast<TfrmSys_Corporation&>(f).Box(QStringLiteral("sTel")); }},
        {"member search", [this] { return &open(std::make_unique<TfrmCst_CustomerSelect>()); },
         [](TfrmBase& f) { return static_cast<TfrmCst_CustomerSelect&>(f).edtTel; }, false},
        {"garment query",
         [this] { return &open(std::make_unique<TfrmSal_ClothesQuery>(nullptr, 2010, QStringLiteral("衣物查询"))); },
         [](TfrmBase& f) { return static_cast<TfrmSal_ClothesQuery&>(f).edtCstName; }, false},
        {"order query",
         [this] { return &open(std::make_unique<TfrmSal_RecMastQuery>(nullptr, 2011, QStringLiteral("单据查询"))); },
         [](TfrmBase& f) { return static_cast<TfrmSal_RecMastQuery&>(f).edtDocNo; }, false},
    };
    const QString question = QStringLiteral("放弃已输入的内容?");
    for (const Case& c : cases) {
        // Seven forms closed in two ways give fourteen rounds. Each has its own dialogs and form,
        // so no typed text or recorded message carries over.
        for (Way way : {Way::Esc, Way::CloseBox}) {
            SCOPED_TRACE(std::string(c.name) + (way == Way::Esc ? " Esc" : " close box"));
            ScriptedDialogs dialogs;
            TfrmBase& form = *c.open();
            QWidget* field = c.field(form);
            field->setFocus();
            closeByClerk(form, way);
            EXPECT_FALSE(form.isVisible()) << "nothing typed: closes without a question";
            EXPECT_FALSE(dialogs.shown(question));

            // Closing only hid the form, which the fixture still owns, so the same one is shown
            // again for the second half.
            form.show();
            field->setFocus();
            // The text is typed key by key, since setText would not count as an edit by the clerk.
            type(field, QStringLiteral("7"));
            // The search windows end their round here: even with a 7 typed, they must close
            // without any message.
            if (!c.holdsWork) {
                closeByClerk(form, way);
                EXPECT_FALSE(form.isVisible());
                EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().text.toStdString();
                continue;
            }
            dialogs.answers = {ui::Answer::No};
            closeByClerk(form, way);
            // Fatal on failure, because the next line reads the last message and needs one to
            // exist.
            ASSERT_TRUE(dialogs.shown(question));
            EXPECT_EQ(dialogs.messages.back().buttons, ui::Buttons::YesNoDefaultNo);
            ASSERT_TRUE(form.isVisible()) << "否 keeps the form and what was typed";
            // Only the end is compared, as the box may have held text before the 7 was typed.
            EXPECT_TRUE(lineOf(field)->text().endsWith(u'7'));

            dialogs.answers = {ui::Answer::Yes};
            closeByClerk(form, way);
            EXPECT_FALSE(form.isVisible());

            // The form's own close (after a save, say) asks nothing.
            form.show();
            // The questions answered above are already recorded, so the count is compared before
            // and after instead of expecting an empty list.
            const size_t shown = dialogs.messages.size();
            form.close();
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(dialogs.messages.size(), shown);
        }
    }
}

// The TEST_P cases run once, on SQLite. The scan box test is a plain TEST and needs no shop.
INSTANTIATE_TEST_SUITE_P(ShopFile, FormKeysTest, ::testing::Values(db::Engine::SQLite), testsupport::engineName);

} // namespace
