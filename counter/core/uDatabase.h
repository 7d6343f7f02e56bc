#pragma once
// The counter's one data module: the shop connection every table class and
// transaction uses, the centre connection, the current login, the cached
// shop-wide and per-POS settings, and the shared objects made at start-up.

#include "platform/db/Connection.h"
#include "platform/types/Currency.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TConfig;
class TCardCfg;
namespace db {
class DoubtWatch;
}
class TInstallSettings;
class TLabelPrints;
namespace counter {
class TtCardUse;
class TtSal_RecDetl;
struct TtSal_RecDetlRec;
class TtCst_Card;
} // namespace counter

// Globals of the data module's unit: one value for the whole program.
extern bool IsSuperUser;
extern int ActiveDatabaseType; // 0 the shop file, any other value the server database
extern int CenterConnectType;  // 0 through the application server, otherwise direct
extern QString DrawerPort;
extern QString PosPrinterName;
extern int PosPrinterIndex;
extern QString ReportPrinterName;
extern int ReportPrinterIndex;
extern QString PosCompany;
extern QString PosSoftName;
extern QString PosUrl;
extern QString PosTel;
extern int ReceiptCopyNo;
// The program folder with its trailing separator; the receipts find their logo there.
extern QString LogoFolder;

class TdmDatabase {
public:
    // DataModuleCreate: makes the shared objects; opens nothing.
    explicit TdmDatabase(const QString& programFolder);
    // DataModuleDestroy.
    ~TdmDatabase();
    TdmDatabase(const TdmDatabase&) = delete;
    TdmDatabase& operator=(const TdmDatabase&) = delete;

    const QString& ProgramFolder() const { return folder_; }

    db::Connection adoCnn;            // the shop connection
    db::Connection adoCenter;         // the centre, or a second connection to the shop
    db::Connection SocketConnection1; // the centre's application server

    // Shared objects, in the order they are made.
    std::unique_ptr<TLabelPrints> LabelPrinter; // opened by the first labels, closed with the data module
    std::unique_ptr<TConfig> Config;
    std::unique_ptr<counter::TtCardUse> CardUse;
    std::unique_ptr<TCardCfg> CardCfg;
    std::unique_ptr<counter::TtCst_Card> Card; // arrives with the member card rows
    std::unique_ptr<TInstallSettings> Install;

    // Login fields.
    QString OperatorID;
    QString OperatorName;
    int OperatorRoleID = -1;
    QDateTime LoginTime;
    int PosNo = 0;
    QString ShopNo;
    QString CompanyShortName;
    int VerifyCardPassword = 0;
    int PrintServiceName = 0;
    int M1Port = 0;
    int M1Machine = 0;

    // tSys_GeneralSet
    int nDisType = 0, nRatioType = 0, nFreeDays = 0;
    Currency cPricePerDay;
    int nDayLimit = 0;
    double fTicketRate = 100;
    int nModifyInput = 0;
    // Divisors of the points counts (money per point), not amounts.
    Currency cCostValue = Currency::fromInt(1), cInputValue = Currency::fromInt(1);
    int nSend = 1, nCheck = 1, nHang = 1;
    // tSys_PrintSet
    int nPrintor = 0, nBarcode = 0, nHangNo = 0, nTakeDate = 0, nCstAndTel = 0;
    QString sTitle, sHello, sTakeDis, sAd1, sAd2, sAd3, sLogo1, sLogo2, sLogo3, sLogo4, sLogo5;
    int nBoxFlag = 0, nRecPrints = 0, nTakePrints = 0, nReturnPrints = 0, nTicketPrints = 0, nCancels = 0,
        nNewCards = 0, nCardInputs = 0, nReissues = 0, nKeepCards = 0;
    // tSys_IOSet of this POS
    int nICMk = 0, nICCom = 0, nICRate = 0, nICType = 0, nDisplayMk = 0, nDisplayCom = 0, nDisplayRate = 0,
        nStandard = 0, nFreeFlag = 0;
    // tBas_Corporation
    QString sComName, sPrincipal, sPostCode, sAddress, sTel, sFax, sEmail;
    // tSys_DocSet
    QString sExPrefix;
    int nSuffixLong = 0, nSuffixStart = 0, nHandwork = 0;
    QString sRefundPrefix;
    int nRefundSuff = 0, nRefundStart = 0, nClotherType = 0, nType1 = 0;
    QString sClothesPrefix;
    int nClothesSuff = 0, nClotherStart = 0;

    // Loaders. A failing query reaches the caller as db::Error; the fields the
    // loader had cleared keep their defaults.
    void LoadAllSettings(); // LoadShopSettings, then LoadPrinterSettings
    // Everything but the installed printers: what the login window needs.
    void LoadShopSettings();
    // The receipt and report printers chosen in the settings, found among the
    // installed ones (read off the window's thread).
    void LoadPrinterSettings();
    void LoadIniSettings();
    void LoadIoSettings();
    void LoadDocSettings();
    void LoadPrintSettings();
    void LoadCorporation();
    void LoadGeneralSettings();
    // Loads this shop's and POS's card devices and applies them.
    void LoadCardDevices(int& numberEntryOn, int& contactReaderOn, int& mifareReaderOn);

    // Transactions of the shop connection, in the one nesting that
    // db::Transaction on adoCnn shares: a begin inside an open transaction
    // joins it, and a helper's guard joins a transaction begun here. A failure
    // anywhere makes the outermost commit roll back and return false; a
    // rollback ends one level and dooms the whole transaction. A transaction
    // begun here and left open by a failed action is rolled back by the next
    // begin, never committed. New code uses db::Transaction.
    void BeginTransaction();
    [[nodiscard]] bool CommitTransaction();
    void RollbackTransaction();

    // Connects adoCenter for card re-issue: the centre database when
    // config.ini [Pos] CardCenter is 1, else a second connection to the shop;
    // in the application-server mode ([CENTER] ConnectType 0) the server.
    bool ConnectCenter();
    // Connects the centre of the saved mode, as the exchange form needs it.
    bool ConnectCenterDatabase();
    // Opens SocketConnection1 to the application server at host and port as
    // the installation's shop role and, when asked, hands it the shop number
    // (ReqDataTrans). False on any failure, without a message; a link refused
    // for want of a verifiable certificate leaves its reason in CentreRefusal.
    bool ConnectAppServer(const QString& host, int port, bool announceShop);
    QString CentreRefusal;
    // The centre's connection of the mode in CenterConnectType.
    db::Connection& CenterConnection();
    // The centre's transaction; failures reach the caller as db::Error.
    void CenterBeginTrans();
    void CenterCommitTrans();
    void CenterRollbackTrans();

    // Flags kept in the ini files, read and written on demand.
    int ReadShowPrint() const;
    void WriteShowPrint(int value) const;
    int ReadCardCenter() const;
    void WriteCardCenter(int value) const;
    int ReadAutoUpdate() const;
    void WriteAutoUpdate(int value) const;
    int ReadSeqNoM1() const;
    void WriteSeqNoM1(int value) const;

    // Helpers (uDatabaseHelpers.cpp)
    // Every query here runs on adoCnn with its values bound; a failing query
    // reaches the caller as db::Error. (The elaborated "class" names below
    // declare types this header does not include.)

    // Writes every row of the grid (the visible columns, under their titles)
    // to a spreadsheet file the operator picks, ".xlsx" added when the name
    // lacks it, then says how it went as every export does; nothing happens
    // when the dialog is cancelled.
    void SaveGridAsXls(const QString& defaultFileName, class QTableView& grid);

    // True when the operator's stored password hash matches, or when the id is
    // the installation's maintenance account and the password is the
    // super-user password. Exact, case included.
    bool CheckOperatorPassword(const QString& operatorId, const QString& password);
    // Asks for the logged-in operator's password (TfrmCheckPsw) and kicks the
    // cash drawer when it is right; "密码错误" when not; nothing on cancel.
    void OpenCashDrawer();
    // True when the card's stored password hash matches.
    bool CheckCardPassword(const QString& cardNo, const QString& password);

    // Single-value lookups; each gives its default when there is no row.
    QString GetOperatorName(const QString& employeeId);               // empty
    QString GetWasherName(const QString& employeeId);                 // empty
    QString GetCardTypeName(int typeNo);                              // empty
    int GetCardDateType(int typeNo);                                  // 0
    class Currency GetExchangeBalance(const QString& docNo);          // 0
    int GetGarmentHookNo(const QString& docNo, const QString& seqNo); // -1
    bool IsGarmentUntaken(const QString& seqNo);                      // false
    // Read fresh on every call.
    int ReadDisType(); // 0
    // True when tSys_GeneralSet.nHang is 1; on without a settings row, as the
    // cached nHang.
    bool IsHangStepOn();
    // Inside a transaction: IsHangStepOn's read goes to the server with the
    // transaction's next statement, and the next IsHangStepOn of the
    // transaction takes that answer (still read inside it, never cached).
    void ReadHangStepAhead();

    // Today plus n days (unit 1), weeks (2), months (3) or years (4), at
    // midnight; a day past the end of the target month falls back to its last
    // day. Not set (invalid) for n <= 0 or another unit.
    static QDateTime ValidityEndDate(int n, int unit);
    // Half-open ranges: 1 January of the year and of the next year; the first
    // day of the month and of the next month.
    static void YearRange(int year, QDateTime& first, QDateTime& next);
    static void MonthRange(int year, int month, QDateTime& first, QDateTime& next);

    // The reversible scrambling of the SMS password: hexadecimal text, two
    // digits of start value and two per GBK byte of text. The key must not be
    // empty (std::invalid_argument). UnscrambleText throws
    // std::invalid_argument for text that is not such a scrambled text (the
    // start pair alone included).
    static QString ScrambleText(const QString& text, const QString& key);
    static QString UnscrambleText(const QString& scrambled, const QString& key);

    // False (with "电脑时间被修改,请与管理员联系") when this POS's last business
    // day is after today or 180 or more days before it; otherwise true, and a
    // last business day before today is moved to today.
    bool CheckClock();

    // Garment labels (uDatabaseLabels.cpp), when poscfg.ini [Label]
    // IsPrintLabel is 1. The labels of an order: one per line of details,
    // with its garment's hook number, a pause of 500 ms between labels. The
    // port is opened by the first call and stays open; it is closed again
    // when a label fails, so the next call opens it anew. Returns the message
    // for the clerk ("端口打开失败", or the first failed label's), else empty;
    // the order is never touched.
    QString PrintGarmentLabels(class counter::TtSal_RecDetl& details, int garmentCount, const QDateTime& pickupDate);
    QString PrintGarmentLabels(const std::vector<counter::TtSal_RecDetlRec>& details, int garmentCount,
                               const QDateTime& pickupDate);
    // One label; the same message rule.
    QString PrintGarmentLabel(const QString& serviceName, int garmentCount, int hookNo, const QString& garmentName,
                              const QString& tagNo, const QDateTime& pickupDate);
    // The pause between two labels. It keeps the window painted and takes
    // no input meanwhile; tests replace it.
    static std::function<void(int ms)> LabelPause;

    // A notice by SMS to a card holder (mode 0 top-up, 1 spending); the
    // caller builds the whole text. Goes to the notifier installed by the SMS
    // code; without one nothing is sent.
    using TSmsNotifier = std::function<void(const QString& text, const QString& mobile, int mode)>;
    static void SetSmsNotifier(TSmsNotifier notifier);
    void NotifyBySms(const QString& text, const QString& mobile, int mode);

    // The one-key-per-card mode is not offered.
    bool IsOneKeyPerCard() const;
    // The fixed second half of the Mifare sector key (an installation setting).
    QString GetM1KeySuffix() const;

private:
    bool openCenter(bool centreDatabase);

    QString folder_;
    std::unique_ptr<db::DoubtWatch> doubtWatch_; // settles a commit of adoCnn in doubt
};

// The single data module, made by the program entry.
extern TdmDatabase* dmDatabase;

// Opens the shop database chosen by ActiveDatabaseType on dm.adoCnn. False with
// a message on failure: "数据库连接失败" for the server, the provider's text for
// the shop file (a missing, read-only data.db or a read-only folder is a
// failure too), and the settings problem below, which opens nothing.
bool ConnectShopDatabase(TdmDatabase& dm);
// Empty, or what is wrong with the program folder's settings: an ini file that
// cannot be read (named), or install.ini's problems.
QString SettingsProblem(const TdmDatabase& dm);
