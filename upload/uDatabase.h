#pragma once
// The upload program's data module: the shop file data.db in the program
// folder (shared with the counter and the viewer, so opened in WAL mode with
// a busy time-out) and a direct connection to the centre by config.ini
// [CENTER]; the shop's number from tBas_Corporation.

#include "platform/db/Connection.h"

#include <QString>

namespace ostrine {

class TdmDatabase {
public:
    explicit TdmDatabase(const QString& programFolder);
    TdmDatabase(const TdmDatabase&) = delete;
    TdmDatabase& operator=(const TdmDatabase&) = delete;

    const QString& ProgramFolder() const { return folder_; }
    QString ShopFile() const { return folder_ + QStringLiteral("data.db"); }

    db::Connection adoCnn;    // the shop
    db::Connection adoCenter; // the centre
    QString ShopNo;

    // (Re)opens the shop file; false with the reason (a missing file is one:
    // the program never works without the shop's database; a file that is
    // not a shop database of this system is another, and is left as it is).
    bool OpenLocal(QString& error);
    // The centre's settings of config.ini as connection settings (verified
    // TLS when install.ini names the centre's root certificate).
    db::ConnectionSettings CentreSettings(const QString& dataSource, const QString& user, const QString& password,
                                          const QString& database) const;
    // (Re)opens the centre by config.ini; false with the reason (the password
    // never appears in it).
    bool OpenCenter(QString& error);
    // The shop's number: sShopNo of the first tBas_Corporation row, empty
    // without one. db::Error when the table cannot be read.
    QString LoadShopNo();

private:
    QString folder_;
};

} // namespace ostrine
