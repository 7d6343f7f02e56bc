// The about box shows the provider's texts from config.ini and writes them back.

#include "counter/core/uAbout.h"
#include "platform/ini/IniFile.h"

#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The first run finds no config.ini, so the form shows its built-in texts, and once it has been
// shown and closed the file holds them. A URL set by hand must then survive a second show and
// close.
TEST(About, WritesShownTextsBackAndKeepsHandSetOnes)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("config.ini");
    {
        TfrmAbout about(nullptr, dir.path());
        about.show();
        EXPECT_EQ(about.lbVer->text(), QStringLiteral("D 8.0    "));
        about.close();
    }
    TIniFile f(ini);
    EXPECT_EQ(f.ReadString("About", "ComName", "?"), QStringLiteral("洗衣店管理系统"));
    // The default "?" tells a stored empty URL from a missing key.
    EXPECT_EQ(f.ReadString("About", "URL", "?"), QString());
    f.WriteString("About", "URL", "shop.example");
    {
        TfrmAbout about(nullptr, dir.path());
        about.show();
        EXPECT_EQ(about.lbURL->text(), QStringLiteral("shop.example"));
        about.close();
    }
    EXPECT_EQ(f.ReadString("About", "URL", "?"), QStringLiteral("shop.example"));
}

} // namespace
