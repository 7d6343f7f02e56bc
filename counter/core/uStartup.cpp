#include "counter/core/uStartup.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uLogin.h"
#include "counter/core/uMainWindowHandOver.h"
#include "counter/core/uSysConfig.h"
#include "platform/db/Connection.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "schema/DemoShop.h"
#include "schema/ShopSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <cstdio>

bool CreateDemoShop(const QString& folder, QString* error, const QString& shopNo)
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
            schema::fillDemoShop(c, shopNo.isEmpty() ? QString::fromLatin1(schema::kDemoShopNo) : shopNo);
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
    // The reader simulator's member cards carry the blank chip's code.
    TIniFile install(QDir(folder).filePath(QStringLiteral("install.ini")));
    install.WriteString(QStringLiteral("Install"), QStringLiteral("CardKeyPrefix"), QStringLiteral("FFFFFF"));
    SetUpDemoPrinters(folder);
    return true;
}

void SetUpDemoPrinters(const QString& folder)
{
    // Every receipt and label of the demo lands in printouts/ of its folder:
    // page receipts, templates and labels as PDF files, the POS printer's
    // ESC/POS bytes appended to one file.
    TIniFile ini(QDir(folder).filePath(QStringLiteral("poscfg.ini")));
    const QString pdf = QStringLiteral("pdf:printouts");
    ini.WriteString(QStringLiteral("Pos"), QStringLiteral("PosPrinter"), pdf);
    ini.WriteString(QStringLiteral("Pos"), QStringLiteral("ReportPrinter"), pdf);
    ini.WriteString(QStringLiteral("Pos"), QStringLiteral("PosPort"), QStringLiteral("LPT2"));
    ini.WriteString(QStringLiteral("Ports"), QStringLiteral("LPT2"), QStringLiteral("file:printouts/pos-printer.bin"));
    // The cash drawer hangs on that receipt printer: its pulse goes there too.
    ini.WriteString(QStringLiteral("Pos"), QStringLiteral("LPT"), QStringLiteral("LPT2"));
    ini.WriteInteger(QStringLiteral("Label"), QStringLiteral("IsPrintLabel"), 1);
    ini.WriteInteger(QStringLiteral("Label"), QStringLiteral("ComType"), 3);
    ini.WriteString(QStringLiteral("Label"), QStringLiteral("LabelPrintName"), pdf);
    ini.WriteInteger(QStringLiteral("Label"), QStringLiteral("IsBarcode"), 1);
    ini.WriteInteger(QStringLiteral("Label"), QStringLiteral("HookNo"), 1);
    QDir(folder).mkpath(QStringLiteral("printouts"));
}

void PrepareCounterApplication()
{
    // The program ends through the login window's closing only (after the
    // main window has asked), never because some box was the last window
    // on the screen while the login window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
}

int RunCounterWindows(TdmDatabase& dm)
{
    TfrmLogin login(dm);
    login.ShowMainWindow = [&dm, &login] { ShowMainWindow(dm, &login); };
    QObject::connect(&login, &TfrmLogin::Finished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    login.show();
    return qApp->exec();
}

int RunCounter(const QString& folder, bool createDemo)
{
    PrepareCounterApplication();
    QString error;
    if (createDemo && !CreateDemoShop(folder, &error)) {
        std::fprintf(stderr, "Cannot create the demo shop: %s\n", error.toLocal8Bit().constData());
        ui::messageBox(ui::applicationTitle(), QStringLiteral("无法创建示范店数据库：") + error, ui::Buttons::Ok,
                       ui::Icon::Critical);
        return 1;
    }
    // A demo folder made before the demo printed (or before its drawer was
    // set) gets its printers too.
    const TIniFile demoIni(QDir(folder).filePath(QStringLiteral("poscfg.ini")));
    if (createDemo && (demoIni.ReadString(QStringLiteral("Pos"), QStringLiteral("PosPrinter"), QString()).isEmpty() ||
                       demoIni.ReadString(QStringLiteral("Pos"), QStringLiteral("LPT"), QString()).isEmpty()))
        SetUpDemoPrinters(folder);
    TdmDatabase dm(folder);
    dmDatabase = &dm;
    const int rc = RunCounterWindows(dm);
    dmDatabase = nullptr;
    return rc;
}
