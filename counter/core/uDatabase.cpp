/*
 * Opens the shop and centre connections and copies the settings of the ini files and tables into
 * the data module's fields. ConnectShopDatabase checks the settings files and opens adoCnn, which
 * the table loaders then read. Their order matters: the ini settings give PosNo, by which the
 * device settings are filtered, and LoadCardDevices also needs ShopNo from the corporation row.
 * Centre connections go through openCenter or ConnectAppServer, and the centre transactions then
 * run on the connection that CenterConnectType selects.
 */
#include "counter/core/uDatabase.h"

#include "counter/core/uCentreConnection.h"
#include "counter/core/uIniKeys.h"

#include "counter/core/uInstallSettings.h"
#include "counter/core/uShopCheck.h"
#include "counter/core/uSysCardCfg.h"
#include "counter/core/uSysConfig.h"
#include "counter/devices/uCustScreenPort.h"
#include "counter/devices/uSysLabelPrint.h"
#include "counter/tables/uSystCardUse.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystSys_DocSet.h"
#include "counter/tables/uSystSys_GeneralSet.h"
#include "counter/tables/uSystSys_IOSet.h"
#include "counter/tables/uSystSys_PrintSet.h"
#include "platform/db/DoubtWatch.h"
#include "platform/ini/IniFile.h"
#include "platform/printers/Printers.h"
#include "platform/ui/Dialogs.h"
#include "schema/ShopSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <type_traits>
#include <utility>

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

// Neither the constructor nor the destructor touches this pointer; whoever makes the module sets
// and clears it.
TdmDatabase* dmDatabase = nullptr;

namespace {

QString withSeparator(const QString& folder)
{
    // A relative folder is fixed against the current directory here, so a later change of that
    // directory does not move it. The result has no trailing separator unless it is a root:
    // "C:/shop" gains one, "C:/" keeps its own.
    QString f = QDir(folder).absolutePath();
    if (!f.endsWith(u'/'))
        f += u'/';
    return f;
}

db::ConnectionSettings serverSettings(const QString& dataSource, const QString& user, const QString& password,
                                      const QString& database)
{
    return centre::ServerDatabaseSettings(dataSource, user, password, database);
}

// The record type of a table class.
template <class Table>
using RecordOf = std::remove_reference_t<decltype(std::declval<Table&>().Record(0))>;

// Loads a settings table that keeps one row (for this POS, by where): apply
// takes noRow first, so that its values stand when there is no row or the
// read fails, then the row when there is one.
template <class Table, class Apply>
void loadSettingsRow(db::Connection& c, const Apply& apply, const db::Where& where = {},
                     const RecordOf<Table>& noRow = {})
{
    // When a row exists apply runs twice, so it may only assign fields and must not add to them.
    apply(noRow);
    Table t(c);
    t.LoadRecords(where);
    if (t.Count() > 0)
        apply(t.Record(0));
}

} // namespace

// CardUse and Card are given adoCnn while it is still closed, so making the module needs no
// database.
TdmDatabase::TdmDatabase(const QString& programFolder) : folder_(withSeparator(programFolder))
{
    LabelPrinter = std::make_unique<TLabelPrints>();
    Config = std::make_unique<TConfig>(folder_);
    CardUse = std::make_unique<counter::TtCardUse>(adoCnn);
    CardCfg = std::make_unique<TCardCfg>(folder_);
    // Every card object takes its chip type from this POS's settings as loaded last.
    counter::TtCst_Card::SetChipTypeSource([this] { return nICType; });
    // ... and its keys, shop and POS, whichever form makes it.
    counter::TtCst_Card::SetInstallationSource([this] {
        // Card is made before Install, hence the null test: a request in between gets the keys at
        // their defaults.
        counter::TCardInstallation i;
        if (Install) {
            i.cardCode = Install->CardKeyPrefix();
            i.m1KeySuffix = Install->M1KeySuffix();
        }
        i.shopNo = ShopNo;
        i.posNo = PosNo;
        return i;
    });
    Card = std::make_unique<counter::TtCst_Card>(adoCnn);
    Install = std::make_unique<TInstallSettings>();
    Install->Load(folder_);
    // The customer display opens its port with this POS's settings, as loaded last.
    custscreen::SetPortSettingSource([this] { return custscreen::PortSetting{nDisplayCom, nDisplayRate}; });
    // A save whose commit got no answer is told in a box of its own once the
    // server tells what became of it, asked as soon as it answers.
    adoCnn.setOutcomeNotice([](const QString& text) { ui::showMessage(text); });
    doubtWatch_ = std::make_unique<db::DoubtWatch>(adoCnn);
}

TdmDatabase::~TdmDatabase()
{
    // The watch works on adoCnn, so it ends first, while the connection and the shared objects are
    // still whole.
    doubtWatch_.reset();
    // The three sources hold a pointer to this module. Emptying them keeps a card object or the
    // display from calling into it after it is gone.
    custscreen::SetPortSettingSource({});
    counter::TtCst_Card::SetChipTypeSource({});
    counter::TtCst_Card::SetInstallationSource({});
    // CardUse and Card were built on adoCnn, and both go here, before the connection member is
    // destroyed.
    LabelPrinter.reset();
    Config.reset();
    CardUse.reset();
    CardCfg.reset();
    Card.reset();
}

void TdmDatabase::LoadAllSettings()
{
    LoadShopSettings();
    LoadPrinterSettings();
}

void TdmDatabase::LoadShopSettings()
{
    // These two divide money into points. They are reset before the first query because
    // LoadGeneralSettings is never reached when an earlier loader throws, and an old divisor would
    // then stay in force.
    cCostValue = Currency::fromInt(1);
    cInputValue = Currency::fromInt(1);
    // Comes before LoadIoSettings, which looks up its row by the PosNo set here.
    LoadIniSettings();
    LoadIoSettings();
    LoadDocSettings();
    LoadPrintSettings();
    LoadCorporation();
    LoadGeneralSettings();
    // Read after the tables, so a db::Error above leaves this value and DrawerPort as they were.
    PrintServiceName = Config->ReadService();
    DrawerPort = Config->ReadDrawerPort();
}

void TdmDatabase::LoadPrinterSettings()
{
    // Read once, off the window's thread: without an answer the printers
    // count as not installed and jobs go to the default printer.
    const QStringList installed = printers::installedPrinterNames();
    PosPrinterName = Config->ReadPosPrinter();
    PosPrinterIndex = printers::indexOfPrinter(PosPrinterName, installed);
    ReportPrinterName = Config->ReadReportPrinter();
    ReportPrinterIndex = printers::indexOfPrinter(ReportPrinterName, installed);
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
    // A first value only: LoadCardDevices replaces it when this POS has a device row of type 2.
    M1Machine = Config->ReadCardMach();
}

void TdmDatabase::LoadIoSettings()
{
    // LoadCardDevices may overwrite nICCom, nICRate and nICType afterwards. Loading these settings
    // again brings back the values of this table, so LoadCardDevices has to follow once more.
    const auto take = [this](const counter::TtSys_IOSetRec& r) {
        nICMk = r.nICMk;
        nICCom = r.nICCom;
        nICRate = r.nICRate;
        nICType = r.nICType;
        nFreeFlag = r.nFreeFlag;
        nDisplayMk = r.nDisplayMk;
        nDisplayCom = r.nDisplayCom;
        nDisplayRate = r.nDisplayRate;
        nStandard = r.nStandard;
    };
    loadSettingsRow<counter::TtSys_IOSet>(adoCnn, take, {" where nPosNo=:nPosNo", {{"nPosNo", PosNo}}});
}

void TdmDatabase::LoadDocSettings()
{
    // Without a filter the first row serves the whole shop, whatever the POS.
    loadSettingsRow<counter::TtSys_DocSet>(adoCnn, [this](const counter::TtSys_DocSetRec& r) {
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
    });
}

void TdmDatabase::LoadPrintSettings()
{
    loadSettingsRow<counter::TtSys_PrintSet>(adoCnn, [this](const counter::TtSys_PrintSetRec& r) {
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
    });
}

void TdmDatabase::LoadCorporation()
{
    // Cleared before the query, so an empty table or a failed read leaves no details of a former
    // load. ShopNo is among them, and LoadCardDevices would then search for an empty shop number.
    for (QString* s :
         {&sComName, &CompanyShortName, &ShopNo, &sPrincipal, &sPostCode, &sAddress, &sTel, &sFax, &sEmail})
        s->clear();
    adoCnn.select(QStringLiteral("Select sComName,sShortName,sShopNo,sPrincipal,sPostCode,sAddress,sTel,sFax,sEmail "
                                 "from tBas_Corporation"),
                  {}, [&, first = true](const QSqlQuery& q) mutable {
                      // The callback runs once per row; without this test the last row would win
                      // instead of the first.
                      if (!first)
                          return;
                      first = false;
                      QString* fields[] = {&sComName,  &CompanyShortName, &ShopNo, &sPrincipal,
                                           &sPostCode, &sAddress,         &sTel,   &sFax,
                                           &sEmail};
                      // The columns are matched by position: column 2, sShopNo, goes to the third
                      // pointer, ShopNo. A new column has to be added at the same place in the
                      // select and in the pointer list, to the clearing list above, and to the
                      // count of 9.
                      for (int i = 0; i < 9; ++i)
                          *fields[i] = db::Connection::readText(q.value(i));
                  });
}

void TdmDatabase::LoadGeneralSettings()
{
    const auto take = [this](const counter::TtSys_GeneralSetRec& r) {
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
    };
    // Without a row the steps of sending, checking and hanging are switched
    // on, a voucher sells at its face value and a point is worth 1.
    counter::TtSys_GeneralSetRec noRow;
    noRow.fTicketRate = 100;
    noRow.cCostValue = noRow.cInputValue = Currency::fromInt(1);
    noRow.nSend = noRow.nCheck = noRow.nHang = 1;
    // The values of noRow are applied before the read, so they also stand when the query throws.
    loadSettingsRow<counter::TtSys_GeneralSet>(adoCnn, take, {}, noRow);
}

void TdmDatabase::LoadCardDevices(int& numberEntryOn, int& contactReaderOn, int& mifareReaderOn)
{
    // A POS without device rows reports all three as off and keeps the port and machine settings
    // loaded earlier.
    numberEntryOn = contactReaderOn = mifareReaderOn = 0;
    CardUse->LoadRecords({" where sShopNo = :sShop and nPosNo = :nPos", {{"sShop", ShopNo}, {"nPos", PosNo}}});
    for (int i = 0; i < CardUse->Count(); ++i) {
        const counter::TtCardUseRec& r = CardUse->Record(i);
        switch (r.nType) {
        case 0:
            // One row that is switched on is enough here, whereas for types 1 and 2 the last row
            // decides. Two rows with nSts 1 and then 0 leave numberEntryOn at 1 for type 0, but
            // contactReaderOn at 0 for type 1.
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
        default: break;
        }
    }
}

void TdmDatabase::BeginTransaction() { adoCnn.beginTransaction(); }

bool TdmDatabase::CommitTransaction() { return adoCnn.commitTransaction(); }

void TdmDatabase::RollbackTransaction() { adoCnn.rollbackTransaction(); }

bool TdmDatabase::ConnectCenter() { return openCenter(ReadCardCenter() == 1); }

bool TdmDatabase::ConnectCenterDatabase() { return openCenter(true); }

// The mode is read from the settings file on each call and CenterConnectType is not set here.
// CenterConnection goes by that global, so the two have to agree before a centre transaction is
// begun.
bool TdmDatabase::openCenter(bool centreDatabase)
{
    TConfigRec rec;
    Config->ReadAll(rec);
    // In this mode centreDatabase makes no difference. A failure comes back without a message,
    // while the direct path below shows one itself.
    if (rec.ConnectType == 0)
        return ConnectAppServer(rec.Host, rec.Port, true);
    // Closed before anything is tried, so that a refusal or a failed open does not leave the
    // former connection in use.
    adoCenter.close();
    db::ConnectionSettings s = adoCnn.settings(); // a second connection to the shop
    if (centreDatabase)
        s = centre::DirectSettings(rec.CenterDataSource, rec.CenterUserID, rec.CenterPassword, rec.CenterDatabaseName,
                                   rec.SQLPort, *Install);
    // Asked for the centre only; the second shop connection repeats settings that adoCnn already
    // has.
    const QString refusal = centreDatabase ? centre::TlsRefusal(s) : QString();
    // The refusal is tested first, so a refused link is never opened, not even for a moment.
    if (!refusal.isEmpty() || !adoCenter.open(s)) {
        ui::showMessage(refusal.isEmpty() ? QStringLiteral("数据库连接失败") : refusal);
        return false;
    }
    return true;
}

bool TdmDatabase::ConnectAppServer(const QString& host, int port, bool announceShop)
{
    SocketConnection1.close();
    const db::ConnectionSettings s = centre::ServerSettings(host, port, *Install);
    // Set anew on each call, and empty when the failure has another cause, so a caller can tell a
    // refused link from a server that does not answer.
    CentreRefusal = centre::TlsRefusal(s);
    if (!CentreRefusal.isEmpty() || !SocketConnection1.open(s))
        return false;
    try {
        if (announceShop)
            centre::ReqDataTrans(SocketConnection1, ShopNo);
    } catch (const db::Error&) {
        // A session whose shop number was refused is closed, so that later centre work cannot run
        // on it.
        SocketConnection1.close();
        return false;
    }
    return true;
}

// Any value other than 0 selects adoCenter. The connection is returned as it is, open or not.
db::Connection& TdmDatabase::CenterConnection() { return CenterConnectType == 0 ? SocketConnection1 : adoCenter; }

void TdmDatabase::CenterBeginTrans() { CenterConnection().beginTransaction(); }

void TdmDatabase::CenterCommitTrans()
{
    // Commit reports failure by its return value. It is turned into an exception here, so a caller
    // of this void method cannot take a rolled back transaction for a saved one.
    if (!CenterConnection().commitTransaction())
        throw db::Error(QStringLiteral("中心数据库提交失败"));
}

void TdmDatabase::CenterRollbackTrans() { CenterConnection().rollbackTransaction(); }

int TdmDatabase::ReadShowPrint() const { return inikeys::readInt(folder_, inikeys::ShowPrint); }
void TdmDatabase::WriteShowPrint(int v) const { inikeys::writeInt(folder_, inikeys::ShowPrint, v); }
int TdmDatabase::ReadCardCenter() const { return inikeys::readInt(folder_, inikeys::CardCenter); }
void TdmDatabase::WriteCardCenter(int v) const { inikeys::writeInt(folder_, inikeys::CardCenter, v); }
int TdmDatabase::ReadAutoUpdate() const { return inikeys::readInt(folder_, inikeys::AutoUpdate); }
void TdmDatabase::WriteAutoUpdate(int v) const { inikeys::writeInt(folder_, inikeys::AutoUpdate, v); }
int TdmDatabase::ReadSeqNoM1() const { return inikeys::readInt(folder_, inikeys::SeqNoM1); }
void TdmDatabase::WriteSeqNoM1(int v) const { inikeys::writeInt(folder_, inikeys::SeqNoM1, v); }

namespace {
// What the clerk can do about a database that cannot be used.
const QString kConfigHint = QStringLiteral("\n请点击“配置”检查数据库设置，或与管理员联系。");

// What the clerk can do about a connection that failed, after the system's own text.
QString connectHint(const QString& systemText) { return QStringLiteral("\n") + systemText + kConfigHint; }
} // namespace

QString SettingsProblem(const TdmDatabase& dm)
{
    // A settings file that cannot be read would silently give every key its
    // default, and a default DatabaseType opens the wrong database.
    for (const char* name : {"poscfg.ini", "config.ini", "cardset.ini"}) {
        // A fresh document for each file; the first one that cannot be read ends the check, so
        // only one problem is told at a time.
        TIniDocument ini;
        if (!ini.Load(dm.ProgramFolder() + QString::fromLatin1(name)))
            return ini.LastError();
    }
    // Install was loaded once, in the constructor, and its stored error is read here. A corrected
    // install.ini therefore counts only after a restart, while the three files above are read
    // again on each call.
    if (!dm.Install->LastError().isEmpty())
        return QStringLiteral("安装设置有误(%1): %2")
            .arg(dm.ProgramFolder() + QString::fromLatin1(TInstallSettings::kFileName), dm.Install->LastError());
    return {};
}

namespace {
// A shop database made by an earlier version gets the tables, indexes and
// search indexes this one uses. A failure is shown and the connection kept:
// the work that does not search still can be done.
void ensureIndexes(db::Connection& c)
{
    try {
        schema::upgradeShopDatabase(c);
    } catch (const db::Error& e) {
        // The error goes no further, so ConnectShopDatabase still reports success after a failed
        // upgrade.
        ui::showMessage(e.text());
    }
}
} // namespace

namespace {
// Empty, or why the database on c cannot be the shop's: read before anything
// is added to it.
QString notAShop(db::Connection& c)
{
    try {
        return shopcheck::NotAShop(c);
    } catch (const db::Error& e) {
        // A check that fails counts as a reason too: a database that cannot be examined is
        // refused.
        return e.text();
    }
}
} // namespace

// ActiveDatabaseType has to be set by the caller beforehand. Each refusal leaves adoCnn closed, so
// no work goes on against a database opened earlier.
bool ConnectShopDatabase(TdmDatabase& dm)
{
    if (const QString problem = SettingsProblem(dm); !problem.isEmpty()) {
        dm.adoCnn.close();
        ui::showMessage(problem + QStringLiteral("\n请改正后重新启动程序。"));
        return false;
    }
    // Tested before the comparison with 0, so that a missing choice is taken neither for the shop
    // file nor for the server.
    if (ActiveDatabaseType == TConfig::kDatabaseTypeUnset) {
        dm.adoCnn.close();
        ui::showMessage(QStringLiteral("没有选择数据库") +
                        connectHint(dm.ProgramFolder() + QStringLiteral("poscfg.ini 中没有 [MSSERVER] DatabaseType")));
        return false;
    }
    if (ActiveDatabaseType != 0) {
        // Read from the file at each attempt, so settings saved since the last try are used
        // without a restart.
        TConfigRec rec;
        dm.Config->ReadAll(rec);
        dm.adoCnn.close();
        if (!dm.adoCnn.open(serverSettings(rec.DataSource, rec.UserID, rec.Password, rec.DatabaseName))) {
            ui::showMessage(QStringLiteral("数据库连接失败") + connectHint(dm.adoCnn.lastError()));
            return false;
        }
        // Comes before ensureIndexes, which adds tables and indexes. With a wrong DatabaseName the
        // connection itself may succeed, and another program's database would be altered.
        if (const QString why = notAShop(dm.adoCnn); !why.isEmpty()) {
            dm.adoCnn.close();
            ui::showMessage(QStringLiteral("数据库 ") + rec.DatabaseName + QStringLiteral(" 不能使用") +
                            connectHint(why));
            return false;
        }
        ensureIndexes(dm.adoCnn);
        return true;
    }
    db::ConnectionSettings s;
    s.engine = db::Engine::SQLite;
    s.file = dm.ProgramFolder() + QStringLiteral("data.db");
    dm.adoCnn.close();
    // Asked before the open because SQLite by default creates a file that is missing: a lost
    // data.db would come up as a new, empty database instead of an error.
    if (const QString refusal = shopcheck::ShopFileRefusal(s); !refusal.isEmpty()) {
        ui::showMessage(refusal + kConfigHint);
        return false;
    }
    if (!dm.adoCnn.open(s)) {
        ui::showMessage(QStringLiteral("无法打开数据库文件 ") + s.file + connectHint(dm.adoCnn.lastError()));
        return false;
    }
    ensureIndexes(dm.adoCnn);
    return true;
}
