// The rights of a group edited as pending changes: the run right follows
// the others, rights that do not apply cannot be granted, and the save
// keeps no row for a function left without rights.

#include "counter/backoffice/uGroupRight.h"
#include "platform/db/Connection.h"
#include "tests/counter/core/rights_fixture.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTreeWidget>

using rightstest::RightsDbTest;

namespace {

class GroupRightTest : public RightsDbTest {
protected:
    void SetUp() override
    {
        RightsDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addGroup(1);
        addFunction(1001);
        addFunction(1002);
        addFunction(2001);
        // 1002 offers only the run and print rights.
        db().exec(QStringLiteral("update tFunction set fInsert=0,fEdit=0,fDelete=0 where fID=1002"));
    }
    int count(const char* sql) { return db::Connection::readInt(db().scalar(QString::fromLatin1(sql))); }
    static QString row(const TGroupRightModel& m, int r)
    {
        QString s;
        for (int k = 0; k < 5; ++k)
            s += m.Cell(r, k);
        return s;
    }
};

TEST_P(GroupRightTest, EditsAndSavesTheRightsOfAGroup)
{
    grant(1, 2001, true, true);
    TGroupRightModel m(db());
    m.LoadGroup(1);
    m.LoadModule(1);
    ASSERT_EQ(m.Functions.size(), 2u);

    struct Step {
        const char* name;
        int row, right; // -1: check all, -2: uncheck all
        const char* row0;
        const char* row1;
    };
    const Step steps[] = {
        {"granting insert grants run", 0, 1, "++---", "-   -"},
        {"a right that does not apply stays empty", 1, 1, "++---", "-   -"},
        {"revoking run revokes all", 0, 0, "-----", "-   -"},
        {"check all skips what does not apply", -1, 0, "+++++", "+   +"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.row == -1)
            m.CheckAll();
        else
            m.Toggle(s.row, s.right);
        EXPECT_EQ(row(m, 0), QString::fromLatin1(s.row0));
        EXPECT_EQ(row(m, 1), QString::fromLatin1(s.row1));
    }
    EXPECT_EQ(count("select count(*) from tGroupRight where fFunctionID<2000"), 0); // nothing before the save
    ASSERT_TRUE(m.Save());
    EXPECT_FALSE(m.Changed);
    EXPECT_EQ(count("select count(*) from tGroupRight where fGroupID=1 and fFunctionID=1002 and fRun=1 and fPrint=1 "
                    "and fInsert=0"),
              1);
    EXPECT_EQ(count("select count(*) from tGroupRight where fFunctionID=2001"), 1); // other modules kept

    // Revoking every right of a function drops its row; clearing drops all.
    m.Toggle(0, 0);
    ASSERT_TRUE(m.Save());
    EXPECT_EQ(count("select count(*) from tGroupRight where fFunctionID=1001"), 0);
    m.UncheckAll();
    ASSERT_TRUE(m.Save());
    EXPECT_EQ(count("select count(*) from tGroupRight where fGroupID=1"), 0);
}

// The form: a change holds the group and the module in place until it is
// saved or cancelled; without one there is nothing to save or cancel.
TEST_P(GroupRightTest, TheFormKeepsToTheGroupWhileChangesArePending)
{
    IsSuperUser = true;
    addGroup(2);
    TfrmGroupRight frm(nullptr, 5005, QStringLiteral("用户组权限设置"));
    ASSERT_EQ(frm.grdGroups->topLevelItemCount(), 2);
    EXPECT_EQ(frm.grdGroups->headerItem()->text(1), QStringLiteral("组名"));
    EXPECT_EQ(frm.grdModules->headerItem()->text(0), QStringLiteral("子系统"));
    const auto state = [&] {
        return QString::fromLatin1("%1%2%3%4%5%6")
            .arg(int(frm.grdGroups->isEnabled()))
            .arg(int(frm.acFirst->isEnabled()))
            .arg(int(frm.acNext->isEnabled()))
            .arg(int(frm.acLast->isEnabled()))
            .arg(int(frm.acSave->isEnabled()))
            .arg(int(frm.acCancel->isEnabled()));
    };
    EXPECT_EQ(state(), QStringLiteral("101100")); // on the first group

    // A right is ticked by keys on its cell: Space, or Enter.
    const auto keyOnCell = [&](int row, int column, Qt::Key key) {
        frm.grdRights->setCurrentCell(row, column);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(frm.grdRights, &press);
    };
    keyOnCell(0, 2, Qt::Key_Space); // grant insert on 1001
    EXPECT_EQ(state(), QStringLiteral("000011"));
    EXPECT_EQ(frm.grdRights->item(0, 1)->text(), QStringLiteral("+"));
    frm.acNext->trigger(); // disabled: stays on group 1
    EXPECT_EQ(frm.grdGroups->indexOfTopLevelItem(frm.grdGroups->currentItem()), 0);

    dialogs.answers = {ui::Answer::Ok};
    frm.acCancel->trigger();
    EXPECT_EQ(frm.grdRights->item(0, 1)->text(), QStringLiteral("-"));
    EXPECT_EQ(state(), QStringLiteral("101100"));

    keyOnCell(0, 1, Qt::Key_Return);
    frm.acSave->trigger();
    EXPECT_EQ(count("select count(*) from tGroupRight where fGroupID=1 and fFunctionID=1001 and fRun=1"), 1);
    frm.acLast->trigger();
    EXPECT_EQ(state(), QStringLiteral("110000")); // on the last group
    EXPECT_EQ(frm.grdRights->item(0, 1)->text(), QStringLiteral("-"));
}

} // namespace

RUN_ON_BOTH_ENGINES(GroupRightTest);
