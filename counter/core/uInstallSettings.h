#pragma once
// The installation's own settings, kept in install.ini in the program folder
// (mode 0600), section [Install]; none of them is written into the program.
//
//   AccessDatabasePassword  password of the shop database file (protected form)
//   SuperUserName           the super-user account's id
//   SuperUserPassword       its password as an Argon2id hash; empty: no super-user
//   MaintenanceAccountName  operator id that also accepts the super-user password
//   CardKeyPrefix           card key prefix, six hexadecimal digits
//   M1KeySuffix             fixed second half of the Mifare key, six hex digits
//
// A plain AccessDatabasePassword or SuperUserPassword found in the file (as an
// installer writes it) is protected or hashed and written back at Load.

#include <QString>

class TInstallSettings {
public:
    static constexpr const char* kFileName = "install.ini";
    static constexpr const char* kSection = "Install";

    // Reads install.ini in folder; a missing file gives the defaults. False
    // when the file cannot be read, the database password cannot be
    // decrypted, or a key's value is malformed (LastError says which; that
    // key keeps its default).
    bool Load(const QString& folder);
    const QString& LastError() const { return lastError_; }

    const QString& AccessDatabasePassword() const { return accessDatabasePassword_; }
    const QString& SuperUserName() const { return superUserName_; }
    const QString& MaintenanceAccountName() const { return maintenanceAccountName_; }
    const QString& CardKeyPrefix() const { return cardKeyPrefix_; }
    const QString& M1KeySuffix() const { return m1KeySuffix_; }

    // The super-user account exists: a name and a password are set.
    bool IsSuperUserEnabled() const;
    // True when plain is the super-user password (never when disabled).
    bool CheckSuperUserPassword(const QString& plain) const;

private:
    QString accessDatabasePassword_;
    QString superUserName_;
    QString superUserPasswordHash_;
    QString maintenanceAccountName_;
    QString cardKeyPrefix_;
    QString m1KeySuffix_ = QStringLiteral("FFFFFF");
    QString lastError_;
};
