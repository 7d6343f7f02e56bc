#include "counter/core/uDatabase.h"

#include "counter/core/uInstallSettings.h"
#include "counter/core/uSysCardCfg.h"
#include "counter/core/uSysConfig.h"
#include "counter/devices/uCustScreenPort.h"
#include "counter/tables/uSystCardUse.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystSys_DocSet.h"
#include "counter/tables/uSystSys_GeneralSet.h"
#include "counter/tables/uSystSys_IOSet.h"
#include "counter/tables/uSystSys_PrintSet.h"
#include "platform/ini/IniFile.h"
#include "platform/printers/Printers.h"
#include "platform/ui/Dialogs.h"
#include "schema/ShopSchema.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

// The label printer and the member card object arrive with their own units;
// until then the data module keeps their slots empty.
class TLabelPrints {};

bool IsSuperUser = false;
int ActiveDatabaseType = 0;
int CenterConnectType = 0;
QString DrawerPort = QStringLiteral("LPT1");
QString PosPrinterName;
int PosPrinterIndex = -1;
QString ReportPrinterName;
int ReportPrinterIndex = -1;
QString PosCompany;
QString PosSoftName;
QString PosUrl;
QString PosTel;
int ReceiptCopyNo = 0;
QString LogoFolder;

TdmDatabase* dmDatabase = nullptr;

namespace {

QString withSeparator(const QString& folder)
{
    QString f = QDir(folder).absolutePath();
    if (!f.endsWith(u'/'))
        f += u'/';
    return f;
}

// "host", "host,port" or "host:port" of a Data Source key; the port of the
// server when none is given.
void splitDataSource(const QString& source, QString& host, int& port)
{
    QString s = source.trimmed();
    const qsizetype sep = s.lastIndexOf(QRegularExpression(QStringLiteral("[,:]")));
    port = 5432;
    if (sep > 0) {
        bool ok = false;
        const int p = s.mid(sep + 1).trimmed().toInt(&ok);
        if (ok && p > 0) {
            port = p;
            s = s.left(sep);
        }
    }
    host = s.isEmpty() ? QStringLiteral("localhost") : s;
}

db::ConnectionSettings serverSettings(const QString& dataSource, const QString& user, const QString& password,
                                      const QString& database)
{
    db::ConnectionSettings s;
    s.engine = db::Engine::PostgreSQL;
    splitDataSource(dataSource, s.host, s.port);
    s.user = user;
    s.password = password;
    s.database = database;
    return s;
}

} // namespace

TdmDatabase::TdmDatabase(const QString& programFolder) : folder_(withSeparator(programFolder))
{
    LabelPrinter = std::make_unique<TLabelPrints>();
    Config = std::make_unique<TConfig>(folder_);
    CardUse = std::make_unique<counter::TtCardUse>(adoCnn);
    CardCfg = std::make_unique<TCardCfg>(folder_);
    Card = std::make_unique<counter::TtCst_Card>(adoCnn);
    Install = std::make_unique<TInstallSettings>();
    Install->Load(folder_);
    // The customer display opens its port with this POS's settings, as loaded last.
    custscreen::SetPortSettingSource([this] { return custscreen::PortSetting{nDisplayCom, nDisplayRate}; });
}

TdmDatabase::~TdmDatabase()
{
    custscreen::SetPortSettingSource({});
    LabelPrinter.reset();
    Config.reset();
    CardUse.reset();
    CardCfg.reset();
    Card.reset();
}

void TdmDatabase::LoadAllSettings()
{
    cCostValue = 1;
    cInputValue = 1;
    LoadIniSettings();
    LoadIoSettings();
    LoadDocSettings();
    LoadPrintSettings();
    LoadCorporation();
    LoadGeneralSettings();
    PosPrinterName = Config->ReadPosPrinter();
    PosPrinterIndex = printers::indexOfPrinter(PosPrinterName);
    ReportPrinterName = Config->ReadReportPrinter();
    ReportPrinterIndex = printers::indexOfPrinter(ReportPrinterName);
    PrintServiceName = Config->ReadService();
    DrawerPort = Config->ReadDrawerPort();
}

void TdmDatabase::LoadIniSettings()
{
    TConfigRec rec;
    Config->ReadAll(rec);
    PosNo = rec.PosNo;
    PosCompany = rec.Company;
    PosSoftName = rec.Soft;
    PosUrl = rec.URL;
    PosTel = rec.Tel;
    VerifyCardPassword = rec.PswMk;
    M1Machine = Config->ReadCardMach();
}

void TdmDatabase::LoadIoSettings()
{
    nICMk = nICCom = nICRate = nICType = nDisplayMk = nDisplayCom = nDisplayRate = nStandard = nFreeFlag = 0;
    counter::TtSys_IOSet t(adoCnn);
    t.LoadRecords({" where nPosNo=:nPosNo", {{"nPosNo", PosNo}}});
    if (t.Count() == 0)
        return;
    const counter::TtSys_IOSetRec& r = t.Record(0);
    nICMk = r.nICMk;
    nICCom = r.nICCom;
    nICRate = r.nICRate;
    nICType = r.nICType;
    nFreeFlag = r.nFreeFlag;
    nDisplayMk = r.nDisplayMk;
    nDisplayCom = r.nDisplayCom;
    nDisplayRate = r.nDisplayRate;
    nStandard = r.nStandard;
}

void TdmDatabase::LoadDocSettings()
{
    sExPrefix.clear();
    sRefundPrefix.clear();
    sClothesPrefix.clear();
    nSuffixLong = nSuffixStart = nHandwork = nRefundSuff = nRefundStart = nClotherType = nType1 = nClothesSuff =
        nClotherStart = 0;
    counter::TtSys_DocSet t(adoCnn);
    t.LoadRecords();
    if (t.Count() == 0)
        return;
    const counter::TtSys_DocSetRec& r = t.Record(0);
    sExPrefix = r.sEXPrefix;
    nSuffixLong = r.nSuffixLong;
    nSuffixStart = r.nSuffixStart;
    nHandwork = r.nHandwork;
    sRefundPrefix = r.sRefundPrefix;
    nRefundSuff = r.nRefundSuff;
    nRefundStart = r.nRefundStart;
    nClotherType = r.nClotherType;
    nType1 = r.nType1;
    sClothesPrefix = r.sClothesPrefix;
    nClothesSuff = r.nClothesSuff;
    nClotherStart = r.nClotherStart;
}

void TdmDatabase::LoadPrintSettings()
{
    nPrintor = nBarcode = nHangNo = nTakeDate = nCstAndTel = 0;
    for (QString* s : {&sTitle, &sHello, &sTakeDis, &sAd1, &sAd2, &sAd3, &sLogo1, &sLogo2, &sLogo3, &sLogo4, &sLogo5})
        s->clear();
    nBoxFlag = nRecPrints = nTakePrints = nReturnPrints = nTicketPrints = nCancels = nNewCards = nCardInputs =
        nReissues = nKeepCards = 0;
    counter::TtSys_PrintSet t(adoCnn);
    t.LoadRecords();
    if (t.Count() == 0)
        return;
    const counter::TtSys_PrintSetRec& r = t.Record(0);
    nPrintor = r.nPrintor;
    nBarcode = r.nBarcode;
    nHangNo = r.nHangNo;
    nTakeDate = r.nTakeDate;
    nCstAndTel = r.nCstAndTel;
    sTitle = r.sTitle;
    sHello = r.sHello;
    sTakeDis = r.sTakeDis;
    sAd1 = r.sAd1;
    sAd2 = r.sAd2;
    sAd3 = r.sAd3;
    sLogo1 = r.sLogo1;
    sLogo2 = r.sLogo2;
    sLogo3 = r.sLogo3;
    sLogo4 = r.sLogo4;
    sLogo5 = r.sLogo5;
    nBoxFlag = r.nBoxFlag;
    nRecPrints = r.nRecPrints;
    nTakePrints = r.nTakePrints;
    nReturnPrints = r.nReturnPrints;
    nTicketPrints = r.nTicketPrints;
    nCancels = r.nCancels;
    nNewCards = r.nNewCards;
    nCardInputs = r.nCardInputs;
    nReissues = r.nReissues;
    nKeepCards = r.nKeepCards;
}

void TdmDatabase::LoadCorporation()
{
    for (QString* s : {&sComName, &CompanyShortName, &ShopNo, &sPrincipal, &sPostCode, &sAddress, &sTel, &sFax, &sEmail})
        s->clear();
    adoCnn.select(QStringLiteral("Select sComName,sShortName,sShopNo,sPrincipal,sPostCode,sAddress,sTel,sFax,sEmail "
                                 "from tBas_Corporation"),
                  {}, [&, first = true](const QSqlQuery& q) mutable {
                      if (!first)
                          return;
                      first = false;
                      QString* fields[] = {&sComName, &CompanyShortName, &ShopNo, &sPrincipal, &sPostCode,
                                           &sAddress, &sTel, &sFax, &sEmail};
                      for (int i = 0; i < 9; ++i)
                          *fields[i] = db::Connection::readText(q.value(i));
                  });
}

void TdmDatabase::LoadGeneralSettings()
{
    nDisType = nRatioType = nFreeDays = 0;
    cPricePerDay = 0;
    nDayLimit = 0;
    fTicketRate = 100;
    nModifyInput = 0;
    cCostValue = cInputValue = 1;
    nSend = nCheck = nHang = 1;
    counter::TtSys_GeneralSet t(adoCnn);
    t.LoadRecords();
    if (t.Count() == 0)
        return;
    const counter::TtSys_GeneralSetRec& r = t.Record(0);
    nDisType = r.nDisType;
    nRatioType = r.nRatioType;
    nFreeDays = r.nFreeDays;
    cPricePerDay = r.cPricePerDay;
    nDayLimit = r.nDayLimit;
    fTicketRate = r.fTicketRate;
    nModifyInput = r.nModifyInput;
    cCostValue = r.cCostValue;
    cInputValue = r.cInputValue;
    nSend = r.nSend;
    nCheck = r.nCheck;
    nHang = r.nHang;
}

void TdmDatabase::LoadCardDevices(int& numberEntryOn, int& contactReaderOn, int& mifareReaderOn)
{
    numberEntryOn = contactReaderOn = mifareReaderOn = 0;
    CardUse->LoadRecords({" where sShopNo = :sShop and nPosNo = :nPos", {{"sShop", ShopNo}, {"nPos", PosNo}}});
    for (int i = 0; i < CardUse->Count(); ++i) {
        const counter::TtCardUseRec& r = CardUse->Record(i);
        switch (r.nType) {
        case 0:
            if (r.nSts == 1)
                numberEntryOn = 1;
            break;
        case 1:
            // The contact reader row replaces the per-POS reader settings even when switched off.
            contactReaderOn = r.nSts;
            nICCom = r.nPort;
            nICRate = r.nBaud;
            nICType = r.nMacType;
            break;
        case 2:
            mifareReaderOn = r.nSts;
            M1Port = r.nPort;
            M1Machine = r.nMacType;
            break;
        default:
            break;
        }
    }
}

void TdmDatabase::BeginTransaction() { adoCnn.beginTransaction(); }

bool TdmDatabase::CommitTransaction() { return adoCnn.commitTransaction(); }

void TdmDatabase::RollbackTransaction() { adoCnn.rollbackTransaction(); }

bool TdmDatabase::ConnectCenter() { return openCenter(ReadCardCenter() == 1); }

bool TdmDatabase::ConnectCenterDatabase() { return openCenter(true); }

bool TdmDatabase::openCenter(bool centreDatabase)
{
    TConfigRec rec;
    Config->ReadAll(rec);
    if (rec.ConnectType == 0)
        return false; // the application server is not reachable from this program yet
    adoCenter.close();
    db::ConnectionSettings s = adoCnn.settings(); // a second connection to the shop
    if (centreDatabase) {
        s = serverSettings(rec.CenterDataSource, rec.CenterUserID, rec.CenterPassword, rec.CenterDatabaseName);
        if (rec.SQLPort != 1433 && rec.SQLPort != 0)
            s.port = rec.SQLPort;
    }
    if (!adoCenter.open(s)) {
        ui::showMessage(QStringLiteral("数据库连接失败"));
        return false;
    }
    return true;
}

void TdmDatabase::CenterBeginTrans()
{
    if (CenterConnectType == 0)
        throw db::Error(QStringLiteral("应用服务器未连接"));
    adoCenter.beginTransaction();
}

void TdmDatabase::CenterCommitTrans()
{
    if (CenterConnectType == 0)
        throw db::Error(QStringLiteral("应用服务器未连接"));
    if (!adoCenter.commitTransaction())
        throw db::Error(QStringLiteral("中心数据库提交失败"));
}

void TdmDatabase::CenterRollbackTrans()
{
    if (CenterConnectType == 0)
        throw db::Error(QStringLiteral("应用服务器未连接"));
    adoCenter.rollbackTransaction();
}

namespace {
int readFlag(const QString& file, const char* section, const char* key)
{
    return TIniFile(file).ReadInteger(QString::fromLatin1(section), QString::fromLatin1(key), 0);
}
void writeFlag(const QString& file, const char* section, const char* key, int value)
{
    TIniFile(file).WriteInteger(QString::fromLatin1(section), QString::fromLatin1(key), value);
}
} // namespace

int TdmDatabase::ReadShowPrint() const { return readFlag(folder_ + "config.ini", "Pos", "ShowPrint"); }
void TdmDatabase::WriteShowPrint(int v) const { writeFlag(folder_ + "config.ini", "Pos", "ShowPrint", v); }
int TdmDatabase::ReadCardCenter() const { return readFlag(folder_ + "config.ini", "Pos", "CardCenter"); }
void TdmDatabase::WriteCardCenter(int v) const { writeFlag(folder_ + "config.ini", "Pos", "CardCenter", v); }
int TdmDatabase::ReadAutoUpdate() const { return readFlag(folder_ + "config.ini", "Pos", "AutoUpdate"); }
void TdmDatabase::WriteAutoUpdate(int v) const { writeFlag(folder_ + "config.ini", "Pos", "AutoUpdate", v); }
int TdmDatabase::ReadSeqNoM1() const { return readFlag(folder_ + "poscfg.ini", "Pos", "SeqNoM1"); }
void TdmDatabase::WriteSeqNoM1(int v) const { writeFlag(folder_ + "poscfg.ini", "Pos", "SeqNoM1", v); }

namespace {
// A shop database made by an earlier version gets the indexes and search
// indexes its lookups use. A failure is shown and the connection kept: the
// work that does not search still can be done.
void ensureIndexes(db::Connection& c)
{
    try {
        schema::ensureShopIndexes(c);
    } catch (const db::Error& e) {
        ui::showMessage(e.text());
    }
}
} // namespace

bool ConnectShopDatabase(TdmDatabase& dm)
{
    if (ActiveDatabaseType != 0) {
        TConfigRec rec;
        dm.Config->ReadAll(rec);
        dm.adoCnn.close();
        if (!dm.adoCnn.open(serverSettings(rec.DataSource, rec.UserID, rec.Password, rec.DatabaseName))) {
            ui::showMessage(QStringLiteral("数据库连接失败"));
            return false;
        }
        ensureIndexes(dm.adoCnn);
        return true;
    }
    db::ConnectionSettings s;
    s.engine = db::Engine::SQLite;
    s.file = dm.ProgramFolder() + QStringLiteral("data.db");
    dm.adoCnn.close();
    if (!dm.adoCnn.open(s)) {
        ui::showMessage(dm.adoCnn.lastError());
        return false;
    }
    ensureIndexes(dm.adoCnn);
    return true;
}
