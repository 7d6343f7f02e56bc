/*
 * Loads the installation's settings from the ini file into one object and answers from it whether
 * there is a super-user and whether a password is theirs. Load starts from the defaults and
 * tightens the file's mode before reading it. A key that fails is noted and the next one is still
 * read. Plain secrets are turned into protected or hashed form in the document and written back
 * with a single save at the end.
 */
#include "counter/core/uInstallSettings.h"

#include "platform/ini/IniFile.h"
#include "platform/secret/Secret.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

// Takes ASCII digits and letters only: "a1b2c3" passes, "a1b2c" fails on length and "a1b2cg" on
// its last character.
bool isHex6(const QString& s)
{
    if (s.size() != 6)
        return false;
    for (QChar c : s)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

// The file holds secrets: owner only.
void makePrivate(const QString& fileName)
{
    // Clears the group and other bits and keeps the owner's as they are: 0644 becomes 0600. When
    // stat fails, as for a missing file, nothing is changed.
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st {};
    if (::stat(path.constData(), &st) == 0 && (st.st_mode & 077) != 0)
        ::chmod(path.constData(), st.st_mode & 0700);
}

} // namespace

bool TInstallSettings::Load(const QString& folder)
{
    *this = TInstallSettings();
    const QString fileName = QDir(folder).filePath(QString::fromLatin1(kFileName));
    const QString section = QString::fromLatin1(kSection);
    makePrivate(fileName);

    TIniDocument ini;
    // When the file cannot be read, the object keeps the defaults and carries only the reader's
    // error text.
    if (!ini.Load(fileName)) {
        lastError_ = ini.LastError();
        return false;
    }
    QStringList errors;

    // Secrets: bring plain values into their stored form first.
    auto readSecret = [&](const char* key, QString& plain) {
        const QString name = QString::fromLatin1(key);
        const QString stored = ini.ReadString(section, name, QString());
        // The order matters: only a value that Unprotect accepted and that was not yet protected
        // is written back, so one that cannot be decrypted stays in the file untouched.
        if (!secret::Unprotect(folder, stored, &plain))
            errors << name + QStringLiteral(" cannot be decrypted");
        else if (!secret::IsProtected(stored) && !stored.isEmpty()) {
            QString protectedValue;
            if (secret::Protect(folder, plain, &protectedValue))
                ini.WriteString(section, name, protectedValue);
        }
    };
    readSecret("AccessDatabasePassword", accessDatabasePassword_);
    readSecret("CentrePassword", centrePassword_);

    const QString storedSuper = ini.ReadString(section, QStringLiteral("SuperUserPassword"), QString());
    // An existing hash is taken as it stands; hashing it again at the next start would lock the
    // super-user out.
    if (storedSuper.isEmpty() || secret::IsPasswordHash(storedSuper)) {
        superUserPasswordHash_ = storedSuper;
    } else {
        superUserPasswordHash_ = secret::HashPassword(storedSuper);
        if (superUserPasswordHash_.isEmpty())
            errors << QStringLiteral("SuperUserPassword cannot be hashed");
        else
            ini.WriteString(section, QStringLiteral("SuperUserPassword"), superUserPasswordHash_);
    }

    superUserName_ = ini.ReadString(section, QStringLiteral("SuperUserName"), QString());
    maintenanceAccountName_ = ini.ReadString(section, QStringLiteral("MaintenanceAccountName"), QString());

    // An empty prefix is allowed and stays empty. The suffix falls back to its default instead, so
    // a missing key passes the same test.
    const QString prefix = ini.ReadString(section, QStringLiteral("CardKeyPrefix"), QString());
    if (isHex6(prefix))
        cardKeyPrefix_ = prefix.toUpper();
    else if (!prefix.isEmpty())
        errors << QStringLiteral("CardKeyPrefix is not six hexadecimal digits");
    const QString suffix = ini.ReadString(section, QStringLiteral("M1KeySuffix"), m1KeySuffix_);
    if (isHex6(suffix))
        m1KeySuffix_ = suffix.toUpper();
    else
        errors << QStringLiteral("M1KeySuffix is not six hexadecimal digits");

    centreUser_ = ini.ReadString(section, QStringLiteral("CentreUser"), QString());
    centreDatabase_ = ini.ReadString(section, QStringLiteral("CentreDatabase"), centreDatabase_);
    centreRootCert_ = ini.ReadString(section, QStringLiteral("CentreRootCert"), QString());
    if (!centreRootCert_.isEmpty())
        centreRootCert_ = QDir(folder).absoluteFilePath(centreRootCert_); // a bare name: in the data folder
    // The comparison is exact: "Require" is reported as an error and verify-full stays in force.
    const QString sslMode = ini.ReadString(section, QStringLiteral("CentreSslMode"), centreSslMode_);
    // The centre is reached over TLS, verified unless the installation names
    // require; the centre takes no plain connections at all.
    if (sslMode == u"require" || sslMode == u"verify-ca" || sslMode == u"verify-full")
        centreSslMode_ = sslMode;
    else
        errors << QStringLiteral("CentreSslMode is not require, verify-ca or verify-full");

    // A failed save is only logged; the values in memory are complete and Load's result does not
    // change.
    if (ini.IsModified() && !ini.Save(fileName, 0600))
        qWarning("%s: plain secrets could not be written back protected", qPrintable(fileName));

    lastError_ = errors.join(QStringLiteral("; "));
    return errors.isEmpty();
}

bool TInstallSettings::IsSuperUserEnabled() const
{
    return !superUserName_.isEmpty() && !superUserPasswordHash_.isEmpty();
}

bool TInstallSettings::CheckSuperUserPassword(const QString& plain) const
{
    // Without a hash the answer is false before VerifyPassword is asked. The name is not compared
    // here; the caller has to do that.
    return !superUserPasswordHash_.isEmpty() && secret::VerifyPassword(superUserPasswordHash_, plain);
}
