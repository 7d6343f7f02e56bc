// The login window driven as an operator would: choose or type the operator,
// type the password, press the button.

#include "counter/core/uDatabase.h"
#include "counter/core/uLogin.h"
#include "counter/core/uSysConfig.h"
#include "counter/tables/uSystSys_Employee.h"
#include "counter/tables/uSystSys_GeneralSet.h"
#include "platform/ini/IniFile.h"
#include "platform/printers/Printers.h"
#include "platform/secret/Secret.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <memory>

using testsupport::EngineTest;
using testsupport::FixedClock;
using testsupport::ScriptedDialogs;

namespace {

// Opens a real login window on a shop with two operators and counts how often the main window
// would have appeared. The window connects by itself through poscfg.ini, so that file must lead to
// the same database that db() uses.
class LoginTest : public EngineTest {
protected:
    // The tests change operators, run upgrade scripts and count catalogue rows, so they cannot
    // share a database.
    bool ownDatabase() const override { return true; }
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A global that a successful login sets. It is cleared before and after each test so that
        // no test inherits it.
        IsSuperUser = false;
        TIniFile ini(file("poscfg.ini"));
        ini.WriteInteger("Pos", "PosNo", 1);
        ini.WriteInteger("MSSERVER", "DatabaseType", 0);
        // Overrides the file database type written just above. Host and port go into one value
        // joined by a comma, the form the server setting is read in.
        if (GetParam() == db::Engine::PostgreSQL) {
            const db::ConnectionSettings& s = shop().settings();
            ini.WriteInteger("MSSERVER", "DatabaseType", 1);
            ini.WriteString("MSSERVER", "Data Source", QStringLiteral("%1,%2").arg(s.host).arg(s.port));
            ini.WriteString("MSSERVER", "User ID", s.user);
            ini.WriteString("MSSERVER", "Password", s.password);
            ini.WriteString("MSSERVER", "DatabaseName", s.database);
        }
        // Added in the order 002, 001 on purpose: the list sorts by number, so index 0 is the
        // manager and index 1 the cashier, the reverse of insertion.
        addOperator("002", "收银员", 2, "pw2");
        addOperator("001", "店长", 1, "pw1");
        db().exec("insert into tGroup(fID,fName) values(1,'管理员')");
        ASSERT_TRUE(counter::TtSys_GeneralSet(db()).InsertRecord(counter::TtSys_GeneralSetRec{}));
        dm = std::make_unique<TdmDatabase>(shop().folder());
        dmDatabase = dm.get();
        login = std::make_unique<TfrmLogin>(*dm);
        // Stands in for opening the real main window and only counts the calls.
        login->ShowMainWindow = [this] { ++mainWindowShown; };
        login->FormShow();
    }
    void TearDown() override
    {
        // The window holds a reference to the data module, so it goes first. The global pointer is
        // cleared before its target is destroyed.
        login.reset();
        dmDatabase = nullptr;
        dm.reset();
        IsSuperUser = false;
        EngineTest::TearDown();
    }
    QString file(const char* name) { return QDir(shop().folder()).filePath(QString::fromLatin1(name)); }
    void addOperator(const char* id, const char* name, int role, const char* password)
    {
        db().exec("insert into tSys_Operator(sEmployeeID,sEmployeeName,nRoleID) values(:i,:n,:r)",
                  {{"i", id}, {"n", QString::fromUtf8(name)}, {"r", role}});
        // The operator row has to be there already, since the password is stored in it.
        ASSERT_TRUE(counter::TtSys_Employee(db()).SetPassword(QString::fromLatin1(id), QString::fromLatin1(password)));
    }
    // An index of 0 or more picks from the list and ignores typed; a negative index types the text
    // instead. The two ways differ, because a typed operator gets no role.
    void attempt(int index, const QString& typed, const QString& password)
    {
        if (index >= 0)
            login->cbUser->setCurrentIndex(index);
        else
            login->cbUser->setEditText(typed);
        login->edtPsw->setText(password);
        login->sbLogin->click();
    }
    // Counts catalogue rows with this id: 0 before a successful login, 1 after it, and more than 1
    // if seeding repeated itself.
    int functions(int id)
    {
        return db::Connection::readInt(db().scalar("select count(*) from tFunction where fID=:f", {{"f", id}}));
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<TdmDatabase> dm;
    std::unique_ptr<TfrmLogin> login;
    int mainWindowShown = 0;
};

TEST_P(LoginTest, OperatorsListedByNumberAndLoginSetsFields)
{
    // Fixed before the click, so that LoginTime can be compared exactly.
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
    ASSERT_EQ(login->cbUser->count(), 2);
    EXPECT_EQ(login->cbUser->itemText(0), QStringLiteral("店长"));
    attempt(0, {}, "pw1");
    // front() on an empty list would be undefined, but gtest evaluates the streamed text only when
    // the expectation fails, and then there is a message.
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().text.toStdString();
    EXPECT_TRUE(login->LoggedIn());
    EXPECT_EQ(mainWindowShown, 1);
    EXPECT_EQ(dm->OperatorID, QStringLiteral("001"));
    EXPECT_EQ(dm->OperatorName, QStringLiteral("店长"));
    EXPECT_EQ(dm->OperatorRoleID, 1);
    EXPECT_EQ(dm->LoginTime, QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
    EXPECT_FALSE(IsSuperUser);
    EXPECT_EQ(functions(3010), 1);
    EXPECT_EQ(functions(6002), 1);
    EXPECT_EQ(db::Connection::readInt(db().scalar("select count(*) from tModule where fID=6")), 1);
}

// The window comes up without waiting for the print service: its list is
// read while the clerk logs in, and the login finds the chosen printer in it.
TEST_P(LoginTest, ThePrinterListIsTakenAtTheLoginNotBeforeTheWindow)
{
    auto reads = std::make_shared<std::atomic<int>>(0);
    printers::setInstalledPrintersForTest([reads] {
        ++*reads;
        return QStringList{"Office", "Receipt"};
    });
    TConfig(shop().folder()).WritePosPrinter(QStringLiteral("Receipt"));
    // A global that an earlier test may have set, so it is reset to keep an old value from passing
    // as this login's result.
    PosPrinterIndex = -1;
    login.reset(); // a window of its own, made with this list
    login = std::make_unique<TfrmLogin>(*dm);
    login->ShowMainWindow = [this] { ++mainWindowShown; };
    login->FormShow();
    EXPECT_EQ(reads->load(), 0) << "the window waited for the printer list";
    EXPECT_EQ(PosPrinterIndex, -1);
    attempt(0, {}, "pw1");
    EXPECT_TRUE(login->LoggedIn());
    EXPECT_EQ(PosPrinterName, QStringLiteral("Receipt"));
    EXPECT_EQ(PosPrinterIndex, 1);
    EXPECT_EQ(reads->load(), 1);
    // This fixture's TearDown does not clear the printer hook, so the test has to do it.
    printers::setInstalledPrintersForTest({});
}

TEST_P(LoginTest, ClockCheckStoresTodayForThisPos)
{
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
    // The stored day is ten days behind the fixed clock. The login accepts that and moves it
    // forward to 16 December.
    db().exec("insert into tSal_MoneyBox(nPosNo,dtYmd) values(1,:d)", {{"d", QDateTime(QDate(2026, 12, 6), QTime())}});
    attempt(0, {}, "pw1");
    ASSERT_TRUE(login->LoggedIn());
    EXPECT_EQ(db::Connection::readDateTime(db().scalar("select dtYmd from tSal_MoneyBox where nPosNo=1")).date(),
              QDate(2026, 12, 16));
}

TEST_P(LoginTest, WrongPasswordSaysSoAndNothingElse)
{
    attempt(1, {}, "pw1"); // the cashier with the manager's password
    EXPECT_EQ(dialogs.texts(), (std::vector<QString>{"密码错误"}));
    EXPECT_FALSE(login->LoggedIn());
    EXPECT_TRUE(dm->OperatorID.isEmpty());
    // The rights catalogue is filled only by a login that succeeds, so a refused one leaves no
    // function rows.
    EXPECT_EQ(functions(3010), 0);
}

TEST_P(LoginTest, TypedIdLogsInWithoutRole)
{
    attempt(-1, "002", "pw2");
    EXPECT_TRUE(login->LoggedIn());
    EXPECT_EQ(dm->OperatorID, QStringLiteral("002"));
    // The role comes with the list entry, so a typed number logs in with -1, meaning no role.
    EXPECT_EQ(dm->OperatorRoleID, -1);
}

TEST_P(LoginTest, ClockRefusedKeepsWindowWithFieldsSet)
{
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
    // The stored day, 20 December, is later than the clock's 16 December, so the clock appears to
    // have been set back and the login is refused. The check comes after the password, which is
    // why OperatorID is already filled in.
    db().exec("insert into tSal_MoneyBox(nPosNo,dtYmd) values(1,:d)", {{"d", QDateTime(QDate(2026, 12, 20), QTime())}});
    attempt(1, {}, "pw2");
    EXPECT_EQ(dialogs.texts().size(), 1u);
    EXPECT_FALSE(login->LoggedIn());
    EXPECT_EQ(dm->OperatorID, QStringLiteral("002"));
    EXPECT_EQ(mainWindowShown, 0);
}

TEST_P(LoginTest, SuperUserFromInstallSettingsOnly)
{
    TIniFile(file("install.ini")).WriteString("Install", "SuperUserName", "root");
    TIniFile(file("install.ini")).WriteString("Install", "SuperUserPassword", "s3cret");
    // The window refers to the old data module, so it is dropped before that module is replaced.
    // The global pointer must be set again too, or it would point at the destroyed one.
    login.reset();
    dm = std::make_unique<TdmDatabase>(shop().folder());
    dmDatabase = dm.get();
    login = std::make_unique<TfrmLogin>(*dm);
    login->FormShow();
    // The plain password was replaced by its hash when the settings were loaded.
    EXPECT_TRUE(secret::IsPasswordHash(TIniFile(file("install.ini")).ReadString("Install", "SuperUserPassword", "")));

    attempt(-1, "ROOT", "s3cret"); // another letter case is no super-user
    // The list holds every message since the start of the test, so this also shows that the
    // refused attempt produced exactly one.
    EXPECT_EQ(dialogs.texts(), (std::vector<QString>{"密码错误"}));
    attempt(-1, "root", "s3cret");
    EXPECT_TRUE(login->LoggedIn());
    EXPECT_TRUE(IsSuperUser);
    EXPECT_EQ(dm->OperatorName, QStringLiteral("超级用户"));
}

TEST_P(LoginTest, OperatorNamedLikeSuperUserIsNoSuperUser)
{
    // The super-user name equals the manager's number but has another password. Picking the
    // manager and giving the manager's password must log in the ordinary operator and grant
    // nothing more.
    TIniFile(file("install.ini")).WriteString("Install", "SuperUserName", "001");
    TIniFile(file("install.ini")).WriteString("Install", "SuperUserPassword", "other");
    login.reset();
    dm = std::make_unique<TdmDatabase>(shop().folder());
    dmDatabase = dm.get();
    login = std::make_unique<TfrmLogin>(*dm);
    login->FormShow();
    attempt(0, {}, "pw1");
    EXPECT_TRUE(login->LoggedIn());
    EXPECT_FALSE(IsSuperUser);
    EXPECT_EQ(dm->OperatorName, QStringLiteral("店长"));
}

TEST_P(LoginTest, UpgradeScriptRunsBeforeThePasswordAndIsDeleted)
{
    QFile script(file("washsql.txt"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Lines holding go in either letter case split the script into three batches. The second fails
    // on a missing table, yet the third still runs and stores the 7 read back below.
    script.write("create table tExtra (n integer)\ngo\ninsert into nosuchtable values(1)\nGO\n"
                 "insert into tExtra values(7)\n");
    script.close();
    // The password is wrong on purpose: the script is run and deleted even when the login is then
    // refused.
    attempt(1, {}, "wrong");
    EXPECT_FALSE(QFile::exists(file("washsql.txt")));
    EXPECT_EQ(db::Connection::readInt(db().scalar("select n from tExtra")), 7);
}

TEST_P(LoginTest, EmptyUpgradeScriptStays)
{
    QFile script(file("washsql.txt"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Nothing was written, so the file has zero length. Such a script is left in place and not
    // deleted.
    script.close();
    attempt(0, {}, "pw1");
    EXPECT_TRUE(QFile::exists(file("washsql.txt")));
}

TEST_P(LoginTest, CatalogueSeededOnce)
{
    attempt(0, {}, "pw1");
    ASSERT_TRUE(login->LoggedIn());
    // The login has already filled the catalogue, so this second call must add nothing: 15
    // functions in total, with 3010 among them once.
    login->SeedRightsCatalogue();
    EXPECT_EQ(functions(3010), 1);
    EXPECT_EQ(db::Connection::readInt(db().scalar("select count(*) from tFunction")), 15);
}

TEST_P(LoginTest, PasswordStoredInClearIsAcceptedOnceMatchingAndHashedThen)
{
    db().exec("update tSys_Operator set sPsw='plain7' where sEmployeeID='002'");
    // A leading part of the stored text must not match, and a failed attempt must leave the stored
    // value as it was.
    attempt(1, {}, "plain");
    EXPECT_EQ(dialogs.texts(), (std::vector<QString>{"密码错误"}));
    EXPECT_EQ(db::Connection::readText(db().scalar("select sPsw from tSys_Operator where sEmployeeID='002'")),
              QStringLiteral("plain7"));
    attempt(1, {}, "plain7");
    ASSERT_TRUE(login->LoggedIn());
    const QString stored =
        db::Connection::readText(db().scalar("select sPsw from tSys_Operator where sEmployeeID='002'"));
    // After the match the stored text is checked as a password hash, no longer by plain
    // comparison.
    EXPECT_TRUE(secret::VerifyPassword(stored, "plain7")) << stored.toStdString();
}

RUN_ON_BOTH_ENGINES(LoginTest);

// The folder holds no database, so showing the window fails to connect. It must stay open with the
// server button enabled, as that is the way to correct the configuration, and a login attempt must
// do no more than fail.
TEST(LoginWithoutDatabase, WindowStaysUsableForConfiguration)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    TdmDatabase dm(dir.path());
    dmDatabase = &dm;
    TfrmLogin login(dm);
    login.FormShow();
    // One box that says what failed and what to do.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages.front().text.contains(QStringLiteral("配置")));
    EXPECT_EQ(login.cbUser->count(), 0);
    EXPECT_TRUE(login.sbServer->isEnabled());
    login.edtPsw->setText("x");
    login.sbLogin->click();
    EXPECT_FALSE(login.LoggedIn());
    // The module is a local here, so the global must not keep pointing at it.
    dmDatabase = nullptr;
}

} // namespace
