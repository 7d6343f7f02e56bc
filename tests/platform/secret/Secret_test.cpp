/*
 * Checks two ways of keeping secrets: values that can be read back, and password hashes that can
 * only be verified. The first kind depends on a key file in a folder, so every SecretTest gets a
 * temporary folder of its own, and a value must be read with the folder it was protected in. The
 * hash tests instead share a global cost switch, which they set before hashing.
 */
#include "platform/secret/Secret.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The mask keeps the permission, setuid, setgid and sticky bits and drops the file type. A failed
// stat gives -1, which equals no real mode.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

class SecretTest : public ::testing::Test {
protected:
    // Must stay declared before folder, which is initialised from its path.
    QTemporaryDir dir;
    QString folder = dir.path();

    // Uses EXPECT because the ASSERT macros return without a value and don't compile in a function
    // that returns one.
    QString protect(const QString& plain)
    {
        QString out;
        EXPECT_TRUE(secret::Protect(folder, plain, &out));
        return out;
    }
};

TEST_F(SecretTest, ProtectedValueRoundTripsAndHidesThePlainText)
{
    const QString plain = QString::fromUtf8("s3cr€t 密码");
    const QString a = protect(plain);
    const QString b = protect(plain);
    EXPECT_TRUE(secret::IsProtected(a));
    EXPECT_FALSE(a.contains(QStringLiteral("s3cr")));
    EXPECT_NE(a, b); // fresh nonce each time
    QString back;
    ASSERT_TRUE(secret::Unprotect(folder, a, &back));
    EXPECT_EQ(back, plain);
    ASSERT_TRUE(secret::Unprotect(folder, b, &back));
    EXPECT_EQ(back, plain);
}

TEST_F(SecretTest, KeyFileIsPrivateAndReused)
{
    const QString value = protect(QStringLiteral("pw"));
    const QString keyPath = secret::KeyFilePath(folder);
    EXPECT_EQ(modeOf(keyPath), 0600);
    EXPECT_EQ(QFileInfo(keyPath).size(), 32);

    // A key file opened up by hand is made private again at the next use.
    ASSERT_EQ(::chmod(QFile::encodeName(keyPath).constData(), 0644), 0);
    QString back;
    ASSERT_TRUE(secret::Unprotect(folder, value, &back));
    EXPECT_EQ(back, QStringLiteral("pw"));
    EXPECT_EQ(modeOf(keyPath), 0600);
}

TEST_F(SecretTest, PlainAndEmptyValuesPassThrough)
{
    QString back;
    ASSERT_TRUE(secret::Unprotect(folder, QStringLiteral("old plain pw"), &back));
    EXPECT_EQ(back, QStringLiteral("old plain pw"));
    EXPECT_FALSE(secret::IsProtected(QStringLiteral("old plain pw")));
    // Protecting an empty text gives an empty text and creates no key, which the next check relies
    // on.
    EXPECT_TRUE(protect(QString()).isEmpty());
    EXPECT_FALSE(QFile::exists(secret::KeyFilePath(folder))); // nothing needed a key yet
}

TEST_F(SecretTest, DamagedOrForeignValueFailsCleanly)
{
    const QString good = protect(QStringLiteral("password"));
    QString flipped = good;
    // The changed character lies past the prefix and is swapped for another base64 letter, so the
    // text still decodes and the damage has to be noticed in the content.
    const qsizetype mid = flipped.size() / 2;
    flipped[mid] = flipped[mid] == u'A' ? u'B' : u'A';

    // The same plain text under a second folder: only the key differs from a value that would be
    // readable here.
    QTemporaryDir other;
    QString foreign;
    ASSERT_TRUE(secret::Protect(other.path(), QStringLiteral("password"), &foreign));

    // Cutting four characters removes a whole base64 group, so that value stays well formed and is
    // merely too short.
    const QString cases[] = {
        flipped,
        good.left(good.size() - 4),
        QStringLiteral("enc1:"),
        QStringLiteral("enc1:!!!not base64!!!"),
        QStringLiteral("enc1:AAAA"),
        foreign, // another installation's key
    };
    for (const QString& stored : cases) {
        // Starts filled, so that finding it empty afterwards proves a failed call clears the
        // output.
        QString back = QStringLiteral("junk");
        EXPECT_FALSE(secret::Unprotect(folder, stored, &back)) << stored.toStdString();
        EXPECT_TRUE(back.isEmpty());
    }
}

TEST_F(SecretTest, MissingOrBadKeyFileFails)
{
    const QString value = protect(QStringLiteral("pw"));
    ASSERT_TRUE(QFile::remove(secret::KeyFilePath(folder)));
    QString back;
    EXPECT_FALSE(secret::Unprotect(folder, value, &back));
    EXPECT_FALSE(QFile::exists(secret::KeyFilePath(folder))); // reading never makes a key

    // Five bytes in place of the 32 of a generated key. Protect has to fail here; making a new key
    // instead would let the call succeed.
    QFile bad(secret::KeyFilePath(folder));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("short");
    bad.close();
    QString out = QStringLiteral("x");
    EXPECT_FALSE(secret::Protect(folder, QStringLiteral("pw"), &out));
    EXPECT_TRUE(out.isEmpty());
}

class PasswordHashTest : public ::testing::Test {
protected:
    // The normal cost takes 64 MiB for each hash, and the test below makes several.
    void SetUp() override { secret::SetMinimalHashCostForTests(true); }
    void TearDown() override { secret::SetMinimalHashCostForTests(false); }
};

TEST_F(PasswordHashTest, VerifiesTheRightPasswordOnly)
{
    const QString plain = QString::fromUtf8("Pa55 密");
    const QString hash = secret::HashPassword(plain);
    ASSERT_TRUE(secret::IsPasswordHash(hash));
    EXPECT_NE(hash, secret::HashPassword(plain)); // salted
    EXPECT_TRUE(secret::VerifyPassword(hash, plain));
    // Differs from the right password only in the case of its first letter.
    EXPECT_FALSE(secret::VerifyPassword(hash, QString::fromUtf8("pa55 密")));
    EXPECT_FALSE(secret::VerifyPassword(hash, QString()));
    EXPECT_FALSE(secret::VerifyPassword(plain, plain)); // a plain text is no hash
    EXPECT_FALSE(secret::VerifyPassword(QString(), QString()));
    EXPECT_FALSE(secret::VerifyPassword(QStringLiteral("$argon2id$v=19$garbage"), plain));
    EXPECT_FALSE(secret::IsPasswordHash(QStringLiteral("secret")));
}

TEST(PasswordHashCost, ProductionUsesTheInteractiveLimits)
{
    // The test programs lower the cost for speed; production never does.
    secret::SetMinimalHashCostForTests(false);
    // An Argon2 hash text records its own parameters, so its prefix shows the cost used: m is in
    // KiB (65536 is 64 MiB), t is the passes and p the lanes. The low cost is put back before the
    // check, so a failure can't leave later tests slow.
    const QString hash = secret::HashPassword(QStringLiteral("x"));
    secret::SetMinimalHashCostForTests(true);
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$"))) << hash.toStdString();
}

} // namespace
