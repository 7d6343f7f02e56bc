#pragma once
// The receiving window "收衣": the clerk picks garment kinds from the icon
// pages, each pick adding one garment under a provisional tag number, sets
// service, express level, price, quantity, extras and attributes, and hands
// the order to payment with "结账". Nothing is written to the database here:
// the order lives in memory (TRecOrder) until payment saves it.

#include "counter/core/uBase.h"
#include "platform/types/Currency.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QButtonGroup;
class QRadioButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QModelIndex;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QVBoxLayout;
class TRecOrder;
class TdmDatabase;
namespace counter {
struct TtSal_RecMastRec;
class TtBas_Clothes;
class TtBas_ClothesPrice;
class TtBas_ClothesType;
class TtBas_Dataset;
class TtBas_Service;
class TtBas_ServicePlus;
class TtBas_BarcodeSet;
class TtSal_RecMast;
class TtSys_DocSet;
} // namespace counter

// The hand-over to the payment window: it gets a copy of the header and the
// order itself (lines, garments, extras and pending photos, which it fills
// and saves in place, new-order mode), is shown modally through the dialog
// seam, and returns its saved-order flag (above 0 once the order was saved).
// Without an opener "结账" opens nothing and the order stays.
using TRecPaymentOpener = std::function<int(QWidget* owner, const counter::TtSal_RecMastRec& header, TRecOrder& order)>;
void SetRecPaymentOpener(TRecPaymentOpener opener);

class TfrmRecClothes : public TfrmBase {
    Q_OBJECT
public:
    // Made by the rights opener (function 2001) on the data module dmDatabase.
    TfrmRecClothes(QWidget* owner, int functionId, const QString& caption);
    ~TfrmRecClothes() override;

    // Garment kinds per icon page, types per page of type buttons.
    static constexpr int KindsPerPage = 30;
    static constexpr int TypesPerPage = 4;

    // The grid's columns.
    enum GridColumn {
        colSeqNo,
        colClothesName,
        colUnitName,
        colPrice,
        colRate,
        colQty,
        colAmt,
        colPriceFlag,
        colCount
    };

    TRecOrder& Order() { return *order_; }
    const counter::TtSal_RecMastRec& Header() const { return *header_; }
    const QString& ProvisionalDocNo() const { return docNo_; }
    // Kinds listed by the current type filter (all kinds for "全部").
    counter::TtBas_Clothes& FilteredKinds() { return *kinds_; }

    // Type buttons and garment pages.
    QPushButton* btnAll = nullptr; // "全部"
    std::array<QPushButton*, TypesPerPage> btnTypes{};
    QPushButton* btnTypePrev = nullptr;
    QPushButton* btnTypeNext = nullptr;
    QListWidget* lvClothes = nullptr; // the icon view
    QPushButton* btnPagePrev = nullptr;
    QPushButton* btnPageNext = nullptr;
    QLabel* lbPage = nullptr;

    // The line grid (the in-memory table dxmRecDetl).
    QTableView* grdRecDetl = nullptr;
    QStandardItemModel* dxmRecDetl = nullptr;

    QGroupBox* rbService = nullptr; // one button per price row of the kind in hand
    QButtonGroup* rbServiceGroup = nullptr;
    QListWidget* lbSpeed = nullptr; // the express levels

    QLineEdit* edtColor = nullptr;
    QLineEdit* edtBrand = nullptr;
    QLineEdit* edtFlaw = nullptr;
    QLineEdit* edtEffect = nullptr;
    QLineEdit* edtAdjunct = nullptr; // read-only
    QLineEdit* edtRequest = nullptr;
    QLineEdit* edtMemo = nullptr; // the remark, at most 30 characters
    QPushButton* btnColor = nullptr;
    QPushButton* btnBrand = nullptr;
    QPushButton* btnFlaw = nullptr;
    QPushButton* btnEffect = nullptr;
    QPushButton* btnAdjunct = nullptr;
    QPushButton* btnRequest = nullptr;

    QPushButton* btnPlus = nullptr;   // "附加服务"
    QPushButton* btnDelete = nullptr; // "删除"
    QPushButton* btnClear = nullptr;  // "清空"
    QPushButton* btnPay = nullptr;    // "结账"
    QPushButton* btnClose = nullptr;  // "关闭"
    QPushButton* btnOpenMoney = nullptr;
    QAction* acOpenMoney = nullptr; // F1
    QLabel* lbSum = nullptr;

    // Window start: icons, type buttons and all kinds (page 1). Runs on the
    // first show.
    void FormShow();
    // Kinds of one type (empty: all), page 1.
    void ShowKinds(const QString& typeNo);
    // One page (from 1) of the kinds listed.
    void ShowGarmentPage(int page);
    void ShowTypePage(int page);
    int GarmentPage() const { return page_; }
    int GarmentPageCount() const;

    // A click on a kind of the icon view: one new garment. False when none
    // was added.
    bool AddGarment(const QString& clothesNo);
    // The provisional tag number for position n of the order.
    QString MakeTagNumber(int n);
    // The express list for a service; returns its entries.
    QStringList FillSpeedLevels(const QString& serviceNo);
    // A typed quantity of a line in a counted unit: further garments.
    void SplitByQuantity(int row, double quantity);
    // After a saved payment: an empty order and header.
    void ResetOrder();
    void UpdateTotals();
    int CurrentRow() const;
    void SetCurrentRow(int row);

public slots:
    void btnAllClick();
    void btnTypeClick(int index);
    void btnTypePrevClick();
    void btnTypeNextClick();
    void btnPagePrevClick();
    void btnPageNextClick();
    void lvClothesClick(QListWidgetItem* item);
    void rbServiceClick(int index);
    void lbSpeedClick(int index);
    void btnPriceClick(int row);
    void btnPlusClick();
    void btnColorClick();
    void btnBrandClick();
    void btnFlawClick();
    void btnEffectClick();
    void btnAdjunctClick();
    void btnRequestClick();
    void btnDeleteClick();
    void btnClearClick();
    void btnPayClick();
    void acOpenMoneyExecute();
    // "关闭", Esc and the close box: an order with garments is dropped only
    // when the clerk says so.
    void reject() override;
    bool MayDropWork() override { return true; } // reject() asks its own question

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildWindow();
    // The kinds take the focus: at start and for the next order.
    void focusKinds();
    // Only the type button chosen (else "全部") is a stop of the Tab order.
    void keepOneTypeStop();
    // The keys of the type buttons and the kinds' page keys; true when
    // the key was used.
    bool typeKey(QObject* button, int key);
    bool kindsKey(int key);
    // Enter on a line: a price opens the price dialog, a quantity its editor.
    void lineChosen(const QModelIndex& at);
    void loadIcons();
    void fillServiceButtons();
    void selectSpeedEntry(const QString& name);
    void showGarment(int row);
    void refreshGridRow(int row);
    void appendGridRow(int orderIndex);
    void quantityTyped(int row, const QString& text);
    void storeBox(QLineEdit* box);
    std::optional<QString> typedTagNumber();
    std::unique_ptr<counter::TtBas_ServicePlus> newExtras();
    void showPriceOnDisplay(Currency price);
    void clearDisplay();
    void writeGarmentTag(const QString& tag);
    // Runs a device action; a message the devices already showed in this
    // window is not shown again.
    void deviceAction(const std::function<void()>& action);
    // The clerk agrees to drop the garments of the order (none: agreed).
    bool mayDropOrder();
    void fitScreen();
    void openPicker(int which);
    // Runs an action; a database failure ends it with the database's text.
    void guarded(const std::function<void()>& action);

    TdmDatabase& dm_;
    std::unique_ptr<TRecOrder> order_;
    std::unique_ptr<counter::TtSal_RecMastRec> header_;
    QString docNo_;
    int guard_ = 1;
    bool shown_ = false;
    bool fillingGrid_ = false;       // the program itself writes grid cells
    bool showingNewGarment_ = false; // the added garment's rows were read just now
    bool quantityEditable_ = false;  // right 2015: the clerk may type quantities
    bool numberingOk_ = true;        // order and tag numbers can be made
    QStringList deviceMessages_;     // device messages shown in this window

    std::unique_ptr<counter::TtBas_ClothesType> types_;
    std::unique_ptr<counter::TtBas_Clothes> kinds_;          // the current filter
    std::unique_ptr<counter::TtBas_Clothes> allKinds_;       // every kind, for the icons
    std::unique_ptr<counter::TtBas_ClothesPrice> prices_;    // the kind in hand
    std::unique_ptr<counter::TtBas_ClothesPrice> allPrices_; // every price row
    std::unique_ptr<counter::TtBas_Service> services_;
    std::unique_ptr<counter::TtBas_Dataset> dataset_;
    std::unique_ptr<counter::TtSys_DocSet> docSet_;
    std::unique_ptr<counter::TtBas_BarcodeSet> barcodes_;
    std::unique_ptr<counter::TtSal_RecMast> recMast_;
    QButtonGroup* typeGroup_ = nullptr;
    std::vector<QRadioButton*> serviceButtons_; // the group's buttons first, then spare ones, hidden

    struct TIconList;
    std::unique_ptr<TIconList> icons_;
    int typePage_ = 1;
    int page_ = 1;
    QString typeFilter_;
};
