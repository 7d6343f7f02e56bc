/*
 * Checks how TInstallSettings reads install.ini and rewrites it in the same step. Each test puts a
 * file into a temporary folder, calls Load, then compares the getters with what is now on disk.
 * Load replaces plain secrets by a hashed or protected form and narrows the file's permissions to
 * its owner. A malformed value makes Load return false with LastError naming the key, while the
 * getters still answer with defaults. The fixture lowers the hash cost around each test to keep
 * password hashing quick.
 */
#include "counter/core/uInstallSettings.h"

#include "platform/ini/IniFile.h"
#include "platform/secret/Secret.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Returns the permission bits without the file type, so a raw mode of 0100600 gives 0600. A failed
// stat gives -1, which equals no real mode.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

class InstallSettingsTest : public ::testing::Test {
protected:
    // The switch applies to the whole process, so TearDown has to turn it off again for other
    // tests.
    void SetUp() override { secret::SetMinimalHashCostForTests(true); }
    void TearDown() override { secret::SetMinimalHashCostForTests(false); }

    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after it.
    QString path = dir.filePath("install.ini");

    // Opening with WriteOnly truncates, so a repeated call replaces a file that Load has already
    // rewritten. The mode is set to 0644 so that finding 0600 later proves that Load changed it.
    void put(const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    }
    // Reads the raw value from disk, past the getters, to show in which form a secret was stored.
    QString stored(const char* key) const
    {
        return TIniFile(path).ReadString("Install", QString::fromLatin1(key), QString());
    }
};

TEST_F(InstallSettingsTest, MissingFileGivesDefaultsAndNoSuperUser)
{
    TInstallSettings s;
    ASSERT_TRUE(s.Load(dir.path()));
    EXPECT_FALSE(s.IsSuperUserEnabled());
    // With no password configured an empty one must not match, or a missing file would open the
    // super-user account.
    EXPECT_FALSE(s.CheckSuperUserPassword(QString()));
    EXPECT_EQ(s.M1KeySuffix(), QStringLiteral("FFFFFF"));
    EXPECT_TRUE(s.CardKeyPrefix().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

// The super-user password only has to be compared, so it is stored as a hash. The database
// password must be handed back in clear, so it is protected reversibly. The key prefix is
// normalised to capitals, a1b2c3 becoming A1B2C3.
TEST_F(InstallSettingsTest, PlainSecretsAreHashedAndProtectedOnLoad)
{
    put("[Install]\n"
        "AccessDatabasePassword=db-secret\n"
        "SuperUserName=admin\n"
        "SuperUserPassword=Sup3r\n"
        "MaintenanceAccountName=9999\n"
        "CardKeyPrefix=a1b2c3\n");
    TInstallSettings s;
    ASSERT_TRUE(s.Load(dir.path())) << s.LastError().toStdString();
    EXPECT_EQ(s.AccessDatabasePassword(), QStringLiteral("db-secret"));
    EXPECT_EQ(s.SuperUserName(), QStringLiteral("admin"));
    EXPECT_EQ(s.MaintenanceAccountName(), QStringLiteral("9999"));
    EXPECT_EQ(s.CardKeyPrefix(), QStringLiteral("A1B2C3"));
    EXPECT_TRUE(s.IsSuperUserEnabled());
    EXPECT_TRUE(s.CheckSuperUserPassword(QStringLiteral("Sup3r")));
    EXPECT_FALSE(s.CheckSuperUserPassword(QStringLiteral("sup3r")));

    EXPECT_TRUE(secret::IsPasswordHash(stored("SuperUserPassword")));
    EXPECT_TRUE(secret::IsProtected(stored("AccessDatabasePassword")));
    EXPECT_EQ(modeOf(path), 0600);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray onDisk = f.readAll();
    EXPECT_FALSE(onDisk.contains("Sup3r"));
    EXPECT_FALSE(onDisk.contains("db-secret"));

    // The stored forms load again to the same settings, and stay unchanged.
    TInstallSettings again;
    ASSERT_TRUE(again.Load(dir.path()));
    EXPECT_EQ(again.AccessDatabasePassword(), QStringLiteral("db-secret"));
    EXPECT_TRUE(again.CheckSuperUserPassword(QStringLiteral("Sup3r")));
    QFile f2(path);
    ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
    // Comparing whole files shows that stored forms are recognised: hashing or protecting a value
    // a second time would change the bytes.
    EXPECT_EQ(f2.readAll(), onDisk);
}

TEST_F(InstallSettingsTest, EmptyPasswordDisablesTheSuperUser)
{
    put("[Install]\nSuperUserName=admin\nSuperUserPassword=\n");
    TInstallSettings s;
    ASSERT_TRUE(s.Load(dir.path()));
    EXPECT_FALSE(s.IsSuperUserEnabled());
    EXPECT_FALSE(s.CheckSuperUserPassword(QString()));
    EXPECT_EQ(modeOf(path), 0600); // made private even when nothing is written
}

TEST_F(InstallSettingsTest, MalformedValuesAreReported)
{
    // Three faults at once show that Load collects them all instead of stopping at the first: G is
    // no hex digit, FFFF has four digits where the default suffix has six, and the password cannot
    // be unprotected.
    put("[Install]\nCardKeyPrefix=12345G\nM1KeySuffix=FFFF\nAccessDatabasePassword=enc1:AAAA\n");
    TInstallSettings s;
    EXPECT_FALSE(s.Load(dir.path()));
    EXPECT_TRUE(s.LastError().contains(QStringLiteral("CardKeyPrefix")));
    EXPECT_TRUE(s.LastError().contains(QStringLiteral("M1KeySuffix")));
    EXPECT_TRUE(s.LastError().contains(QStringLiteral("AccessDatabasePassword")));
    EXPECT_TRUE(s.CardKeyPrefix().isEmpty());
    EXPECT_EQ(s.M1KeySuffix(), QStringLiteral("FFFFFF"));
    EXPECT_TRUE(s.AccessDatabasePassword().isEmpty());
}

} // namespace

namespace {

// The shop's role at the centre's application server: the password is kept
// protected, and the link to the server is never left unencrypted.
TEST_F(InstallSettingsTest, CentreRolePasswordProtectedAndTlsAlwaysOn)
{
    // An empty sslMode leaves the key out of the file, which tests the default.
    struct Case {
        const char* sslMode;
        bool accepted;
        const char* used;
    };
    for (Case c :
         {Case{"", true, "verify-full"}, Case{"require", true, "require"}, Case{"verify-ca", true, "verify-ca"},
          Case{"disable", false, "verify-full"}, Case{"prefer", false, "verify-full"}}) {
        QByteArray text = "[Install]\nCentreUser=shopa\nCentrePassword=R0le-secret\n";
        if (*c.sslMode)
            text += QByteArray("CentreSslMode=") + c.sslMode + "\n";
        put(text);
        TInstallSettings s;
        // A mode that allows an unencrypted link, disable or prefer, fails the load and
        // verify-full is used in its place. User and password are still read, and the password is
        // still protected on disk.
        EXPECT_EQ(s.Load(dir.path()), c.accepted) << c.sslMode;
        EXPECT_EQ(s.CentreSslMode(), QString::fromLatin1(c.used));
        EXPECT_EQ(s.CentreUser(), QStringLiteral("shopa"));
        EXPECT_EQ(s.CentrePassword(), QStringLiteral("R0le-secret"));
        // No database name is in the file, so this is the default.
        EXPECT_EQ(s.CentreDatabase(), QStringLiteral("centre"));
        EXPECT_TRUE(secret::IsProtected(stored("CentrePassword")));
    }
}

} // namespace
