#include "counter/core/uInstallSettings.h"

#include "platform/ini/IniFile.h"
#include "platform/secret/Secret.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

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
    if (!ini.Load(fileName)) {
        lastError_ = ini.LastError();
        return false;
    }
    QStringList errors;

    // Secrets: bring plain values into their stored form first.
    const QString storedDbPassword = ini.ReadString(section, QStringLiteral("AccessDatabasePassword"), QString());
    if (!secret::Unprotect(folder, storedDbPassword, &accessDatabasePassword_))
        errors << QStringLiteral("AccessDatabasePassword cannot be decrypted");
    else if (!secret::IsProtected(storedDbPassword) && !storedDbPassword.isEmpty()) {
        QString protectedValue;
        if (secret::Protect(folder, accessDatabasePassword_, &protectedValue))
            ini.WriteString(section, QStringLiteral("AccessDatabasePassword"), protectedValue);
    }

    const QString storedSuper = ini.ReadString(section, QStringLiteral("SuperUserPassword"), QString());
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
    return !superUserPasswordHash_.isEmpty() && secret::VerifyPassword(superUserPasswordHash_, plain);
}
