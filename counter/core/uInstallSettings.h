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
//   CentreUser              the shop's role at the centre's application server
//   CentrePassword          its password (protected form)
//   CentreDatabase          the centre database behind the server (default "centre")
//   CentreSslMode           TLS towards the centre, on both paths: require
//                           (encrypted, not verified: only when named here),
//                           verify-ca or verify-full (default verify-full)
//   CentreRootCert          file of the certificates that sign the centre's
//                           (a bare name is in the data folder); a verifying
//                           mode without it refuses to connect
//
// A plain AccessDatabasePassword, CentrePassword or SuperUserPassword found in the file (as an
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
    const QString& CentreUser() const { return centreUser_; }
    const QString& CentrePassword() const { return centrePassword_; }
    const QString& CentreDatabase() const { return centreDatabase_; }
    const QString& CentreSslMode() const { return centreSslMode_; }
    const QString& CentreRootCert() const { return centreRootCert_; }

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
    QString centreUser_;
    QString centrePassword_;
    QString centreDatabase_ = QStringLiteral("centre");
    QString centreSslMode_ = QStringLiteral("verify-full");
    QString centreRootCert_;
    QString lastError_;
};
