// The database configuration dialog: pages, ini writes, the server test and
// creating the shop database on the server.

#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseConfig.h"
#include "counter/core/uFirstOperator.h"
#include "counter/core/uLogin.h"
#include "counter/core/uRights.h"
#include "counter/core/uSysConfig.h"
#include "platform/db/Connection.h"
#include "platform/ini/IniFile.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QCoreApplication>
#include <QTemporaryDir>

using testsupport::ScriptedDialogs;

namespace {

// Gives each test an empty folder of its own, where the dialog keeps poscfg.ini, and scripted
// dialogs that record the messages and answer in place of a user. The folder is deleted with the
// fixture.
class DatabaseConfigTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    QString ini() const { return dir.filePath("poscfg.ini"); }
};

TEST_F(DatabaseConfigTest, PageFollowsDatabaseType)
{
    struct Case {
        int type;
        bool server;
    };
    // Types 1 and 2 open the server page, while 0 and -1 open the file page.
    for (Case c : {Case{0, false}, Case{-1, false}, Case{1, true}, Case{2, true}}) {
        TIniFile(ini()).WriteInteger("MSSERVER", "DatabaseType", c.type);
        TfrmDatabaseConfig dlg(dir.path());
        EXPECT_EQ(dlg.rb2->isChecked(), c.server) << c.type;
        EXPECT_EQ(dlg.pages->currentIndex(), c.server ? 1 : 0) << c.type;
        // The file path is filled in for every type, so it is ready even when the server page is
        // in front.
        EXPECT_TRUE(dlg.edtPath->text().endsWith("/data.db"));
    }
}

TEST_F(DatabaseConfigTest, OkOnFilePageKeepsServerKeys)
{
    TIniFile f(ini());
    f.WriteInteger("MSSERVER", "DatabaseType", 1);
    f.WriteString("MSSERVER", "Data Source", "db.shop");
    f.WriteString("MSSERVER", "DatabaseName", "shop1");
    // A key from another section shows that OK changes its own keys and does not write the file
    // anew.
    f.WriteString("Pos", "LPT", "LPT2");
    TfrmDatabaseConfig dlg(dir.path());
    dlg.rb1->click();
    dlg.btnOk->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The default -5 differs from the expected 0, so a missing key cannot pass for a written one.
    EXPECT_EQ(f.ReadInteger("MSSERVER", "DatabaseType", -5), 0);
    EXPECT_EQ(f.ReadString("MSSERVER", "Data Source", ""), "db.shop");
    EXPECT_EQ(f.ReadString("MSSERVER", "DatabaseName", ""), "shop1");
    EXPECT_EQ(f.ReadString("Pos", "LPT", ""), "LPT2");
}

TEST_F(DatabaseConfigTest, OkOnServerPageWritesBoxesAndEmptyPasswordKeepsOld)
{
    TConfig cfg(dir.path());
    TConfigRec rec;
    // The record is read first so that WriteAll puts back the other settings as they were and
    // changes only the password.
    cfg.ReadAll(rec);
    rec.Password = QStringLiteral("old-secret");
    cfg.WriteAll(rec);
    TfrmDatabaseConfig dlg(dir.path());
    // Because the stored password is not shown, an empty box has to mean "unchanged"; otherwise
    // each OK would wipe it.
    EXPECT_TRUE(dlg.edtPsw->text().isEmpty()); // never prefilled
    dlg.rb2->click();
    dlg.edtServer->setText("srv");
    dlg.edtUser->setText("clerk");
    dlg.edtDatabaseName->setText("shop2");
    dlg.btnOk->click();
    cfg.ReadAll(rec);
    EXPECT_EQ(rec.DatabaseType, 1);
    EXPECT_EQ(rec.DataSource, "srv");
    EXPECT_EQ(rec.UserID, "clerk");
    EXPECT_EQ(rec.DatabaseName, "shop2");
    EXPECT_EQ(rec.Password, "old-secret");
}

TEST_F(DatabaseConfigTest, OkSaysSoWhenTheSettingsCannotBeWritten)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("poscfg.ini")); // a folder where the file should be
    TfrmDatabaseConfig dlg(dir.path());
    dlg.rb2->click();
    dlg.edtServer->setText("db.example:5432");
    dlg.btnOk->click();
    // Rejected is also the result a QDialog starts with, so this shows that OK did not accept the
    // dialog.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // Fatal on failure, because the next line indexes the first message.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("poscfg.ini"));
}

TEST_F(DatabaseConfigTest, DatabaseNamesThatCannotReachSqlOrPaths)
{
    // Refused are an empty name, quotes, separators, path parts, blanks, letters outside ASCII and
    // a leading digit. The accepted names below use only letters, digits and underscores.
    for (const char* bad : {"", "a'b", "x;drop", "../etc", "名字", "a b", "1abc"})
        EXPECT_FALSE(TfrmDatabaseConfig::IsValidDatabaseName(QString::fromUtf8(bad))) << bad;
    for (const char* good : {"shop", "Shop_01", "_x"})
        EXPECT_TRUE(TfrmDatabaseConfig::IsValidDatabaseName(QString::fromLatin1(good))) << good;
}

class ServerConfigTest : public DatabaseConfigTest {
protected:
    void SetUp() override { testsupport::requirePostgresSettings(pg); }
    void fill(TfrmDatabaseConfig& dlg, const QString& database)
    {
        dlg.rb2->click();
        // The server box takes host and port joined by a comma, such as "localhost,5432".
        dlg.edtServer->setText(QStringLiteral("%1,%2").arg(pg.host).arg(pg.port));
        dlg.edtUser->setText(pg.user);
        dlg.edtPsw->setText(pg.password);
        dlg.edtDatabaseName->setText(database);
    }
    db::ConnectionSettings pg;
};

TEST_F(ServerConfigTest, AttachMakesAShopTheFirstOperatorLogsInto)
{
    // Capital letters: the server folds the name, and so does the dialog.
    const QString typed = QStringLiteral("ShopCfg_%1").arg(QCoreApplication::applicationPid());
    const QString name = typed.toLower();
    TfrmDatabaseConfig dlg(dir.path());
    fill(dlg, typed);
    dlg.btnTest->click();
    EXPECT_EQ(dialogs.texts().back(), QStringLiteral("该数据库不存在"));
    // Attaching opens the first operator's dialog, and this handler fills it in as a user would.
    // The cast relies on that being the first modal form to appear, so the handler is queued
    // before the click.
    dialogs.modalHandlers.push_back([](QDialog& d) {
        auto& first = static_cast<TfrmFirstOperator&>(d);
        first.edtName->setText(QStringLiteral("老板"));
        first.edtPsw->setText("s3cret");
        first.edtPsw2->setText("s3cret");
        first.btnOk->click();
        return d.result();
    });
    dlg.btnAttach->click();
    EXPECT_EQ(dialogs.texts().back(), QStringLiteral("附加成功"));
    dlg.btnTest->click();
    EXPECT_EQ(dialogs.texts().back(), QStringLiteral("连接成功"));
    dlg.btnAttach->click(); // exists already: nothing attached, still reported
    EXPECT_EQ(dialogs.texts().back(), QStringLiteral("附加成功"));
    // Still one modal form: the second attach found the database and did not ask for an operator
    // again.
    EXPECT_EQ(dialogs.modalForms.size(), 1u);
    dlg.btnOk->click();
    EXPECT_EQ(TIniFile(ini()).ReadString("MSSERVER", "DatabaseName", {}), name);

    {
        TdmDatabase dm(dir.path());
        dmDatabase = &dm;
        TfrmLogin login(dm);
        // Replaced by an empty function so that a successful login opens no main window.
        login.ShowMainWindow = [] {};
        login.FormShow();
        // The operator entered while attaching must be the only one in the new shop.
        ASSERT_EQ(login.cbUser->count(), 1);
        login.cbUser->setCurrentIndex(0);
        login.edtPsw->setText("s3cret");
        login.sbLogin->click();
        EXPECT_TRUE(login.LoggedIn()) << (dialogs.texts().empty() ? "" : dialogs.texts().back().toStdString());
        EXPECT_EQ(dm.OperatorName, QStringLiteral("老板"));
        EXPECT_TRUE(HasRight(dm.OperatorRoleID, FunctionNo::Receiving));
        EXPECT_EQ(dm.nHang, 1);
        EXPECT_EQ(db::Connection::readInt(dm.adoCnn.scalar("select count(*) from tSys_DocSet")), 1);
        // Reset while dm still exists, so the global does not point to a destroyed object after
        // the block.
        dmDatabase = nullptr;
    }
    // PostgreSQL refuses to drop a database that is in use, so this waits until the block above
    // has destroyed dm, and goes through a separate connection.
    db::Connection admin;
    ASSERT_TRUE(admin.open(pg));
    admin.exec(QStringLiteral("drop database %1").arg(name));
}

TEST_F(ServerConfigTest, CancellingTheFirstOperatorCreatesNothing)
{
    const QString name = QStringLiteral("shopnone_%1").arg(QCoreApplication::applicationPid());
    TfrmDatabaseConfig dlg(dir.path());
    fill(dlg, name);
    dlg.btnAttach->click(); // the scripted seam rejects the operator dialog
    EXPECT_TRUE(dialogs.texts().empty());
    // Asks the server itself, which must still not know the database after the cancelled attach.
    dlg.btnTest->click();
    EXPECT_EQ(dialogs.texts().back(), QStringLiteral("该数据库不存在"));
}

TEST_F(ServerConfigTest, WrongLoginSaysConnectionFailed)
{
    TfrmDatabaseConfig dlg(dir.path());
    fill(dlg, "whatever");
    dlg.edtPsw->setText("wrong-password");
    dlg.btnTest->click();
    // Both messages are expected, in this order and with nothing after them.
    EXPECT_EQ(dialogs.texts(), (std::vector<QString>{"数据库连接失败", "连接失败"}));
}

TEST_F(ServerConfigTest, QuoteInNameChangesNothing)
{
    TfrmDatabaseConfig dlg(dir.path());
    // Pasted into a query as it stands, this name would turn the condition into one that is true
    // for every row, and the test would report a database. The expected answer is that none
    // exists.
    fill(dlg, "x' or '1'='1");
    dlg.btnTest->click();
    EXPECT_EQ(dialogs.texts().back(), QStringLiteral("该数据库不存在"));
    dlg.btnAttach->click();
    EXPECT_NE(dialogs.texts().back(), QStringLiteral("附加成功"));
}

} // namespace
