// The card list on both engines: the filters, the state column, cards
// without a type or member row, reporting a card lost and cancelling it
// under the blacklist right in one transaction, the export, and the window
// with real dialogs.

#include "tests/counter/members/MemberShop.h"
#include "tests/support/ModalRobot.h"

#include "counter/members/uCst_CardQuery.h"
#include "platform/spreadsheet/MemoryWorkbook.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

using counter::TfrmCst_CardQuery;
using testsupport::ScriptedDialogs;

namespace {

// Three cards make the filters tell apart: C1 and C2 have a member row and a known type, C3 has
// neither. The tests query through the window, pick a row with gridClick and press the blacklist
// button, then compare the list with the tables. A row must be picked before the button is used,
// because the button acts on the chosen card.
class CardQueryTest : public testsupport::MemberShopTest {
protected:
    void SetUp() override
    {
        MemberShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addCard(QStringLiteral("C1"), 10, 1, 0);
        addCard(QStringLiteral("C2"), 20, 2, 0, 2);
        addCard(QStringLiteral("C3"), 30, 3, 0, 7);
        // C3 gets a telephone and a plate of its own, and a member number that has no row, so it
        // can be found only by what the card itself holds.
        db().exec("update tCst_Card set sTel='555',sCstNo='K999',sIDCard='A1234' where sCardNo='C3'");
    }
    // Gives number/state for each card listed. It stops one short of the end because the last row
    // holds the totals; a list with one row or none gives an empty result.
    QStringList cards(TfrmCst_CardQuery& form)
    {
        QStringList out;
        for (int r = 0; r + 1 < form.model->rowCount(); ++r)
            out << form.model->item(r, 0)->text() + "/" + form.model->item(r, 6)->text();
        return out;
    }
};

TEST_P(CardQueryTest, FiltersAndStates)
{
    // Type 0 in the blacklist is a lost card and type 1 a returned one. The row is written before
    // the query, which reads the state.
    hang(QStringLiteral("C2"), 0);
    TfrmCst_CardQuery form(nullptr, 3006, QStringLiteral("会员卡查询"));
    form.btnQueryClick();
    EXPECT_EQ(cards(form), QStringList({"C1/正常", "C2/已挂失", "C3/正常"}));
    const int footer = form.model->rowCount() - 1;
    EXPECT_EQ(form.model->item(footer, 0)->text(), "合计：");
    // 10 + 20 + 30 = 60.00, so the lost card and the one without a type are counted too.
    EXPECT_EQ(form.model->item(footer, 3)->text(), "60.00");
    EXPECT_EQ(form.model->item(2, 1)->text(), "") << "a card of a missing type";
    EXPECT_EQ(form.model->item(2, 8)->text(), "张三") << "the card's own name stays";
    EXPECT_EQ(form.model->item(2, 11)->text(), "") << "no member row: no address";

    // The telephone filter looks in two places: 39000 is found in the members' mobiles, 55 in C3's
    // own number 555. Parts of a telephone, card number or address are enough, while a plate has
    // to match in full: A12 finds nothing, A1234 finds C3.
    struct Case {
        const char* name;
        std::function<void()> set;
        QStringList expected;
    } cases[] = {
        {"mobile of the member", [&] { form.edtTel->setText("39000"); }, {"C1/正常", "C2/已挂失"}},
        {"card telephone", [&] { form.edtTel->setText("55"); }, {"C3/正常"}},
        {"plate is exact", [&] { form.edtIDCard->setText("A12"); }, {}},
        {"plate", [&] { form.edtIDCard->setText("A1234"); }, {"C3/正常"}},
        {"type", [&] { form.cbCard->setCurrentIndex(2); }, {"C2/已挂失"}},
        {"number part", [&] { form.edtCardNo->setText("3"); }, {"C3/正常"}},
        {"address", [&] { form.edtAddress->setText("东街"); }, {"C1/正常", "C2/已挂失"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One window serves all the cases, so whatever an earlier case left in a box would narrow
        // the next query.
        for (QLineEdit* e : {form.edtName, form.edtCardNo, form.edtTel, form.edtIDCard, form.edtAddress})
            e->clear();
        form.cbCard->setCurrentIndex(0);
        c.set();
        form.btnQueryClick();
        EXPECT_EQ(cards(form), c.expected);
    }
}

TEST_P(CardQueryTest, BlacklistButtonFollowsTheBlacklistRules)
{
    ScriptedDialogs dialogs;
    // Set to 1 first, so that the 0 read after the loss report shows that the report itself reset
    // it.
    db().exec("update tCst_Card set nUpLoad=1");
    TfrmCst_CardQuery form(nullptr, 3006, QStringLiteral("会员卡查询"));
    form.btnQueryClick();
    form.gridClick(0);
    form.btnHangClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("您没有权限")));
    EXPECT_EQ(rows("select sCardNo from tCst_CardHanged"), QStringList());

    // Granted while the window is open: the next click succeeds in the same window, so the right
    // is looked up at the click.
    grantRight(3002);
    form.btnHangClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("挂失成功")));
    EXPECT_EQ(one("select sCardNo,sShopNo,nUpLoad,nType from tCst_CardHanged"), "C1|0001|0|0");
    EXPECT_EQ(one("select nValid,nUpLoad from tCst_Card where sCardNo='C1'"), "0|0");

    // The row is picked again because picking sets the caption: for a lost card the button now
    // offers to cancel the loss.
    form.gridClick(0);
    EXPECT_EQ(form.btnHang->text(), "解挂");
    // A card that was replaced by another must not become valid again. Once this row is deleted,
    // the same click goes through.
    db().exec("insert into tCst_IssueCard(sCardNo1,sCardNo2,nCardType,cCashPay,nID) values('C1','X',1,0,1)");
    form.btnHangClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("该卡已经补卡")));
    db().exec("delete from tCst_IssueCard");
    form.btnHangClick();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("解挂成功")));
    // Cancelling removes the blacklist row and sets nValid back to 1; both have to happen
    // together.
    EXPECT_EQ(rows("select sCardNo from tCst_CardHanged"), QStringList());
    EXPECT_EQ(one("select nValid from tCst_Card where sCardNo='C1'"), "1");

    // Written after the last query, so the disabled button shows that picking a row looks at the
    // blacklist itself and not at the state listed.
    hang(QStringLiteral("C2"), 1);
    form.gridClick(1);
    EXPECT_FALSE(form.btnHang->isEnabled()) << "a returned card";
}

TEST_P(CardQueryTest, AFailedLossReportLeavesNothing)
{
    grantRight(3002);
    ScriptedDialogs dialogs;
    TfrmCst_CardQuery form(nullptr, 3006, QStringLiteral("会员卡查询"));
    form.btnQueryClick();
    form.gridClick(0);
    const QStringList before = state({"tCst_Card order by sCardNo", "tCst_CardHanged"});
    // The table comes back with only its number column, so writing the loss with its shop and type
    // fails. This is done after the query and the pick, so that only the button meets the broken
    // table.
    db().exec("drop table tCst_CardHanged");
    db().exec("create table tCst_CardHanged(sCardNo varchar(20))");
    form.btnHangClick();
    EXPECT_EQ(one("select nValid from tCst_Card where sCardNo='C1'"), "1") << "the validity is rolled back";
    EXPECT_FALSE(dialogs.shown(QStringLiteral("挂失成功")));
}

TEST_P(CardQueryTest, ExportsTheList)
{
    spreadsheet::MemoryWorkbookFactory books;
    // The factory is installed globally as a pointer to a local object, so it has to be taken out
    // before the test ends.
    spreadsheet::installWorkbookFactory(&books);
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    dialogs.fileNames.push_back(dir.filePath(QStringLiteral("会员卡")));
    TfrmCst_CardQuery form(nullptr, 3006, QStringLiteral("会员卡查询"));
    form.btnQueryClick();
    form.btnExportClick();
    // Taken out ahead of the ASSERT, which returns from the test when it fails and would leave the
    // pointer dangling.
    spreadsheet::installWorkbookFactory(nullptr);
    ASSERT_EQ(books.saved.size(), 1u);
    const spreadsheet::MemorySheet& s = books.saved[0].sheets.at(0);
    // The sheet has its title in the first row, the headings in the second and the cards from the
    // third on.
    EXPECT_EQ(s.text(0, 2), "会员卡");
    EXPECT_EQ(s.text(1, 0), "卡号");
    EXPECT_EQ(s.text(2, 0), "C1");
}

TEST_P(CardQueryTest, WindowWithRealDialogs)
{
    useRealDialogs();
    grantRight(3002);
    TfrmCst_CardQuery form(nullptr, 3006, QStringLiteral("会员卡查询"));
    form.show();
    form.btnQuery->click();
    form.grid->selectRow(0);
    // selectRow moves the selection but emits no clicked signal, so the handler is called
    // directly.
    form.gridClick(0);
    QStringList texts;
    // Armed before the click, because a real message box holds up the click until it is answered.
    testsupport::answerBoxes({QMessageBox::AcceptRole}, &texts);
    form.btnHang->click();
    EXPECT_EQ(texts, QStringList({"挂失成功"}));
    // The test does not query again, so the window must have refreshed the list after the report.
    EXPECT_EQ(cards(form).value(0), "C1/已挂失");
}

// By keys alone: the window opens in its first filter box and Tab runs
// through the filters to 查询 and the list; Enter in a filter box queries
// and leaves the keyboard on 查询, one Tab before the list; 挂失 acts on the
// card the arrows chose.
TEST_P(CardQueryTest, FilteredQueriedAndReportedLostByKeysAlone)
{
    using testsupport::keyAtFocus;
    grantRight(3002);
    ScriptedDialogs dialogs;
    TfrmCst_CardQuery form(nullptr, 3006, QStringLiteral("会员卡查询"));
    testsupport::showActive(form);
    // The first entry is the widget that has the focus on opening; seven Tabs then add the other
    // seven.
    std::vector<QWidget*> order{QApplication::focusWidget()};
    for (int i = 0; i < 7; ++i) {
        keyAtFocus(Qt::Key_Tab);
        order.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(order, (std::vector<QWidget*>{form.edtName, form.edtCardNo, form.edtTel, form.edtIDCard,
                                            form.edtAddress, form.cbCard, form.btnQuery, form.grid}));
    form.edtTel->setFocus(Qt::TabFocusReason);
    testsupport::typeAtFocus(QStringLiteral("39000"));
    keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(cards(form), QStringList({"C1/正常", "C2/正常"}));
    ASSERT_EQ(QApplication::focusWidget(), form.btnQuery);

    keyAtFocus(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form.grid);
    // The cursor stands on C1 after the query, so one Down reaches C2, the card found in the
    // blacklist below.
    keyAtFocus(Qt::Key_Down);
    keyAtFocus(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form.btnHang);
    keyAtFocus(Qt::Key_Return);
    EXPECT_TRUE(dialogs.shown(QStringLiteral("挂失成功"))) << dialogs.joined();
    EXPECT_EQ(rows("select sCardNo from tCst_CardHanged"), QStringList({"C2"}));

    // 39000 is still in the telephone box, so the type narrows C1 and C2 down to C1.
    form.cbCard->setFocus(Qt::TabFocusReason);
    keyAtFocus(Qt::Key_Down); // the first card type
    keyAtFocus(Qt::Key_Return);
    EXPECT_EQ(cards(form), QStringList({"C1/正常"})) << "Enter in the type list queries too";
}

RUN_ON_BOTH_ENGINES(CardQueryTest);

} // namespace
