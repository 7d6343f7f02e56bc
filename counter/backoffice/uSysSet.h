#pragma once
// "系统设置": the shop-wide settings rows, this POS's peripherals and tag
// ranges, and this PC's printer, label, card and window options, edited in
// one dialog and saved together.

#include "counter/core/uBase.h"
#include "counter/core/uSettingsSave.h"
#include "counter/core/uShownValues.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TConfig;

// The drawer ports to choose from: the printer ports and serial ports this
// machine has, and the stored port when it is none of them (so that opening
// and saving the settings keeps it).
QStringList DrawerPortChoices(const QString& stored);

// "条码设置": the tag number ranges of this POS, added and changed in a list.
class TfrmBarcodeSet : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmBarcodeSet(QWidget* owner = nullptr);

    std::vector<counter::TtBas_BarcodeSetRec> Ranges; // the dialog's list
    bool Accepted = false;

    QTreeWidget* lvBarcode = nullptr;
    QLineEdit* edtStart = nullptr;
    QLineEdit* edtEnd = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

    void FillList();
    void btnAddClick();
    void btnModifyClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool readBoxes(int& start, int& end);
};

class TfrmSysSet : public TfrmBase {
    Q_OBJECT
public:
    TfrmSysSet(QWidget* owner, int functionId, const QString& titleText);
    ~TfrmSysSet() override;

    void LoadGeneralSet();
    void LoadPrintSet();
    void LoadDocSet();
    void LoadIoSet();
    QStringList ListWindowsPrinters() const;

    // "确定": true when everything was saved (the form then closes).
    bool btnSaveClick();
    void SpeedButton1Click(); // "添加明细"
    void SpeedButton2Click(); // display "测试"
    void sbInitClick();       // "初始化收银时间"
    void sbA4Click();         // "设计"
    void cbComTypeChange();

    std::vector<counter::TtBas_BarcodeSetRec> Ranges; // what the save writes

    QTabWidget* pages = nullptr;
    // 常规
    QLineEdit *edtFreeDays = nullptr, *edtPricePerDay = nullptr, *edtDayLimit = nullptr, *edtTicketRate = nullptr,
              *edtCostValue = nullptr, *edtInputValue = nullptr;
    QCheckBox *chkModifyInput = nullptr, *chkSend = nullptr, *chkHang = nullptr, *chkPswMk = nullptr,
              *chkAutoUpdate = nullptr;
    QComboBox *cbDisType = nullptr, *cbRatioType = nullptr;
    QPushButton* sbInit = nullptr;
    // 打印
    QLineEdit *edtTitle = nullptr, *edtHello = nullptr, *edtTakeDis = nullptr, *edtAd1 = nullptr, *edtAd2 = nullptr,
              *edtAd3 = nullptr, *edtLogo1 = nullptr, *edtLogo2 = nullptr, *edtLogo3 = nullptr;
    QComboBox *cbPrintor = nullptr, *cbPosPrinter = nullptr, *cbReportPrinter = nullptr, *cbDrawerPort = nullptr;
    QPushButton* sbA4 = nullptr;
    QCheckBox *chkBoxFlag = nullptr, *chkHangNo = nullptr, *chkBarcode = nullptr, *chkTakeDate = nullptr,
              *chkCstAndTel = nullptr, *chkService = nullptr, *chkShowPrint = nullptr;
    QLineEdit *edtRecPrints = nullptr, *edtTakePrints = nullptr, *edtCancels = nullptr, *edtReturnPrints = nullptr,
              *edtTicketPrints = nullptr, *edtNewCards = nullptr, *edtCardInputs = nullptr, *edtReissues = nullptr;
    // 编号
    QLineEdit *edtExPrefix = nullptr, *edtSuffixLong = nullptr, *edtSuffixStart = nullptr, *edtRefundPrefix = nullptr,
              *edtRefundSuff = nullptr, *edtRefundStart = nullptr, *edtClothesPrefix = nullptr,
              *edtClothesSuff = nullptr;
    QCheckBox *chkHandwork = nullptr, *chkSeqNoM1 = nullptr;
    QRadioButton *rbByDoc = nullptr, *rbBarcode = nullptr, *rbType0 = nullptr, *rbType1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    // 外设
    QComboBox *cbFreeFlag = nullptr, *cbDisplayCom = nullptr, *cbDisplayRate = nullptr, *cbStandard = nullptr;
    QCheckBox* chkDisplay = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QCheckBox* chkLabel = nullptr;
    QWidget* grpLabel = nullptr;
    QComboBox *cbComType = nullptr, *cbAddress = nullptr, *cbComPort = nullptr, *cbBaud = nullptr,
              *cbLabelPrinter = nullptr;
    QLineEdit* edtLabelTitle = nullptr;
    QCheckBox *chkIsTitle = nullptr, *chkIsBarcode = nullptr, *chkIsClothesName = nullptr, *chkHookNoLabel = nullptr;
    // below the pages
    QCheckBox* chkCardCenter = nullptr;
    QPushButton *btnSave = nullptr, *btnClose = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    // A setting changed and not saved is dropped by 取消, Esc or the close
    // box only after "放弃修改?" (Enter keeps it).
    bool MayDropWork() override;

private:
    void build();
    void FormShow();
    bool readSettings(TShopSettings& s);

    std::unique_ptr<TConfig> config_;
    counter::TtSys_GeneralSetRec general_;
    counter::TtSys_IOSetRec io_;
    bool shown_ = false;
    TShownValues opened_;        // the settings as the form opened on them
    bool rangesChanged_ = false; // "添加明细" took other tag ranges
};
