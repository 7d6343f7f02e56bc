/*
 * Opens the upload program's two connections, the shop's SQLite file and the centre, and reads the
 * shop's number through the first. Both openings close the old connection before trying again and
 * give the reason for a failure as text in error. LoadShopNo works on adoCnn, so OpenLocal has to
 * succeed before it.
 */
#include "upload/uDatabase.h"

#include "counter/core/uCentreConnection.h"
#include "counter/core/uInstallSettings.h"
#include "counter/core/uShopCheck.h"
#include "upload/uSysConfig.h"
#include "upload/uSystBas_Corporation.h"

#include <QFileInfo>

namespace ostrine {

TdmDatabase::TdmDatabase(const QString& programFolder) : folder_(programFolder)
{
    // ShopFile() joins by plain concatenation, so the folder must end in a slash: "/opt/x" becomes
    // "/opt/x/" and gives "/opt/x/data.db".
    if (!folder_.endsWith(u'/'))
        folder_ += u'/';
}

bool TdmDatabase::OpenLocal(QString& error)
{
    adoCnn.close();
    // Checked before opening because SQLite by default creates a missing file, and an empty
    // database would then pass for the shop's.
    if (!QFileInfo::exists(ShopFile())) {
        error = QStringLiteral("找不到门店数据库 %1").arg(ShopFile());
        return false;
    }
    db::ConnectionSettings s;
    s.engine = db::Engine::SQLite;
    s.file = ShopFile();
    // Another program's database in its place is left as it is.
    if (error = shopcheck::ShopFileRefusal(s); !error.isEmpty())
        return false;
    if (!adoCnn.open(s)) {
        error = adoCnn.lastError();
        return false;
    }
    return true;
}

db::ConnectionSettings TdmDatabase::CentreSettings(const QString& dataSource, const QString& user,
                                                   const QString& password, const QString& database) const
{
    TInstallSettings install;
    install.Load(folder_); // a missing file: verified TLS, and no certificate named to verify with
    return centre::DirectSettings(dataSource, user, password, database, 0, install);
}

bool TdmDatabase::OpenCenter(QString& error)
{
    TConfigRec rec;
    TConfig(folder_).ReadConfig(rec);
    adoCenter.close();
    error = centre::Open(
        adoCenter, CentreSettings(rec.CenterDataSource, rec.CenterUserID, rec.CenterPassword, rec.CenterDatabaseName));
    // An empty text from centre::Open is the sign of success.
    return error.isEmpty();
}

QString TdmDatabase::LoadShopNo()
{
    TtBas_Corporation corp(adoCnn);
    corp.LoadRecords();
    return corp.Records.empty() ? QString() : corp.Records.front()->sShopNo;
}

} // namespace ostrine
