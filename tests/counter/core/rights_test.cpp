// Rights checks, the rights opener, the catalogue the login completes and the
// operator password dialog, on both engines.

#include "counter/core/uBase.h"
#include "counter/core/uCheckPsw.h"
#include "counter/core/uRights.h"
#include "counter/tables/uSystSys_Employee.h"
#include "tests/counter/core/rights_fixture.h"

#include <QDialog>
#include <QLineEdit>

using rightstest::RightsDbTest;

namespace {

// Checks what a role may do against a small set of rights rows, and follows the answer through to
// the form opener, the catalogue seeding and the operator's password dialog. SetUp gives role 1
// one function it may run and one it may not, and role 2 a function of its own; the tests logged
// in as an ordinary operator act as role 1. IsSuperUser is a global switch that bypasses the rows,
// so the tests that need it set it only after their ordinary checks. Messages and modal forms go
// to the scripted dialogs, where they are counted.
class RightsTest : public RightsDbTest {
protected:
    void SetUp() override
    {
        RightsDbTest::SetUp();
        // The base SetUp may have skipped or failed, and its return does not end this function;
        // filling tables without a usable database would only add misleading errors.
        if (IsSkipped() || HasFatalFailure())
            return;
        addGroup(1);
        addGroup(2);
        // The helper also makes the module from the id, 1001 / 1000 = 1 and 2004 / 1000 = 2, so
        // modules 1 and 2 exist before any seeding.
        addFunction(1001);
        addFunction(1002);
        addFunction(2004);
        grant(1, 1001, true, true, true, false, true);
        // Every flag but run, the reverse of a usual grant: it shows that the other flags do not
        // open a function.
        grant(1, 1002, false, true, true, true, true);
        grant(2, 2004, true);
        grant(9, 2004, true); // a role that tGroup does not know holds nothing
    }
};

TEST_P(RightsTest, HasRightReadsRunFlagOfTheRoleAndFunction)
{
    struct Case {
        int role, function;
        bool expected;
    };
    const Case cases[] = {
        {1, 1001, true},                     // fRun set
        {1, 1002, false},                    // other flags set, fRun not
        {1, 2004, false},                    // no row for this role
        {2, 2004, true},   {9, 2004, false}, // group missing from tGroup
        {-1, 1001, false},                   // typed name not in the operator list
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasRight(db(), c.role, c.function), c.expected) << c.role << "/" << c.function;
    // The overload without a connection has to reach the same rows.
    EXPECT_EQ(HasRight(1, 1001), true); // through the data module's connection

    IsSuperUser = true;
    for (const Case& c : cases)
        EXPECT_TRUE(HasRight(db(), c.role, c.function)) << c.role << "/" << c.function;
    // Neither role -1 nor function 5012 has a row, so only the super-user switch can give this
    // answer.
    EXPECT_TRUE(HasRight(-1, 5012));
}

TEST_P(RightsTest, FormRightsTakeTheFiveFlagsOrNothing)
{
    // Flags are reported as stored: a missing run right does not clear the other four.
    const TFormRights r = LoadFormRights(db(), 1, 1002);
    EXPECT_FALSE(r.canRun);
    EXPECT_TRUE(r.canInsert);
    EXPECT_TRUE(r.canEdit);
    EXPECT_TRUE(r.canDelete);
    EXPECT_TRUE(r.canPrint);

    // Role 2 has no row for 1001, which reads as five false flags and not as an error.
    const TFormRights none = LoadFormRights(db(), 2, 1001);
    EXPECT_FALSE(none.canRun || none.canInsert || none.canEdit || none.canDelete || none.canPrint);

    IsSuperUser = true;
    const TFormRights all = LoadFormRights(db(), -1, 6004);
    EXPECT_TRUE(all.canRun && all.canInsert && all.canEdit && all.canDelete && all.canPrint);
}

// A form that remembers how the opener made it.
class TfrmProbe : public TfrmBase {
public:
    // Static, so it outlives the probes and carries over between tests; each test that counts
    // resets it first.
    static inline int created = 0;
    TfrmProbe(QWidget* owner, int functionId, const QString& title) : TfrmBase(owner, functionId, title)
    {
        ++created;
        // Copied in the constructor body to show that the id is already set while the derived form
        // is being built, not assigned afterwards.
        seenInConstructor = FunctionID;
    }
    int seenInConstructor = 0;
};

TEST_P(RightsTest, OpenFormWithRightShowsTheFormModallyWhenGranted)
{
    TfrmProbe::created = 0;
    TfrmProbe* frm = nullptr;
    bool sawVariable = false;
    // Runs in place of the modal loop, the one moment when the form exists and the caller's
    // variable can be compared with it.
    dialogs.modalHandlers.push_back([&](QDialog& d) {
        auto* probe = dynamic_cast<TfrmProbe*>(&d);
        EXPECT_NE(probe, nullptr);
        sawVariable = probe && frm == probe;
        if (probe) {
            EXPECT_EQ(probe->FunctionID, 1001);
            EXPECT_EQ(probe->seenInConstructor, 1001);
            EXPECT_EQ(probe->TitleText, QStringLiteral("代码设置"));
        }
        return int(QDialog::Accepted);
    });
    // frm goes in by reference: the opener sets it before the form is shown and resets it to null
    // after the form is freed, so no dangling pointer remains.
    EXPECT_TRUE(OpenFormWithRight<TfrmProbe>(nullptr, 1001, frm, QStringLiteral("代码设置")));
    EXPECT_TRUE(sawVariable);
    EXPECT_EQ(frm, nullptr); // freed when it closed
    EXPECT_EQ(TfrmProbe::created, 1);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(RightsTest, OpenFormWithRightRefusesWithoutTheRunRight)
{
    TfrmProbe::created = 0;
    for (int function : {1002, 2004, 5005}) { // fRun false, other role's row, no row at all
        EXPECT_FALSE(OpenFormWithRight<TfrmProbe>(nullptr, function, QStringLiteral("x")));
    }
    // The right is checked before construction, so a refused form never runs its constructor.
    EXPECT_EQ(TfrmProbe::created, 0);
    EXPECT_TRUE(dialogs.modalForms.empty());
    ASSERT_EQ(dialogs.messages.size(), 3u);
    for (const auto& m : dialogs.messages) {
        EXPECT_EQ(m.caption, QStringLiteral("提示"));
        EXPECT_EQ(m.text, QStringLiteral("你没权限"));
        EXPECT_EQ(m.buttons, ui::Buttons::Ok);
    }

    // The super-user opens every form without any rights row.
    IsSuperUser = true;
    // With no valid role left, the success below can come only from the super-user switch.
    dm->OperatorRoleID = -1;
    EXPECT_TRUE(OpenFormWithRight<TfrmProbe>(nullptr, 5005, QStringLiteral("x")));
    EXPECT_EQ(TfrmProbe::created, 1);
}

TEST_P(RightsTest, FailingRightsQueryShowsTheErrorAndOpensNothing)
{
    TfrmProbe::created = 0;
    // Without the view the rights query itself fails. HasRight lets the db::Error through, while
    // OpenFormWithRight catches it, shows it and returns false.
    db().exec(QStringLiteral("drop view vUserRight"));
    EXPECT_THROW(HasRight(db(), 1, 1001), db::Error);
    EXPECT_FALSE(OpenFormWithRight<TfrmProbe>(nullptr, 1001, QStringLiteral("x")));
    EXPECT_EQ(TfrmProbe::created, 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, ui::Icon::Critical);
    // A failed query must not look like a refusal, or the operator would ask for rights that may
    // already be there.
    EXPECT_NE(dialogs.messages[0].text, QStringLiteral("你没权限"));
}

int count(db::Connection& c, const QString& sql) { return db::Connection::readInt(c.scalar(sql)); }

TEST_P(RightsTest, SeedingAddsTheMissingCatalogueRowsOnce)
{
    // 2014 exists already with a name of its own: it is left alone.
    counter::TtFunction functions(db());
    counter::TtFunctionRec own;
    own.fID = 2014;
    own.fModuleID = 2;
    own.fActionName = own.fName = QStringLiteral("自己的");
    ASSERT_TRUE(functions.InsertRecord(own));

    ASSERT_TRUE(SeedRightsCatalogue(dm->adoCnn));
    // Later work shares this connection, so seeding must not leave its transaction open.
    EXPECT_FALSE(dm->adoCnn.inTransaction());
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from tModule where fID=6")), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select fName from tModule where fID=6")).toString(),
              QStringLiteral("洗衣管理"));
    // Before seeding there were four rows, three from SetUp and 2014; 18 afterwards means 14 were
    // added and 2014 was not doubled.
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from tFunction")), 3 + 15);
    EXPECT_EQ(db().scalar(QStringLiteral("select fName from tFunction where fID=2014")).toString(),
              QStringLiteral("自己的"));

    // The one row whose name differs from its action name, and the flags of a maintenance function.
    bool found = false;
    // The checks sit in the row callback, which does not run when no row matches; found turns a
    // missing row into a failure.
    db().select(QStringLiteral("select fModuleID,fActionName,fName,fRun,fInsert,fEdit,fDelete,fPrint from tFunction "
                               "where fID=:id"),
                {{"id", 6002}}, [&](const QSqlQuery& q) {
                    found = true;
                    EXPECT_EQ(db::Connection::readInt(q.value(0)), 6);
                    EXPECT_EQ(q.value(1).toString(), QStringLiteral("工序设置"));
                    EXPECT_EQ(q.value(2).toString(), QStringLiteral("工序工设置"));
                    EXPECT_EQ(db::Connection::readInt(q.value(3)), 1);
                    EXPECT_EQ(db::Connection::readInt(q.value(4)), 1);
                    EXPECT_EQ(db::Connection::readInt(q.value(5)), 1);
                    EXPECT_EQ(db::Connection::readInt(q.value(6)), 1);
                    EXPECT_EQ(db::Connection::readInt(q.value(7)), 0);
                });
    EXPECT_TRUE(found);
    // 3010 can be run but offers no insert flag, unlike the maintenance function above.
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from tFunction where fID=3010 and fRun=1 and fInsert=0")), 1);

    ASSERT_TRUE(SeedRightsCatalogue(dm->adoCnn)); // a second login adds nothing
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from tFunction")), 3 + 15);
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from tModule")), 3); // 1, 2 and 6
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(RightsTest, SeedingThatFailsLeavesTheCatalogueAsItWas)
{
    db().exec(QStringLiteral("drop view vUserRight"));
    // Seeding needs tModule, so it fails here; the three functions from SetUp must still be the
    // only ones and no transaction may stay open.
    db().exec(QStringLiteral("drop table tModule"));
    EXPECT_FALSE(SeedRightsCatalogue(dm->adoCnn));
    EXPECT_FALSE(dm->adoCnn.inTransaction());
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from tFunction")), 3);
    EXPECT_TRUE(dialogs.messages.empty()); // the login goes on without a message
}

TEST_P(RightsTest, AFunctionTheDatabaseRefusesIsToldOnceWithItsReason)
{
    // The hook returns the error text for a statement to be refused and an empty string for one to
    // let through. Only inserts into tFunction fail, so work on tModule is still accepted.
    dm->adoCnn.setStatementHook([](const QString& sql) {
        return sql.contains(QStringLiteral("insert into tFunction"), Qt::CaseInsensitive)
                   ? QStringLiteral("database or disk is full")
                   : QString();
    });
    const bool seeded = SeedRightsCatalogue(dm->adoCnn);
    // Removed before the first check, so that the counting queries run on a connection without the
    // hook.
    dm->adoCnn.setStatementHook({});
    EXPECT_FALSE(seeded);
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from tFunction")), 3);
    // Module 6 must not stay behind without its functions: the catalogue is completed as a whole
    // or not at all.
    EXPECT_EQ(count(db(), QStringLiteral("select count(*) from tModule where fID=6")), 0);
    // One message for the whole run, however many functions were still to be added.
    ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("数据信息"));
    // The engine's English text reaches the operator as a Chinese reason, 磁盘空间已满, below the fixed
    // first line.
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("权限目录更新失败\n原因：磁盘空间已满")))
        << dialogs.joined();
}

TEST_P(RightsTest, CheckPswAcceptsOnlyTheOperatorsPassword)
{
    // The operator is inserted without a password, which SetPassword then stores; the dialog
    // checks what is typed against the operator named in dm->OperatorID.
    db().exec(QStringLiteral("insert into tSys_Operator(sEmployeeID,sEmployeeName) values('007','张三')"));
    counter::TtSys_Employee operators(db());
    ASSERT_TRUE(operators.SetPassword(QStringLiteral("007"), QStringLiteral("Abc1")));
    dm->OperatorID = QStringLiteral("007");

    TfrmCheckPsw frm;
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("密码较验"));
    EXPECT_EQ(frm.edtPsw->echoMode(), QLineEdit::Password);
    // Shown without a modal loop, so the test can go on typing and triggering while the dialog is
    // open.
    frm.show();
    frm.edtPsw->setText(QStringLiteral("abc1")); // case matters
    frm.acOK->trigger();
    EXPECT_TRUE(dialogs.shown(QStringLiteral("密码错误")));
    // A wrong password keeps the dialog open for another try and leaves AcceptedPassword empty, so
    // a caller cannot pick up the rejected text.
    EXPECT_TRUE(frm.isVisible());
    EXPECT_TRUE(frm.AcceptedPassword.isEmpty());

    frm.edtPsw->setText(QStringLiteral("Abc1"));
    // Emits the signal directly, so the result does not depend on keyboard focus; Enter must take
    // the same path as the OK action.
    QMetaObject::invokeMethod(frm.edtPsw, "returnPressed"); // Enter in the box
    EXPECT_EQ(frm.result(), int(QDialog::Accepted));
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(frm.AcceptedPassword, QStringLiteral("Abc1"));
    // Still the one message from the wrong try: acceptance is silent.
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

} // namespace

// TEST_P bodies run only when their suite is instantiated, so dropping this line would leave every
// RightsTest above unrun.
RUN_ON_BOTH_ENGINES(RightsTest);
