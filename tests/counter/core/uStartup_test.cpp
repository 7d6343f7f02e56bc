// The program's own event loop with the real Qt dialogs (no scripted seam):
// boxes and forms closing while the login window is hidden must never end
// the program, Enter in the main window must not ask to exit, and the program
// ends only when the main window's exit question is answered Yes.

#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "counter/core/uFormRegistry.h"
#include "counter/core/uMain.h"
#include "counter/core/uRights.h"
#include "counter/core/uStartup.h"
#include "counter/core/uSysConfig.h"
#include "counter/core/uBase.h"
#include "counter/tables/uSystSys_Employee.h"
#include "platform/ini/IniFile.h"
#include "schema/DemoShop.h"
#include "tests/support/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One step of the clerk: runs when its condition holds on the screen.
struct Step {
    const char* name;
    std::function<bool()> ready;
    std::function<void()> act;
};

QMessageBox* openBox(const QString& text)
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->text().contains(text) ? box : nullptr;
}

void press(QMessageBox* box, QMessageBox::StandardButton which) { box->button(which)->click(); }

TfrmMain* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TfrmMain*>(w); m && m->isVisible())
            return m;
    return nullptr;
}

QWidget* loginWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"frmLogin" && w->isVisible())
            return w;
    return nullptr;
}

class ProgramLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDemoShop(dir.path(), nullptr));
        // The drawer's port (the demo's receipt printer) leads nowhere, so
        // opening it fails with a box.
        TIniFile(QDir(dir.path()).filePath("poscfg.ini"))
            .WriteString("Ports", "LPT2", QDir(dir.path()).filePath("no-such-device"));
        forms::Register("acRecClothes", [](QWidget* owner) {
            OpenFormWithRight<TfrmBase>(owner, FunctionNo::Receiving, QStringLiteral("收衣"));
        });
        dm = std::make_unique<TdmDatabase>(dir.path());
        dmDatabase = dm.get();
        PrepareCounterApplication();
    }
    void TearDown() override
    {
        forms::Unregister("acRecClothes");
        QApplication::setQuitOnLastWindowClosed(true);
        dmDatabase = nullptr;
        dm.reset();
        IsSuperUser = false;
    }
    // Runs the program until it ends, the steps taken one by one as their
    // windows appear; the names of the steps that ran, in order.
    std::vector<std::string> run(const std::vector<Step>& steps)
    {
        std::vector<std::string> done;
        size_t next = 0;
        QTimer clerk;
        clerk.setInterval(20);
        QObject::connect(&clerk, &QTimer::timeout, [&] {
            if (next < steps.size() && steps[next].ready()) {
                const Step& s = steps[next++];
                done.emplace_back(s.name);
                // Acted on from a fresh event: an action that opens a modal
                // form must not hold up this timer.
                QTimer::singleShot(0, s.act);
            }
        });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        clerk.start();
        giveUp.start(30000);
        exitCode = RunCounterWindows(*dm);
        return done;
    }

    QTemporaryDir dir;
    std::unique_ptr<TdmDatabase> dm;
    int exitCode = -1;
};

Step logIn(const char* name, const char* operatorName, const char* password)
{
    return {name, [] { return loginWindow() != nullptr && QApplication::activeModalWidget() == nullptr; },
            [operatorName, password] {
                QWidget* login = loginWindow();
                auto* user = login->findChild<QComboBox*>("cbUser");
                user->setCurrentIndex(user->findText(QString::fromUtf8(operatorName)));
                login->findChild<QLineEdit*>("edtPsw")->setText(QString::fromLatin1(password));
                for (auto* b : login->findChildren<QPushButton*>())
                    if (b->text() == u"登录(&L)")
                        b->click();
            }};
}

bool mainIsActive() { return mainWindow() && QApplication::activeModalWidget() == mainWindow(); }

TEST(DemoShop, ItsDrawerOpensIntoPrintoutsLikeItsReceiptPrinter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CreateDemoShop(dir.path(), nullptr));
    testsupport::ScriptedDialogs dialogs;
    TdmDatabase dm(dir.path());
    dmDatabase = &dm;
    const QString savedPort = DrawerPort;
    DrawerPort = dm.Config->ReadDrawerPort(); // as the settings load at login
    EXPECT_EQ(DrawerPort, "LPT2");
    KickCashDrawer();
    KickCashDrawer();
    DrawerPort = savedPort;
    dmDatabase = nullptr;
    EXPECT_TRUE(dialogs.texts().empty()) << dialogs.texts().front().toStdString();
    QFile out(QDir(dir.path()).filePath("printouts/pos-printer.bin"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray::fromHex("1b70003cff1b70003cff"));
}

// Demo shops made under two shop numbers share no card read by its number,
// so both can send their members to one centre.
TEST(DemoShop, AnotherShopNumberGetsCardNumbersOfItsOwn)
{
    QStringList numbers[2];
    const char* shops[] = {"0001", "0002"};
    for (int i = 0; i < 2; ++i) {
        QTemporaryDir dir;
        ASSERT_TRUE(CreateDemoShop(dir.path(), nullptr, QString::fromLatin1(shops[i])));
        db::Connection c;
        db::ConnectionSettings s;
        s.file = QDir(dir.path()).filePath("data.db");
        ASSERT_TRUE(c.open(s));
        EXPECT_EQ(c.scalar("select sShopNo from tBas_Corporation").toString(), QString::fromLatin1(shops[i]));
        c.select("select sCardNo, sShopNo, sCstNo from tCst_Card where nICCard = 0 order by sCardNo", {},
                 [&](const QSqlQuery& q) {
                     numbers[i] << q.value(0).toString();
                     EXPECT_EQ(q.value(1).toString(), QString::fromLatin1(shops[i]));
                     EXPECT_TRUE(q.value(2).toString().startsWith(QLatin1String(shops[i])));
                 });
    }
    EXPECT_EQ(numbers[0], QStringList({"80000001", "80000002", "80000003"}));
    EXPECT_EQ(numbers[1], QStringList({"000280000001", "000280000002", "000280000003"}));
}

TEST_F(ProgramLoop, BoxesClosingNeverEndTheProgramAndOnlyTheExitQuestionDoes)
{
    counter::TtSys_Employee employees(dm->adoCnn);
    ASSERT_TRUE(dm->adoCnn.open([&] {
        db::ConnectionSettings s;
        s.file = QDir(dir.path()).filePath("data.db");
        return s;
    }()));
    dm->adoCnn.exec("insert into tSys_Operator(sEmployeeID,sEmployeeName,nRoleID) values('002','收银员',2)");
    ASSERT_TRUE(employees.SetPassword("002", "pw2"));
    dm->adoCnn.close();

    // Whose child each box was, while it was open.
    bool passwordOverMain = false;
    bool refusalOverMain = false;
    const std::vector<Step> steps = {
        logIn("log in", "收银员", "pw2"),
        // Enter where the focus starts: the lookup box, never the exit.
        {"enter", mainIsActive,
         [] {
             QWidget* focus = QApplication::focusWidget();
             mainWindow()->edtCardNo->setText(QStringLiteral("没有这个会员"));
             ASSERT_EQ(focus, mainWindow()->edtCardNo);
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(focus, &press);
         }},
        // No such member: the box answers the lookup, not an exit question.
        {"lookup box", [] { return openBox("该会员不存在") != nullptr; },
         [] { press(openBox("该会员不存在"), QMessageBox::Ok); }},
        {"F1", mainIsActive, [] { mainWindow()->findChild<QAction*>("acOpenMoneyBox")->trigger(); }},
        {"password closed",
         [] {
             return QApplication::activeModalWidget() &&
                    QApplication::activeModalWidget()->objectName() == u"frmCheckPsw";
         },
         [&] {
             passwordOverMain = QApplication::activeModalWidget()->parentWidget() == mainWindow();
             QApplication::activeModalWidget()->close();
         }},
        {"F1 again", mainIsActive, [] { mainWindow()->findChild<QAction*>("acOpenMoneyBox")->trigger(); }},
        {"password typed",
         [] {
             return QApplication::activeModalWidget() &&
                    QApplication::activeModalWidget()->objectName() == u"frmCheckPsw";
         },
         [] {
             QWidget* d = QApplication::activeModalWidget();
             d->findChild<QLineEdit*>("edtPsw")->setText("pw2");
             d->findChild<QPushButton*>("btnOK")->click();
         }},
        {"drawer error", [] { return openBox("数据发送失败") != nullptr; },
         [] { press(openBox("数据发送失败"), QMessageBox::Ok); }},
        {"receiving", mainIsActive, [] { mainWindow()->Trigger("acRecClothes"); }},
        {"no right", [] { return openBox("你没权限") != nullptr; },
         [&] {
             refusalOverMain = openBox("你没权限")->parentWidget() == mainWindow();
             press(openBox("你没权限"), QMessageBox::Ok);
         }},
        {"exit", mainIsActive, [] { mainWindow()->close(); }},
        {"keep working", [] { return openBox("确实要退出系统吗？") != nullptr; },
         [] { press(openBox("确实要退出系统吗？"), QMessageBox::No); }},
        {"exit again", mainIsActive, [] { mainWindow()->close(); }},
        {"yes", [] { return openBox("确实要退出系统吗？") != nullptr; },
         [] { press(openBox("确实要退出系统吗？"), QMessageBox::Yes); }},
    };
    const std::vector<std::string> done = run(steps);

    std::vector<std::string> all;
    for (const Step& s : steps)
        all.emplace_back(s.name);
    EXPECT_EQ(done, all);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(passwordOverMain);
    EXPECT_TRUE(refusalOverMain);
}

} // namespace
