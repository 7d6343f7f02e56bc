// The centre connection settings dialog: the mode shown, the test of each
// mode (a wrong password reported without the password), and the save.

#include "counter/core/uSysConfig.h"
#include "counter/exchange/uServerTest.h"
#include "tests/counter/exchange/centre_fixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

using centretest::CentreFolderTest;

// Works the centre settings dialog through its own widgets: a data module is built on a folder,
// the dialog on the data module, a mode button is clicked, then the test or save button, and the
// message boxes are read back. The first test needs only an ini file, the others a running centre
// from the fixture. Testing must leave the data module's connections closed, while saving writes
// poscfg.ini first and then opens the connection of the chosen mode. Most cases record the boxes,
// and the last class lets real ones appear.
TEST(ServerTestDialogMode, FromFileAndNoPasswordShown)
{
    testsupport::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    TIniFile pos(dir.filePath("poscfg.ini"));
    // A password has to be stored here, or the empty edtPsw checked below would prove nothing.
    pos.WriteString("CENTER", "Password", "stored-secret");
    struct Case {
        int connectType;
        bool direct;
    };
    // ConnectType 0 opens in server mode; 1 and 2 both open in direct mode with the database group
    // shown.
    for (Case c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        pos.WriteInteger("CENTER", "ConnectType", c.connectType);
        TdmDatabase dm(dir.path());
        dm.ShopNo = QStringLiteral("0001");
        TfrmServerTest dlg(dm);
        EXPECT_EQ(dlg.rb2->isChecked(), c.direct) << c.connectType;
        // isVisibleTo, because the dialog is never shown here and isVisible would be false for
        // both groups.
        EXPECT_EQ(dlg.grpDatabase->isVisibleTo(&dlg), c.direct);
        EXPECT_EQ(dlg.grpServer->isVisibleTo(&dlg), !c.direct);
        EXPECT_TRUE(dlg.edtPsw->text().isEmpty());
        // The file holds no port keys, so 211 and 1433 are what the dialog offers by default.
        EXPECT_EQ(dlg.edtPort->text(), QStringLiteral("211"));
        EXPECT_EQ(dlg.edtSQLPort->text(), QStringLiteral("1433"));
        EXPECT_EQ(dlg.edtPos->text(), QStringLiteral("0001"));
        dlg.rb1->click();
        EXPECT_TRUE(dlg.grpServer->isVisibleTo(&dlg));
        EXPECT_FALSE(dlg.grpDatabase->isVisibleTo(&dlg));
    }
}

class ServerTestDialog : public CentreFolderTest {};

TEST_F(ServerTestDialog, TestBothModesAndWrongPasswordsShowTheErrorWithoutThem)
{
    auto dm = dataModule();
    struct Case {
        bool direct;
        const char* typedPassword; // nullptr: the saved one
        const char* shown;
        bool ok;
    };
    for (Case c :
         {Case{true, nullptr, "中心数据库连接成功", true}, Case{true, "Wr0ng-Secret-42", "中心数据库连接失败", false},
          Case{false, nullptr, "中心服务器连接成功", true}}) {
        TfrmServerTest dlg(*dm);
        (c.direct ? dlg.rb2 : dlg.rb1)->click();
        // A null typedPassword leaves the field empty, which makes the dialog use the saved
        // password.
        if (c.typedPassword)
            dlg.edtPsw->setText(QString::fromUtf8(c.typedPassword));
        dialogs().messages.clear();
        dlg.BitBtn1->click();
        // ASSERT, not EXPECT: the next line indexes messages[0].
        ASSERT_EQ(dialogs().messages.size(), 1u);
        const QString text = dialogs().messages[0].text;
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.shown))) << text.toStdString();
        // A failing row must have a typedPassword: a null one becomes an empty string, which every
        // text contains, so the second check would fail.
        if (!c.ok) {
            // The server's own words show that the sign-in was refused, and not that the server
            // was out of reach.
            EXPECT_TRUE(text.contains(QStringLiteral("password authentication failed"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QString::fromUtf8(c.typedPassword)));
        }
    }
    EXPECT_FALSE(dm->adoCenter.isOpen()); // the test uses the dialog's own connections
    EXPECT_FALSE(dm->SocketConnection1.isOpen());

    // The server mode signs in with the installation's role.
    writeInstall(QStringLiteral("Wr0ng-Secret-43"));
    // Built after writeInstall, so that it starts from the changed installation and not from what
    // dm already holds.
    auto wrong = dataModule();
    TfrmServerTest dlg(*wrong);
    dlg.rb1->click();
    dialogs().messages.clear();
    dlg.BitBtn1->click();
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_TRUE(dialogs().messages[0].text.startsWith(QStringLiteral("中心服务器连接失败")));
    EXPECT_FALSE(dialogs().messages[0].text.contains(QStringLiteral("Wr0ng-Secret-43")));
}

TEST_F(ServerTestDialog, SaveProtectsPasswordAndReconnects)
{
    auto dm = dataModule();
    const QString good = centre->direct(0).password;
    {
        TfrmServerTest dlg(*dm);
        dlg.rb2->click();
        dlg.edtPsw->setText(QStringLiteral("Wr0ng-Secret-44"));
        dlg.BitBtn2->click();
        EXPECT_EQ(dialogs().texts(), std::vector<QString>{QStringLiteral("数据库连接失败")});
        EXPECT_NE(dlg.result(), QDialog::Accepted); // stays open; the settings are saved
        // Read by a new TConfig from the folder, so this checks the file and not the dialog: the
        // mode was saved although the connection failed.
        EXPECT_EQ(TConfig(dir.path()).ReadConnectType(), 1);
    }
    dialogs().messages.clear();
    {
        TfrmServerTest dlg(*dm);
        EXPECT_TRUE(dlg.edtPsw->text().isEmpty());
        dlg.edtPsw->setText(good);
        dlg.BitBtn2->click();
        EXPECT_TRUE(dialogs().messages.empty());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(dm->adoCenter.isOpen());
    }
    QFile file(dir.filePath("poscfg.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes of the file; the same password must still come back through ReadAll
    // below, so it is stored in a form that can be reversed.
    EXPECT_FALSE(file.readAll().contains(good.toLatin1()));

    // The server mode keeps the database keys and connects the server.
    TfrmServerTest dlg(*dm);
    dlg.rb1->click();
    dlg.BitBtn2->click();
    EXPECT_TRUE(dialogs().messages.empty());
    EXPECT_TRUE(dm->SocketConnection1.isOpen());
    TConfigRec rec;
    TConfig(dir.path()).ReadAll(rec);
    EXPECT_EQ(rec.ConnectType, 0);
    // No password was typed in this dialog, so the save must not overwrite the stored one with the
    // empty field.
    EXPECT_EQ(rec.CenterPassword, good);
    EXPECT_EQ(rec.Port, env.bouncerPort);
}

// With the program's own message boxes: the failed test's box comes up over
// the dialog with the server's text, and closing it leaves the dialog open.
class ServerTestDialogReal : public CentreFolderTest {
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the flag is in place for all of
    // the setup.
    ServerTestDialogReal() { useScriptedDialogs = false; }
};

TEST_F(ServerTestDialogReal, WrongPasswordBoxThenDialogStaysOpen)
{
    auto dm = dataModule();
    TfrmServerTest dlg(*dm);
    dlg.show();
    dlg.rb2->click();
    dlg.edtPsw->setText(QStringLiteral("Wr0ng-Secret-45"));
    QString shown;
    QTimer closer;
    // The box runs its own event loop inside click(), so only a timer can reach it. Ticks before
    // the box is up find no QMessageBox and do nothing.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    closer.start(20);
    dlg.BitBtn1->click();
    closer.stop();
    // If no box came up, shown is still empty and this fails.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("中心数据库连接失败"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Wr0ng-Secret-45")));
    EXPECT_TRUE(dlg.isVisible());
}

} // namespace
