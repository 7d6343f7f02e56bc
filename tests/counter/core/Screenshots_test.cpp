// The counter's windows as a clerk sees them on a 1366x768 screen: each fits,
// shows its texts whole, and says what it is for. The pictures are saved when
// SCREENSHOT_DIR is set, so a person can look at them.

#include "counter/core/uAbout.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseConfig.h"
#include "counter/core/uLogin.h"
#include "counter/core/uMain.h"
#include "platform/ini/IniFile.h"
#include "schema/DemoShop.h"
#include "schema/ShopSchema.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/Screenshot.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool showsText(QWidget& w, const QString& text)
{
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->isVisible() && l->text().contains(text))
            return true;
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().contains(text))
            return true;
    return false;
}

class Screenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateShop());
        dm = std::make_unique<TdmDatabase>(dir.path());
        current = std::make_unique<testsupport::CurrentDataModule>(*dm);
    }
    bool CreateShop()
    {
        db::Connection c;
        db::ConnectionSettings s;
        s.file = QDir(dir.path()).filePath("data.db");
        if (!c.create(s))
            return false;
        schema::createShopDatabase(c);
        schema::fillDemoShop(c);
        return TIniFile(QDir(dir.path()).filePath("poscfg.ini")).WriteInteger("MSSERVER", "DatabaseType", 0);
    }
    testsupport::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    std::unique_ptr<TdmDatabase> dm;
    std::unique_ptr<testsupport::CurrentDataModule> current;
};

TEST_F(Screenshots, LoginListsTheDemoOperator)
{
    TfrmLogin login(*dm);
    testsupport::expectShownWhole(login, "login.png");
    EXPECT_TRUE(showsText(login, QStringLiteral("Quillora")));
    EXPECT_EQ(login.cbUser->itemText(0), QStringLiteral("店长"));
    EXPECT_TRUE(login.sbLogin->isVisible());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Screenshots, DatabaseConfigurationSaysWhatEachPageOpens)
{
    TfrmDatabaseConfig config(dir.path());
    testsupport::expectShownWhole(config, "database-config.png");
    EXPECT_TRUE(config.rb1->isChecked());
    EXPECT_TRUE(showsText(config, QStringLiteral("data.db")));
    config.rb2->click();
    testsupport::expectShownWhole(config, "database-config-server.png");
    EXPECT_TRUE(showsText(config, QStringLiteral("主机:端口")));
    EXPECT_TRUE(config.btnAttach->isVisible());
}

TEST_F(Screenshots, MainWindowFitsTheScreenAndStartsInTheLookupBox)
{
    ASSERT_TRUE(dm->adoCnn.open([&] {
        db::ConnectionSettings s;
        s.file = QDir(dir.path()).filePath("data.db");
        return s;
    }()));
    dm->OperatorName = QStringLiteral("店长");
    dm->PosNo = 1;
    TfrmMain main(*dm);
    testsupport::expectShownWhole(main, "main.png");
    EXPECT_TRUE(showsText(main, QStringLiteral("操作员：店长")));
    EXPECT_TRUE(showsText(main, QStringLiteral("退出系统")));
    main.edtCardNo->setText(QStringLiteral("张伟"));
    main.btnMemberQueryClick();
    EXPECT_EQ(main.memberLabels[QStringLiteral("卡号：")]->text(), QStringLiteral("80000001"));
    testsupport::expectShownWhole(main, "main-member.png");
    main.hide();
}

TEST_F(Screenshots, AboutBox)
{
    TfrmAbout about(nullptr, dir.path());
    testsupport::expectShownWhole(about, "about.png");
}

} // namespace
