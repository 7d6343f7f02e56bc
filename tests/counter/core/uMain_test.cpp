// The main window: actions and their rights, member lookup, birthdays and due
// dates with a fixed clock, and the close question.

#include "counter/core/uBase.h"
#include "counter/core/uBirthdayFill.h"
#include "counter/core/uCardSelect.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uFormRegistry.h"
#include "counter/core/uMain.h"
#include "counter/core/uMainLists.h"
#include "counter/core/uMainQueries.h"
#include "counter/core/uRights.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>

using testsupport::FixedClock;
using testsupport::LoggedInShopTest;
using testsupport::ScriptedDialogs;

namespace {

// Adds nothing to TfrmBase but passes on the owner, the function number and the caption, so a test
// that opens it sees the rights check and the modal run and no other behaviour.
class ProbeForm : public TfrmBase {
public:
    ProbeForm(QWidget* owner, int fn, const QString& caption) : TfrmBase(owner, fn, caption) {}
};

class MainWindowTest : public LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so this
        // override has to stop by itself before it touches dm or db().
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->OperatorName = QStringLiteral("店长");
        // Role 1 may receive (2001) but not hand out (2004).
        db().exec("insert into tGroup(fID,fCode,fName) values(1,'01','管理员')");
        db().exec("insert into tModule(fID,fName) values(2,'业务管理')");
        // Both functions get a tFunction row, but the insert below grants a right for 2001 alone.
        // A refusal of 2004 therefore comes from the missing right and not from an unknown
        // function.
        for (int fn : {2001, 2004})
            db().exec("insert into tFunction(fID,fModuleID,fActionName,fName,fRun) values(:f,2,'x','x',1)",
                      {{"f", fn}});
        db().exec("insert into tGroupRight(fGroupID,fFunctionID,fRun) values(1,2001,1)");
        // Queues one modal handler just before it opens the form, so every trigger brings its own
        // answer and raises the counter by one.
        forms::Register("acRecClothes", [this](QWidget* owner) {
            ProbeForm* f = nullptr;
            dialogs.modalHandlers.push_back([this](QDialog&) {
                ++opened;
                return int(QDialog::Accepted);
            });
            OpenFormWithRight(owner, 2001, f, QStringLiteral("收衣"));
        });
        // Queues no modal handler, because the right is expected to refuse this action before a
        // form runs.
        forms::Register("acTakeClothes", [](QWidget* owner) {
            ProbeForm* f = nullptr;
            OpenFormWithRight(owner, 2004, f, QStringLiteral("取衣"));
        });
        db().exec("insert into tCst_CardType(nTypeNo,sTypeName) values(1,'金卡')");
        // The three members serve several tests: 张 occurs in the names of C0001 and C0003, the
        // first two birthdays lie on either side of New Year, and C0003 has nValid -1.
        addMember("C0001", "张三", "13900000001", "2000-12-30", 1);
        addMember("C0002", "李四", "13900000002", "2000-01-03", 1);
        addMember("C0003", "王五张", "13800000003", "2000-06-15", -1);
    }
    void TearDown() override
    {
        // The window was built on *dm and may still call registered handlers, so it goes first,
        // then the handlers, then what the base fixture holds.
        main.reset();
        forms::Unregister("acRecClothes");
        forms::Unregister("acTakeClothes");
        LoggedInShopTest::TearDown();
    }
    // Writes a holder and one card. The holder's number is "N" plus the card number, so C0001
    // belongs to NC0001; tests that change a birthday or add a second card rely on that. Balance,
    // gift amount and points are the same for each member (120.5, 30, 88).
    void addMember(const char* card, const char* name, const char* tel, const char* birthday, int valid)
    {
        const QString no = QStringLiteral("N") + QString::fromLatin1(card);
        db().exec("insert into tCst_Customer(sNo,sName,sTel1,dtBirthDay,sAddress) values(:n,:m,:t,:b,:a)",
                  {{"n", no},
                   {"m", QString::fromUtf8(name)},
                   {"t", tel},
                   {"b", QDateTime(QDate::fromString(birthday, "yyyy-MM-dd"), QTime())},
                   {"a", "中山路"}});
        db().exec("insert into tCst_Card(sCardNo,nCardType,sCstNo,sCstName,sTel,nValid,cInputCash,cFreeCost,nValue,"
                  "sIDCard) values(:c,1,:n,:m,:t,:v,120.5,30,88,'京A1')",
                  {{"c", card}, {"n", no}, {"m", QString::fromUtf8(name)}, {"t", tel}, {"v", valid}});
    }
    // Builds the window on first use, so a test can register forms, set fields of dm or fix the
    // clock before it exists. Later calls return the same window.
    TfrmMain& window()
    {
        if (!main)
            main = std::make_unique<TfrmMain>(*dm);
        return *main;
    }
    // The key is the caption as it stands in the window, with its full-width colon.
    QString label(const char* caption) { return window().memberLabels[QString::fromUtf8(caption)]->text(); }
    // Reads one column from top to bottom. Each row needs an item in that column, since item()
    // returns null for a cell that was never set.
    QStringList column(QStandardItemModel* m, int col)
    {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->item(r, col)->text();
        return out;
    }

    // Declared before main, so it is constructed earlier and destroyed later than the window whose
    // messages and modal forms it answers.
    ScriptedDialogs dialogs;
    std::unique_ptr<TfrmMain> main;
    // Counts the acRecClothes forms that really ran modally, not the triggers.
    int opened = 0;
};

TEST_P(MainWindowTest, ActionsOpenThroughTheirRightAndUnbuiltOnesAreHidden)
{
    // SetUp registered a handler for acRecClothes and none for acCardInput; that difference
    // decides which of the two is visible.
    EXPECT_TRUE(window().Action("acRecClothes")->isVisible());
    EXPECT_FALSE(window().Action("acCardInput")->isVisible());
    window().Trigger("acRecClothes");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(dialogs.modalForms.size(), 1u);
    window().Trigger("acTakeClothes");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("你没权限"));
}

// Every action of the window is one chord away from the lookup box where
// the clerk types, a key of its own that no box takes for editing, shown on
// the buttons beside the caption ("发卡(F4)").
TEST_P(MainWindowTest, EveryActionIsOneChordFromTheLookupBox)
{
    // A disabled action does not react to its shortcut, so both optional steps are switched on
    // before a window is built.
    dm->nSend = dm->nHang = 1;
    QStringList names;
    {
        // A throwaway window supplies the names. The handlers must be registered before the window
        // under test is built, because an action without one is hidden and its shortcut would not
        // fire.
        TfrmMain probe(*dm);
        for (const QAction* a : probe.findChildren<QAction*>())
            if (a->objectName().startsWith(u"ac") && !a->shortcut().matches(Qt::Key_F1))
                names << a->objectName();
    }
    // Pins the number of actions, so a filter that finds too few names cannot let the loop below
    // pass with little or nothing checked.
    ASSERT_EQ(names.size(), 57);
    // Hides the fixture's counter of the same name; here the names of the triggered actions are
    // collected instead.
    QStringList opened;
    // For acRecClothes and acTakeClothes this takes the place of the handlers from SetUp, so no
    // rights check or modal form gets in the way of the key.
    for (const QString& name : names)
        forms::Register(name, [&opened, name](QWidget*) { opened << name; });
    TfrmMain& w = window();
    // Qt delivers a window's shortcuts while that window is active, so showing it is not enough.
    testsupport::showActive(w);
    QStringList keys;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QAction* a = w.Action(name);
        const QKeySequence key = a->shortcut();
        // One chord and not a sequence of several, which is why key[0] below stands for the whole
        // shortcut.
        ASSERT_EQ(key.count(), 1);
        EXPECT_FALSE(keys.contains(key.toString())) << key.toString().toStdString();
        keys << key.toString();
        EXPECT_EQ(a->iconText(), a->text() + u'(' + key.toString(QKeySequence::NativeText) + u')');
        opened.clear();
        // Set again in each round, because the action before may have moved the focus.
        w.edtCardNo->setFocus();
        // The chord is sent to the box with the focus. If the box took it for editing, or another
        // action had the same key, the list would not hold exactly this name.
        testsupport::shortcutAtFocus(key[0].key(), key[0].keyboardModifiers());
        EXPECT_EQ(opened, QStringList{name}) << key.toString().toStdString();
    }
    for (const QString& name : names)
        forms::Unregister(name);
}

// What a form did to the member shown (a card payment, a top-up, a return)
// shows when the clerk comes back to the main window.
TEST_P(MainWindowTest, TheMemberShownIsReadAgainWhenAFormCloses)
{
    window().edtCardNo->setText("C0002");
    window().btnMemberQueryClick();
    ASSERT_EQ(label("底金："), QStringLiteral("120.50"));
    // Opens no form at all: it changes the card row behind the window, as a payment form would
    // have done by the time it closes. The panel can show 90.50 only by reading the card again.
    forms::Register("acRecClothes", [this](QWidget*) {
        db().exec("update tCst_Card set cInputCash=90.5, nValue=95 where sCardNo='C0002'");
    });
    window().Trigger("acRecClothes");
    EXPECT_EQ(label("底金："), QStringLiteral("90.50"));
    EXPECT_EQ(label("积分："), QStringLiteral("95"));

    // Deletes the card but leaves the holder, so the name must vanish too although its customer
    // row still exists.
    forms::Register("acRecClothes", [this](QWidget*) { db().exec("delete from tCst_Card where sCardNo='C0002'"); });
    window().Trigger("acRecClothes");
    EXPECT_EQ(label("卡号："), QString());
    EXPECT_EQ(label("姓名："), QString());
    EXPECT_TRUE(dialogs.messages.empty()) << "a card gone leaves the panel empty without a word";
}

TEST_P(MainWindowTest, OptionalStepsFollowTheSettings)
{
    // Both actions get a handler, so a difference between them comes from nSend and nHang and not
    // from a missing form.
    forms::Register("acSend", [](QWidget*) {});
    forms::Register("acHang", [](QWidget*) {});
    // Set before the first call of window(), which builds the window.
    dm->nSend = 0;
    dm->nHang = 1;
    EXPECT_FALSE(window().Action("acSend")->isEnabled());
    EXPECT_TRUE(window().Action("acHang")->isEnabled());
    forms::Unregister("acSend");
    forms::Unregister("acHang");
}

TEST_P(MainWindowTest, LookupByNumberTelephoneAndName)
{
    window().edtCardNo->setText("C0002");
    window().btnMemberQueryClick();
    EXPECT_EQ(label("卡号："), QStringLiteral("C0002"));
    EXPECT_EQ(label("姓名："), QStringLiteral("李四"));
    EXPECT_EQ(label("卡类型："), QStringLiteral("金卡"));
    EXPECT_EQ(label("底金："), QStringLiteral("120.50"));
    EXPECT_EQ(label("赠送金额："), QStringLiteral("30.00"));
    EXPECT_EQ(label("有效期："), QStringLiteral("无限期"));
    // The stored date is 2000-01-03; the panel leaves out the year.
    EXPECT_EQ(label("生日："), QStringLiteral("01-03"));
    EXPECT_EQ(label("车牌号："), QStringLiteral("京A1"));
    EXPECT_EQ(label("积分："), QStringLiteral("88"));

    // These digits are the end of 13900000001 and occur in no other number, so part of a telephone
    // number gives one match and no choice is opened.
    window().edtCardNo->setText("0000001");
    window().btnMemberQueryClick();
    EXPECT_EQ(label("姓名："), QStringLiteral("张三"));
    EXPECT_TRUE(dialogs.modalForms.empty());

    window().edtCardNo->setText("nobody");
    window().btnMemberQueryClick();
    EXPECT_EQ(dialogs.texts().back(), QStringLiteral("该会员不存在"));
    EXPECT_EQ(label("姓名："), QStringLiteral("张三")); // no label changes
}

TEST_P(MainWindowTest, LookupTakesWildcardsLiterallyAndIgnoresCase)
{
    // Puts each special character of a LIKE pattern into a searched field: % in the card number, _
    // in the name and a backslash in the telephone number.
    addMember("C50%", "Anna_Lee", "139\\5", "2000-02-02", 1);
    struct Case {
        const char* typed;
        const char* found; // card shown; empty: "该会员不存在"
    };
    // The empty cases would match if the characters worked as wildcards: "a%e" and "n_a" would
    // find Anna_Lee, and "c0%" would find C0001. Taken literally, "_" finds one member, where as a
    // wildcard it would match them all.
    const Case cases[] = {
        {"50%", "C50%"},  {"0%", "C50%"},   {"%0", ""},     {"a%e", ""},   {"n_a", ""}, {"anna_lee", "C50%"},
        {"ANNA", "C50%"}, {"9\\5", "C50%"}, {"\\", "C50%"}, {"_", "C50%"}, {"c0%", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.messages.clear();
        // A lookup without a match leaves the labels as they were, so the card of the case before
        // would still be shown where an empty label is expected.
        window().memberLabels[QStringLiteral("卡号：")]->clear();
        window().edtCardNo->setText(QString::fromUtf8(c.typed));
        window().btnMemberQueryClick();
        EXPECT_EQ(label("卡号："), QString::fromUtf8(c.found));
        // The message must appear exactly when no card is expected, so a found card with a message
        // fails as well.
        EXPECT_EQ(dialogs.shown(QStringLiteral("该会员不存在")), *c.found == 0);
    }
}

TEST_P(MainWindowTest, SeveralMatchesOpenTheChoice)
{
    QStringList listed;
    // Plays the clerk: notes the card numbers offered, picks the second row and confirms. The cast
    // is unchecked, so the first modal form of this test has to be the card choice.
    dialogs.modalHandlers.push_back([&](QDialog& d) {
        auto& select = static_cast<TfrmCardSelect&>(d);
        for (int r = 0; r < select.grid->model()->rowCount(); ++r)
            listed << select.grid->model()->index(r, 0).data().toString();
        select.grid->setCurrentIndex(select.grid->model()->index(1, 0));
        select.btnOkClick();
        return d.result();
    });
    // C0003 is offered although its nValid is -1; unlike the birthday list, the lookup does not
    // leave such a card out.
    window().edtCardNo->setText("张"); // one name, and a card of another holder
    window().btnMemberQueryClick();
    EXPECT_EQ(listed, (QStringList{"C0001", "C0003"}));
    EXPECT_EQ(label("卡号："), QStringLiteral("C0003"));
}

// The choice of several cards by keys: the list is one Tab stop, the arrows
// move in it and Enter takes the row.
TEST(CardChoice, IsMadeByTheArrowsAndEnter)
{
    // Two rows are enough: one Down from the first row must end on C0003, so a result of C0001
    // would mean that the arrow did nothing.
    TfrmCardSelect select(nullptr, {{QStringLiteral("C0001"), QStringLiteral("张三")},
                                    {QStringLiteral("C0003"), QStringLiteral("王五张")}});
    testsupport::showActive(select);
    select.grid->setFocus();
    // A QTableView by default uses Tab to go from cell to cell, so the focus leaves the list only
    // if that navigation is off.
    testsupport::keyAtFocus(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), select.grid) << "Tab leaves the list";
    select.grid->setFocus();
    testsupport::keyAtFocus(Qt::Key_Down);
    testsupport::keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(select.result(), int(QDialog::Accepted));
    EXPECT_EQ(select.SelectedCardNo, QStringLiteral("C0003"));
}

TEST(ReminderList, EachCellStaysOnOneLineWithItsWholeText)
{
    QStandardItemModel model(0, 3);
    // The model takes ownership of the items, so they are not deleted here.
    model.appendRow({new QStandardItem(QStringLiteral("2026-12-28 10:00")), new QStandardItem(QStringLiteral("A0001")),
                     new QStandardItem(QStringLiteral("2026-12-30 18:30"))});
    QTableView* view = NewReminderListView(&model);
    view->resize(300, 200);
    view->show();
    // Lets the pending layout run before the column width is measured.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->wordWrap());
    EXPECT_GE(view->columnWidth(0), view->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-28 10:00")));
    // The view has no parent to delete it, and it has to go before the model on the stack that it
    // displays.
    delete view;
}

TEST_P(MainWindowTest, BirthdaysAroundTheYearEnd)
{
    // Seven days from 28 December reach 4 January, so the range crosses the year end and a plain
    // comparison of month and day would miss 01-03.
    FixedClock clock(QDateTime(QDate(2026, 12, 28), QTime(10, 0)));
    window().rbSoon->setChecked(true);
    window().edtDay->setText("7");
    window().btnBirthdayQueryClick();
    // The returned card (C0003) is left out; January's birthday is found.
    EXPECT_EQ(column(window().birthdays, 1), (QStringList{"C0001", "C0002"}));
    // Sorted by how soon the day comes, so 12-30 stands before 01-03.
    EXPECT_EQ(column(window().birthdays, 4), (QStringList{"12-30", "01-03"}));

    window().rbToday->setChecked(true);
    // No member has a birthday on 12-28, so the rows of the query before must be cleared.
    window().btnBirthdayQueryClick();
    EXPECT_EQ(window().birthdays->rowCount(), 0);

    window().rbSoon->setChecked(true);
    window().edtDay->setText("x");
    window().btnBirthdayQueryClick();
    EXPECT_EQ(dialogs.texts().back(), QStringLiteral("天数输入错误"));
}

// Around New Year: two holders share a day, one holder has two cards, a
// birthday stored with a time of day on the last day, a card not valid.
class BirthdayListTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Shares 12-30 with C0001. With C0004 below, three cards fall on one day, which lets a
        // page end in the middle of it.
        addMember("C0009", "赵六", "13900000009", "2000-12-30", 1);
        // The one birthday on the fixed today, so it leads the list.
        addMember("C0005", "孙七", "13900000005", "2000-12-28", 1);
        addMember("C0007", "周八", "13900000007", "2000-01-05", 1); // past the range
        addMember("C0006", "吴九", "13900000006", "2000-01-04", 0);
        // The time matters: 4 January is the last day of the range, and an upper bound at midnight
        // would lose a birthday stored at 15:30.
        db().exec("update tCst_Customer set dtBirthDay=:b where sNo='NC0006'",
                  {{"b", QDateTime(QDate(2000, 1, 4), QTime(15, 30))}});
        // A second card for the holder of C0001, so 张三 is listed once for each card.
        db().exec(
            "insert into tCst_Card(sCardNo,nCardType,sCstNo,sCstName,nValid) values('C0004',1,'NC0001','张三',1)");
    }
    // The same day and length as the window's query for 7 days under the fixed clock, so both ways
    // of loading can be held against one expected list.
    static std::vector<std::pair<QDate, QDate>> ranges() { return mainwindow::BirthdayRanges(QDate(2026, 12, 28), 7); }
    static QStringList cards(const std::vector<BirthdayRow>& rows)
    {
        QStringList out;
        for (const BirthdayRow& r : rows)
            out << r.sCardNo + QLatin1Char(' ') + r.sBirthDay + QLatin1Char(' ') + r.sCstName;
        return out;
    }
    // The window's list after the event loop has run long enough to fill it.
    QStringList filled()
    {
        // The rest of the list is read from the event loop. Even at one row a page the five valid
        // cards need far fewer rounds than this, and the fixed number also ends the wait when
        // nothing is filling.
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
        return column(window().birthdays, 1);
    }
    void query(const char* days)
    {
        window().rbSoon->setChecked(true);
        window().edtDay->setText(QString::fromLatin1(days));
        window().btnBirthdayQueryClick();
    }
    // The order is by coming birthday, then by card number within a day: C0001, C0004 and C0009
    // all fall on 12-30.
    const QStringList validList{"C0005", "C0001", "C0004", "C0009", "C0002"};
    // As a member it is set before SetUp runs, and so before any window is built, and it holds for
    // the whole test.
    FixedClock clock{QDateTime(QDate(2026, 12, 28), QTime(10, 0))};
};

TEST_P(BirthdayListTest, PagesJoinedAreTheWholeListInItsOrder)
{
    const QStringList valid{"C0005 12-28 孙七", "C0001 12-30 张三", "C0004 12-30 张三", "C0009 12-30 赵六",
                            "C0002 01-03 李四"};
    EXPECT_EQ(cards(LoadBirthdays(db(), ranges())), valid);
    const QStringList all = valid + QStringList{"C0006 01-04 吴九"};
    EXPECT_EQ(cards(LoadBirthdays(db(), ranges(), false)), all);
    // Sizes 1 and 2 end a page inside the group of 12-30, where reading on by the day alone would
    // skip or repeat cards. At 3 a page ends there too, and 100 takes everything at once.
    for (const bool validOnly : {true, false})
        for (const int size : {1, 2, 3, 100}) {
            SCOPED_TRACE(testing::Message() << "valid only " << validOnly << ", page " << size);
            TBirthdayPages pages(db(), ranges(), validOnly);
            std::vector<BirthdayRow> joined;
            // The limit keeps a reader that never reports its end from hanging the test; six rows
            // at one a page stay well below 20.
            for (int i = 0; i < 20 && !pages.done(); ++i) {
                const std::vector<BirthdayRow> page = pages.next(size);
                EXPECT_LE(page.size(), size_t(size));
                joined.insert(joined.end(), page.begin(), page.end());
            }
            EXPECT_TRUE(pages.done());
            EXPECT_EQ(cards(joined), validOnly ? valid : all);
            EXPECT_TRUE(pages.next(size).empty());
        }
}

TEST_P(BirthdayListTest, WindowShowsTheFirstPageThenFillsTheRest)
{
    // Small pages make the five rows arrive in steps: two at once, then one at a time. No events
    // run between the query and the first check, so it sees the first page alone.
    window().BirthdayFill->FirstPage = 2;
    window().BirthdayFill->Page = 1;
    query("7");
    EXPECT_EQ(column(window().birthdays, 1), (QStringList{"C0005", "C0001"}));
    EXPECT_EQ(filled(), validList);
    EXPECT_EQ(column(window().birthdays, 4), (QStringList{"12-28", "12-30", "12-30", "12-30", "01-03"}));

    // A new query while the list is still filling shows only its own rows.
    query("7");
    // Two days from 28 December end on the 30th, so C0002 drops out. Pages still due from the
    // first query would show up here as extra or repeated rows.
    query("2");
    EXPECT_EQ(filled(), (QStringList{"C0005", "C0001", "C0004", "C0009"}));

    // Closing the window stops the filling.
    query("7");
    window().show();
    // Queued beforehand, because close() asks its question at once.
    dialogs.answers.push_back(ui::Answer::Yes);
    window().close();
    EXPECT_EQ(filled(), (QStringList{"C0005", "C0001"}));
}

TEST_P(BirthdayListTest, TodaysBirthdaysAreListedWhenTheWindowFirstShows)
{
    ASSERT_EQ(window().birthdays->rowCount(), 0);
    window().show();
    EXPECT_EQ(filled(), (QStringList{"C0005"}));
    window().hide();
    // Gives C0009 a birthday on the fixed today. If the second show queried again, it would list
    // two cards.
    db().exec("update tCst_Customer set dtBirthDay=:b where sNo='NC0009'",
              {{"b", QDateTime(QDate(2000, 12, 28), QTime())}});
    window().show();
    EXPECT_EQ(filled(), (QStringList{"C0005"})) << "a later show keeps what the clerk asked for";
}

TEST_P(BirthdayListTest, GroupSmsGetsEveryRowEvenWhileFilling)
{
    QStringList handed;
    forms::Register("groupSms", [&](QWidget* owner) {
        auto* m = qobject_cast<TfrmMain*>(owner);
        ASSERT_NE(m, nullptr);
        // Copies the rows at the moment the handler runs, so it shows what the SMS form would be
        // given and not what arrives later.
        handed = column(m->birthdays, 1);
    });
    window().BirthdayFill->FirstPage = 1;
    window().BirthdayFill->Page = 2;
    query("7");
    ASSERT_EQ(window().birthdays->rowCount(), 1);
    // One row is loaded at this point, so the click itself has to fetch the other four before it
    // calls the handler.
    window().btnBirthdaySmsClick();
    EXPECT_EQ(handed, validList);
    EXPECT_EQ(filled(), validList); // nothing read twice
    forms::Unregister("groupSms");
}

// The derived fixture is a test suite of its own, so the line for MainWindowTest further down does
// not run these tests.
RUN_ON_BOTH_ENGINES(BirthdayListTest);

TEST_P(MainWindowTest, DueDatesOverdueFirstThenDueSoon)
{
    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0));
    FixedClock clock(now);
    // Every order was taken in three days ago; the planned time and the closed flag are what
    // differ.
    auto order = [&](const char* doc, const QDateTime& plan, int closed) {
        db().exec("insert into tSal_RecMast(sDocNo,dtYmd,dtPlanDate,nIsClose) values(:d,:y,:p,:c)",
                  {{"d", doc}, {"y", now.addDays(-3)}, {"p", plan}, {"c", closed}});
    };
    auto garment = [&](const char* doc, const char* seq, int hung) {
        db().exec("insert into tSal_Clothes(sDocNo,sSeqNo,sClothesName,nHangFlag) values(:d,:s,'衬衫',:h)",
                  {{"d", doc}, {"s", seq}, {"h", hung}});
    };
    // Now is 12:00 and the warning reaches to 15:00. A1 was due at 11:00 and is late, A2 is due at
    // 14:00 and so soon, and A3 at 17:00 is too far off. A4 was due at 10:00 but is closed.
    order("A1", now.addSecs(-3600), 0);
    garment("A1", "A1-001", 0);
    garment("A1", "A1-002", 0);
    garment("A1", "A1-003", 1); // already hung
    order("A2", now.addSecs(2 * 3600), 0);
    garment("A2", "A2-001", 0);
    order("A3", now.addSecs(5 * 3600), 0); // beyond the warning
    garment("A3", "A3-001", 0);
    order("A4", now.addSecs(-7200), 1); // closed
    garment("A4", "A4-001", 0);

    window().cbWarning->setCurrentText(QStringLiteral("3小时内"));
    window().btnDueQueryClick();
    EXPECT_EQ(column(window().dueList, 1), (QStringList{"A1-001", "A1-002", "A2-001"}));
    EXPECT_EQ(column(window().dueList, 5), (QStringList{"延误", "延误", "即将到期"}));
}

TEST_P(MainWindowTest, StatusBarAndCaption)
{
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 5)));
    dm->PosNo = 3;
    dm->CompanyShortName = QStringLiteral("示范店");
    // Called directly, so the texts can be checked before the window is on the screen.
    window().FormShow();
    EXPECT_EQ(window().panel2->text(), QStringLiteral("  收银点：3  操作员：店长"));
    EXPECT_EQ(window().panel3->text(), QStringLiteral("2026年12月16日 星期三 09:05 "));
    EXPECT_TRUE(window().windowTitle().endsWith(QStringLiteral("--示范店")));
    const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
    window().show();
    const QPixmap shot = window().grab();
    EXPECT_FALSE(shot.isNull());
    // The tests run once for each engine and the file name is fixed, so saving for SQLite alone
    // keeps the second run from writing over the picture.
    if (!dir.isEmpty() && GetParam() == db::Engine::SQLite)
        shot.save(QDir(dir).filePath("main.png"));
}

TEST_P(MainWindowTest, AnsweringNoKeepsTheWindowAndRunsNoBackup)
{
    int backups = 0;
    // Registered before the window is built; the count tells whether closing ran the backup.
    forms::Register("acBakeUp", [&](QWidget*) { ++backups; });
    window().show();
    // Esc ends nothing here: it is no way out of the program.
    testsupport::keyAtFocus(Qt::Key_Escape);
    EXPECT_TRUE(dialogs.messages.empty());
    dialogs.answers.push_back(ui::Answer::No);
    window().close();
    // After No the close is refused, so the window stays usable and can be asked again below.
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(backups, 0);
    EXPECT_EQ(dialogs.messages.back().caption, QStringLiteral("确认"));
    EXPECT_EQ(dialogs.messages.back().buttons, ui::Buttons::YesNoDefaultNo) << "Enter keeps the program running";
    // The same window is closed again, this time with Yes: now it goes away, and the backup runs
    // exactly once over both attempts.
    dialogs.answers.push_back(ui::Answer::Yes);
    window().close();
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(backups, 1);
    forms::Unregister("acBakeUp");
}

RUN_ON_BOTH_ENGINES(MainWindowTest);

} // namespace
