// Renders the counter's windows to PNG files when SCREENSHOT_DIR is set, so a
// person can look at them; checks only that they render.

#include "counter/core/uAbout.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseConfig.h"
#include "counter/core/uLogin.h"
#include "schema/DemoShop.h"
#include "schema/ShopSchema.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

void save(QWidget& w, const char* name)
{
    w.show();
    const QPixmap p = w.grab();
    EXPECT_FALSE(p.isNull());
    const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
    if (!dir.isEmpty())
        p.save(QDir(dir).filePath(QString::fromLatin1(name)));
}

TEST(Screenshots, LoginConfigAndAbout)
{
    testsupport::ScriptedDialogs dialogs;
    QTemporaryDir dir;
    db::Connection c;
    db::ConnectionSettings s;
    s.file = QDir(dir.path()).filePath("data.db");
    ASSERT_TRUE(c.create(s));
    schema::createShopDatabase(c);
    schema::fillDemoShop(c);
    TdmDatabase dm(dir.path());
    dmDatabase = &dm;
    {
        TfrmLogin login(dm);
        save(login, "login.png");
    }
    {
        TfrmDatabaseConfig config(dir.path());
        save(config, "database-config.png");
    }
    {
        TfrmAbout about(nullptr, dir.path());
        save(about, "about.png");
    }
    dmDatabase = nullptr;
}

} // namespace
