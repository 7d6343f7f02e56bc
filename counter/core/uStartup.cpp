#include "counter/core/uStartup.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uSysConfig.h"
#include "platform/db/Connection.h"
#include "schema/DemoShop.h"
#include "schema/ShopSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

bool CreateDemoShop(const QString& folder, QString* error)
{
    const QString file = QDir(folder).filePath(QStringLiteral("data.db"));
    if (QFileInfo::exists(file))
        return true;
    QDir().mkpath(folder);
    {
        db::Connection c;
        db::ConnectionSettings s;
        s.file = file;
        try {
            if (!c.create(s))
                throw db::Error(c.lastError());
            schema::createShopDatabase(c);
            schema::fillDemoShop(c);
        } catch (const db::Error& e) {
            if (error)
                *error = e.text();
            c.close();
            QFile::remove(file); // never leave a half-made shop behind
            QFile::remove(file + QStringLiteral("-wal"));
            QFile::remove(file + QStringLiteral("-shm"));
            return false;
        }
    }
    TConfig config(folder);
    TConfigRec rec;
    config.ReadAll(rec);
    rec.PosNo = schema::kDemoPosNo;
    rec.DatabaseType = 0;
    config.WriteAll(rec);
    return true;
}

namespace {

void report(const TdmDatabase& dm)
{
    QTextStream out(stdout);
    out << "Shop database: " << (ActiveDatabaseType == 0 ? dm.ProgramFolder() + "data.db" : QStringLiteral("server"))
        << "\n";
    out << "Shop: " << dm.ShopNo << " " << dm.sComName << " (" << dm.CompanyShortName << ")\n";
    out << "POS: " << dm.PosNo << "\n";
    out << "Order numbers: prefix " << dm.sExPrefix << ", " << dm.nSuffixLong << " digits, next "
        << dm.nSuffixStart << "\n";
    out << "Steps: send " << dm.nSend << ", check " << dm.nCheck << ", hang " << dm.nHang << "\n";
    out << "Receipt printer model: " << dm.nPrintor << ", copies " << dm.nRecPrints << "\n";
    out << "Card medium: " << dm.nICMk << ", display: " << dm.nDisplayMk << "\n";
    out << "Cash drawer port: " << DrawerPort << "\n";
    out.flush();
}

} // namespace

int RunCounter(const QString& folder, bool createDemo)
{
    QString error;
    if (createDemo && !CreateDemoShop(folder, &error)) {
        std::fprintf(stderr, "Cannot create the demo shop: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    TdmDatabase dm(folder);
    dmDatabase = &dm;
    ActiveDatabaseType = dm.Config->ReadDatabaseType();
    if (ActiveDatabaseType == -1)
        ActiveDatabaseType = 0;
    LogoFolder = dm.ProgramFolder();
    int rc = 0;
    if (!ConnectShopDatabase(dm)) {
        rc = 1;
    } else {
        try {
            dm.LoadAllSettings();
            report(dm);
        } catch (const db::Error& e) {
            std::fprintf(stderr, "%s\n", e.text().toLocal8Bit().constData());
            rc = 1;
        }
    }
    dmDatabase = nullptr;
    return rc;
}
