// The base-data maintenance pattern on a small table of its own: rights per
// action, insert, edit, delete, key check, required fields, one transaction
// per post and delete, and the question on closing.

#include "counter/core/uBaseInfoBase.h"
#include "platform/db/Connection.h"
#include "tests/counter/core/rights_fixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>

using rightstest::RightsDbTest;

namespace {

// The same number registers the function in SetUp, carries the grants in the rights test and is
// handed to each form. Were they to differ, the form would look up rights for a function nobody
// was granted.
constexpr int kFunction = 1004;

// One description serves both sides: SetUp creates the table from it and the form works on it
// through SetTable, so a column added here reaches the database and the form together.
tables::TableSchema kindTable()
{
    tables::TableSchema t;
    t.table = QStringLiteral("tTestKind");
    auto column = [](const char* name, tables::ColType type, int length = 0) {
        tables::Column c;
        c.name = QString::fromLatin1(name);
        c.type = type;
        c.length = length;
        return c;
    };
    t.columns = {column("sKindNo", tables::ColType::Text, 5), column("sKindName", tables::ColType::Text, 50),
                 column("nSort", tables::ColType::Integer), column("cPrice", tables::ColType::Money),
                 column("sPsw", tables::ColType::Text)};
    // back() means sPsw only while that column stands last in the list above. A column appended
    // after it would take the flag in its place.
    t.columns.back().flags = tables::Hidden; // a secret the rows must never carry
    t.primaryKey = {QStringLiteral("sKindNo")};
    return t;
}

// A maintenance form as the back office writes them, over tTestKind. Its
// before-post handler also writes a log row, so a rollback shows.
class TfrmTestKind : public TfrmBaseInfoBase {
public:
    // FormCreate comes after the table, query, grid, boxes and checks have been set. The tests
    // read the boxes and the actions straight after construction, so the form has to stand on its
    // first row by the time this returns.
    TfrmTestKind(QWidget* owner, int functionId, const QString& title) : TfrmBaseInfoBase(owner, functionId, title)
    {
        setWindowTitle(QStringLiteral("服务设置"));
        QBaseInfo.SetTable(kindTable());
        // The tests count on this order: a new form stands on 01, acLast goes to 02, and 02 is
        // what remains in the boxes once 01 is deleted.
        QBaseInfo.SetSQL(QStringLiteral("Select * from tTestKind order by sKindNo"));
        AddGrid({{QStringLiteral("编号"), QStringLiteral("sKindNo"), 60},
                 {QStringLiteral("名称"), QStringLiteral("sKindName"), 120},
                 {QStringLiteral("价格"), QStringLiteral("cPrice"), 60}});
        QFormLayout* panel = AddPanel();
        edtNo = BindEdit(new QLineEdit(this), QStringLiteral("sKindNo"));
        edtName = BindEdit(new QLineEdit(this), QStringLiteral("sKindName"));
        edtPrice = BindEdit(new QLineEdit(this), QStringLiteral("cPrice"));
        panel->addRow(QStringLiteral("编号"), edtNo);
        panel->addRow(QStringLiteral("名称"), edtName);
        panel->addRow(QStringLiteral("价格"), edtPrice);
        AddRequired(QStringLiteral("sKindNo"), QStringLiteral("编号不能为空，请重新输入！"));
        AddRequired(QStringLiteral("sKindName"), QStringLiteral("名称不能为空，请重新输入！"));
        // The query yields a row when the number is already taken, and that row is what refuses
        // it. The parameter has the name of the field it is filled from.
        SetKeyCheck(QStringLiteral("sKindNo"), QStringLiteral("Select 1 from tTestKind where sKindNo=:sKindNo"),
                    QStringLiteral("编号重复，请重新输入"));
        FormCreate();
        resize(520, 300);
    }

    // These pointers do not own the boxes. Each box is made with a parent widget, so Qt deletes it
    // along with the form; the tests use the pointers to type and to read.
    QLineEdit* edtNo;
    QLineEdit* edtName;
    QLineEdit* edtPrice;

protected:
    // The base handler goes first because it holds the required-field checks. When it refuses, the
    // return skips the log insert, which is why a refused save leaves tTestLog empty.
    bool QBaseInfoBeforePost() override
    {
        if (!TfrmBaseInfoBase::QBaseInfoBeforePost())
            return false;
        // The log row is written over the data set's own connection, so it belongs to the
        // transaction of the post. Over another connection it would survive a rollback and the
        // failed-post test could not tell.
        QBaseInfo.Connection().exec(QStringLiteral("insert into tTestLog(sText) values(:t)"),
                                    {{"t", QBaseInfo.FieldValue(QStringLiteral("sKindNo"))}});
        return true;
    }
    // nSort has no box on the form, and the two seeded rows hold 1 and 2. A stored 9 can therefore
    // only come from this handler having run for the new row.
    void QBaseInfoAfterInsert() override { QBaseInfo.AssignField(QStringLiteral("nSort"), 9); }
};

// Each test starts from two rows, 01 and 02, an empty tTestLog, and a group and function without
// any right granted yet. Tests set IsSuperUser themselves before they build a form, or grant
// rights first.
class BaseFormTest : public RightsDbTest {
protected:
    void SetUp() override
    {
        RightsDbTest::SetUp();
        // A skip or a fatal failure in the base SetUp only ends that function, not this one.
        // Without the return the statements below would run with no shop database behind db().
        if (IsSkipped() || HasFatalFailure())
            return;
        // The statements are made for the dialect of the engine under test, so one schema gives
        // the table on both engines.
        for (const QString& s : kindTable().createStatements(db().dialect()))
            db().exec(s);
        db().exec(QStringLiteral("create table tTestLog (sText varchar(20))"));
        db().exec(QStringLiteral("insert into tTestKind(sKindNo,sKindName,nSort,cPrice) values('01','干洗',1,12.5)"));
        // This runs between the two inserts on purpose of the data: the update has no condition,
        // so only row 01 gets a hash and row 02, added afterwards, keeps a null sPsw.
        db().exec(QStringLiteral("update tTestKind set sPsw='hash'"));
        db().exec(QStringLiteral("insert into tTestKind(sKindNo,sKindName,nSort,cPrice) values('02','水洗',2,8)"));
        addGroup(1);
        addFunction(kFunction);
    }

    int count(const QString& sql) { return db::Connection::readInt(db().scalar(sql)); }
    // An unknown number gives an empty string, because a missing value turns into empty text. The
    // tests use that as the sign that a row was not stored.
    QString nameOf(const QString& no)
    {
        return db().scalar(QStringLiteral("select sKindName from tTestKind where sKindNo=:n"), {{"n", no}}).toString();
    }
    // QLineEdit::setText does not emit editingFinished, which a user causes by leaving the box or
    // pressing Enter. Emitting it by hand makes the value reach the field, and the key check run,
    // before the next step.
    static void type(QLineEdit* e, const QString& text)
    {
        e->setText(text);
        emit e->editingFinished();
    }
};

TEST_P(BaseFormTest, ActionsFollowTheRoleRightsAndTheRowState)
{
    // The last four flags play two parts: they are the rights granted when hasRow is set, and the
    // enabled states expected of the actions. For the super-user case nothing is granted, so there
    // they are expectations only.
    struct Case {
        const char* name;
        bool superUser, hasRow, ins, edit, del, print;
    };
    const Case cases[] = {
        {"no row for the function", false, false, false, false, false, false},
        {"insert and print only", false, true, true, false, false, true},
        {"edit and delete only", false, true, false, true, true, false},
        {"super-user without rows", true, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("delete from tGroupRight"));
        if (c.hasRow)
            grant(1, kFunction, true, c.ins, c.edit, c.del, c.print);
        IsSuperUser = c.superUser;
        TfrmTestKind frm(nullptr, kFunction, {});
        EXPECT_EQ(frm.acNew->isEnabled(), c.ins);
        EXPECT_EQ(frm.acModify->isEnabled(), c.edit);
        EXPECT_EQ(frm.acDelete->isEnabled(), c.del);
        EXPECT_EQ(frm.acPrint->isEnabled(), c.print);
        EXPECT_FALSE(frm.acSave->isEnabled());
        EXPECT_FALSE(frm.acCancel->isEnabled());
        EXPECT_TRUE(frm.acFind->isEnabled());
        // On the first of two rows: back is closed, forward open.
        EXPECT_FALSE(frm.acFirst->isEnabled());
        EXPECT_FALSE(frm.acPrior->isEnabled());
        EXPECT_TRUE(frm.acNext->isEnabled());
        frm.acLast->trigger();
        EXPECT_TRUE(frm.acPrior->isEnabled());
        EXPECT_FALSE(frm.acNext->isEnabled());
        EXPECT_EQ(frm.edtNo->text(), QStringLiteral("02"));

        // The data set is put into edit directly and not through acModify, which is disabled in
        // the cases without the edit right. That way the rules for a row being edited are checked
        // in all four cases.
        frm.QBaseInfo.Edit();
        EXPECT_TRUE(frm.acSave->isEnabled());
        EXPECT_TRUE(frm.acCancel->isEnabled());
        EXPECT_FALSE(frm.acNew->isEnabled());
        EXPECT_FALSE(frm.acModify->isEnabled());
        EXPECT_FALSE(frm.acFind->isEnabled());
        EXPECT_FALSE(frm.acFirst->isEnabled());
        EXPECT_EQ(frm.acDelete->isEnabled(), c.del); // delete stays while editing
        EXPECT_FALSE(frm.edtName->isReadOnly());
        frm.QBaseInfo.Cancel();
        EXPECT_TRUE(frm.edtName->isReadOnly());
    }
}

// The steps build on each other: 03 is added, 01 is renamed, then 01 is deleted, so the row counts
// go from 2 to 3 and the later checks depend on the earlier saves.
TEST_P(BaseFormTest, InsertEditAndDeleteEachWriteTheTable)
{
    IsSuperUser = true;
    TfrmTestKind frm(nullptr, kFunction, {});
    EXPECT_EQ(frm.Grid()->model()->rowCount(), 2);
    EXPECT_EQ(frm.edtPrice->text(), QStringLiteral("12.50"));
    EXPECT_FALSE(frm.QBaseInfo.HasField(QStringLiteral("sPsw")));

    frm.acNew->trigger();
    EXPECT_TRUE(frm.edtNo->text().isEmpty());
    type(frm.edtNo, QStringLiteral("03"));
    frm.edtName->setText(QStringLiteral("熨烫")); // still in the box when saving
    frm.edtPrice->setText(QStringLiteral("6.5"));
    frm.acSave->trigger();
    EXPECT_EQ(frm.QBaseInfo.State(), TDataState::Browse);
    EXPECT_EQ(nameOf("03"), QStringLiteral("熨烫"));
    EXPECT_EQ(count("select nSort from tTestKind where sKindNo='03'"), 9); // the new row's default
    EXPECT_EQ(count("select count(*) from tTestLog"), 1);
    EXPECT_EQ(frm.Grid()->model()->rowCount(), 3);
    EXPECT_EQ(frm.edtPrice->text(), QStringLiteral("6.50"));

    // The form must leave the new row for 01, the one row with a hash. If the post also wrote the
    // hidden column, the count of hashes below would fall from 1 to 0.
    frm.acFirst->trigger();
    frm.acModify->trigger();
    type(frm.edtName, QStringLiteral("干洗二"));
    frm.acSave->trigger();
    EXPECT_EQ(nameOf("01"), QStringLiteral("干洗二"));
    EXPECT_EQ(count("select count(*) from tTestKind where sPsw='hash'"), 1); // the edit leaves it alone
    EXPECT_EQ(count("select count(*) from tTestKind"), 3);

    dialogs.answers = {ui::Answer::Cancel};
    frm.acDelete->trigger();
    EXPECT_EQ(count("select count(*) from tTestKind"), 3);
    dialogs.answers = {ui::Answer::Ok};
    frm.acDelete->trigger();
    EXPECT_EQ(count("select count(*) from tTestKind where sKindNo='01'"), 0);
    EXPECT_EQ(frm.edtNo->text(), QStringLiteral("02"));
    // Two messages for two delete attempts, the cancelled and the confirmed one. The insert and
    // the edit before them must therefore have been saved without showing anything.
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("您确定要删除当前记录吗?"));
    EXPECT_EQ(dialogs.messages[0].buttons, ui::Buttons::OkCancelDefaultCancel) << "Enter keeps the row";
    EXPECT_EQ(dialogs.messages[0].icon, ui::Icon::Warning);
    EXPECT_FALSE(dm->adoCnn.inTransaction());
}

// Two refusals at different moments are covered: the key check when the number is set, and the
// required fields when the row is saved.
TEST_P(BaseFormTest, KeyCheckAndRequiredFieldsRefuseBeforeAnyWrite)
{
    IsSuperUser = true;
    TfrmTestKind frm(nullptr, kFunction, {});
    frm.acNew->trigger();
    type(frm.edtNo, QStringLiteral("02")); // taken: refused as soon as it is set
    EXPECT_TRUE(dialogs.shown(QStringLiteral("编号重复，请重新输入")));
    EXPECT_TRUE(frm.edtNo->text().isEmpty());
    // The refused number is taken out of the field too, not just out of the box. That is why the
    // save that follows complains of a missing number and not of a duplicate.
    EXPECT_FALSE(frm.QBaseInfo.FieldValue(QStringLiteral("sKindNo")).isValid());

    frm.acSave->trigger();
    EXPECT_EQ(dialogs.texts().back(), QStringLiteral("编号不能为空，请重新输入！"));
    // With 05 in place the number passes and the complaint moves on to the name, so only one
    // missing field is reported at a time.
    type(frm.edtNo, QStringLiteral("05"));
    frm.acSave->trigger();
    EXPECT_EQ(dialogs.texts().back(), QStringLiteral("名称不能为空，请重新输入！"));
    EXPECT_EQ(frm.QBaseInfo.State(), TDataState::Insert);
    EXPECT_EQ(count("select count(*) from tTestKind"), 2);
    EXPECT_EQ(count("select count(*) from tTestLog"), 0);
    EXPECT_FALSE(dm->adoCnn.inTransaction());

    // An edited row keeps its own key without meeting itself in the check.
    frm.QBaseInfo.Cancel();
    frm.acModify->trigger();
    type(frm.edtName, QStringLiteral("干洗特"));
    frm.acSave->trigger();
    EXPECT_EQ(nameOf("01"), QStringLiteral("干洗特"));

    // Enter walks the boxes and saves in the last one.
    frm.acNew->trigger();
    frm.show();
    frm.edtNo->setFocus();
    type(frm.edtNo, QStringLiteral("07"));
    type(frm.edtName, QStringLiteral("皮衣"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers at once, so the event may live on the stack and the row is already saved
    // when the call returns. The price stays empty, which is allowed as it is not a required
    // field.
    QCoreApplication::sendEvent(frm.edtPrice, &enter);
    EXPECT_EQ(nameOf("07"), QStringLiteral("皮衣"));
}

// One form goes through three kinds of failure: a number taken meanwhile, a row deleted meanwhile
// and a refused commit. After each failed save the row must stay in its insert or edit state with
// nothing stored.
TEST_P(BaseFormTest, FailedPostRollsBackEverythingAndKeepsTheRowInEdit)
{
    IsSuperUser = true;
    TfrmTestKind frm(nullptr, kFunction, {});
    frm.acNew->trigger();
    type(frm.edtNo, QStringLiteral("04"));
    type(frm.edtName, QStringLiteral("改衣"));
    // Another counter takes the number between the check and the save.
    db().exec(QStringLiteral("insert into tTestKind(sKindNo,sKindName) values('04','别家')"));

    frm.acSave->trigger();
    ASSERT_FALSE(dialogs.messages.empty());
    // The database's text on its own line, followed by its own error code.
    const QString failure = dialogs.messages.back().text;
    EXPECT_TRUE(failure.startsWith(QStringLiteral("保存失败\n\r"))) << failure.toStdString();
    // The code is matched as digits and capital letters at the very end of the text, since the
    // engines number their errors differently; a PostgreSQL state such as 23505 fits.
    EXPECT_TRUE(failure.contains(QRegularExpression(QStringLiteral(" \\(错误码:[0-9A-Z]+\\)$"))))
        << failure.toStdString();
    EXPECT_EQ(dialogs.messages.back().icon, ui::Icon::Critical);
    EXPECT_EQ(frm.QBaseInfo.State(), TDataState::Insert);
    EXPECT_EQ(frm.edtName->text(), QStringLiteral("改衣"));
    EXPECT_EQ(count("select count(*) from tTestLog"), 0); // the before-post write went with it
    EXPECT_EQ(nameOf("04"), QStringLiteral("别家"));
    EXPECT_FALSE(dm->adoCnn.inTransaction());

    // Only the number is retyped: the name is still in the row from the failed attempt. The log
    // then holds exactly one row, from the post that succeeded.
    type(frm.edtNo, QStringLiteral("06"));
    frm.acSave->trigger();
    EXPECT_EQ(nameOf("06"), QStringLiteral("改衣"));
    EXPECT_EQ(count("select count(*) from tTestLog"), 1);

    // A row deleted elsewhere cannot be saved over, nor deleted again.
    frm.acModify->trigger();
    // For SQL, an update whose row is gone is no error, it merely changes no rows. The failure
    // expected below shows that the form does not take this for a successful save.
    db().exec(QStringLiteral("delete from tTestKind where sKindNo='06'"));
    type(frm.edtName, QStringLiteral("改衣二"));
    frm.acSave->trigger();
    EXPECT_TRUE(dialogs.messages.back().text.startsWith(QStringLiteral("保存失败")));
    EXPECT_EQ(frm.QBaseInfo.State(), TDataState::Edit);
    frm.QBaseInfo.Cancel();
    dialogs.answers = {ui::Answer::Ok};
    frm.acDelete->trigger();
    EXPECT_TRUE(dialogs.messages.back().text.startsWith(QStringLiteral("删除失败!")));

    // A commit the engine refuses (a full disk) says why, and nothing stays.
    frm.acNew->trigger();
    type(frm.edtNo, QStringLiteral("09"));
    type(frm.edtName, QStringLiteral("窗帘"));
    // The hook answers with an error text to fail a statement and with an empty string to let it
    // run. Only the commit fails, after the row has been written, and the hook is removed before
    // the table is read again.
    dm->adoCnn.setStatementHook(
        [](const QString& sql) { return sql == QLatin1String("COMMIT") ? QStringLiteral("disk is full") : QString(); });
    frm.acSave->trigger();
    dm->adoCnn.setStatementHook({});
    const QString refused = dialogs.messages.back().text;
    EXPECT_TRUE(refused.contains(QStringLiteral("事务未能提交，修改已撤销\n原因："))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("disk is full"))) << refused.toStdString();
    EXPECT_EQ(frm.QBaseInfo.State(), TDataState::Insert);
    EXPECT_TRUE(nameOf("09").isEmpty());
}

TEST_P(BaseFormTest, PostNeverCommitsATransactionItDidNotBegin)
{
    IsSuperUser = true;
    TfrmTestKind frm(nullptr, kFunction, {});
    // Another action's transaction is open with a row in it: the post joins
    // it and leaves its end to the owner.
    dm->adoCnn.beginTransaction();
    dm->adoCnn.exec(QStringLiteral("insert into tTestLog(sText) values('leftover')"));

    frm.acNew->trigger();
    type(frm.edtNo, QStringLiteral("08"));
    type(frm.edtName, QStringLiteral("鞋"));
    frm.acSave->trigger();
    // The new row and the leftover row sit in the open transaction of dm->adoCnn, while nameOf and
    // count read through db(), which does not see them. Had the post committed, both would show up
    // here.
    EXPECT_TRUE(dm->adoCnn.inTransaction());
    EXPECT_TRUE(nameOf("08").isEmpty());
    EXPECT_EQ(count("select count(*) from tTestLog where sText='leftover'"), 0);
    dm->adoCnn.rollbackTransaction();
    EXPECT_FALSE(dm->adoCnn.inTransaction());
    // Reading again after the rollback shows that the row went with the owner's transaction.
    EXPECT_TRUE(nameOf("08").isEmpty());
}

// The question is answered in four ways in turn: Cancel, Yes with a save that fails, No, and Yes
// with a save that works. Only the last two close the form.
TEST_P(BaseFormTest, ClosingWithAnEditedRowAsksFirst)
{
    IsSuperUser = true;
    TfrmTestKind frm(nullptr, kFunction, {});
    frm.show();
    frm.acModify->trigger();
    type(frm.edtName, QStringLiteral("未保存"));

    dialogs.answers = {ui::Answer::Cancel};
    frm.acExit->trigger();
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(frm.QBaseInfo.State(), TDataState::Edit);
    EXPECT_EQ(frm.edtName->text(), QStringLiteral("未保存"));
    EXPECT_EQ(dialogs.messages.back().text, QStringLiteral("是否保存当前的修改？"));
    EXPECT_EQ(dialogs.messages.back().buttons, ui::Buttons::YesNoCancel);

    // Yes with a post that fails keeps the form open.
    db().exec(QStringLiteral("delete from tTestKind where sKindNo='01'"));
    // Row 01 was deleted while the form was editing it, so the save behind this Yes has no row to
    // write to and the form must stay open with the edit.
    dialogs.answers = {ui::Answer::Yes};
    frm.acExit->trigger();
    EXPECT_TRUE(frm.isVisible());

    dialogs.answers = {ui::Answer::No};
    frm.acExit->trigger();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(frm.QBaseInfo.State(), TDataState::Browse);
    EXPECT_EQ(count("select count(*) from tTestKind where sKindName='未保存'"), 0);

    // Yes saves and closes.
    frm.show();
    // Closing only hid the form, so it can be shown and used again. Row 01 is gone, and the edit
    // needs 02 as the current row; the assertion stops the test before another row could be
    // changed.
    ASSERT_TRUE(frm.QBaseInfo.Locate(QStringLiteral("sKindNo"), QStringLiteral("02")));
    frm.acModify->trigger();
    type(frm.edtName, QStringLiteral("已保存"));
    dialogs.answers = {ui::Answer::Yes};
    frm.acExit->trigger();
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(nameOf("02"), QStringLiteral("已保存"));
}

} // namespace

// TEST_P only defines the tests; they run once this supplies the engines as parameters.
RUN_ON_BOTH_ENGINES(BaseFormTest);
