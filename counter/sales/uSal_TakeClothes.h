#pragma once
// "取衣": the pickup counter. The clerk finds an order by its number, a
// garment's tag number, a member card or a garment tag, sees its garments,
// hooks and money, takes an unpaid amount or the storage fee through the
// till, hands out single garments or closes the order, frees the hooks and
// brings them to the counter where the storage place is a conveyor. Lost
// tickets, receipt reprints, the hook list and the after-sales forms start
// here too.

#include "counter/core/uBase.h"
#include "platform/types/Currency.h"

#include <QMap>
#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TdmDatabase;
namespace db {
struct Where;
}
namespace counter {
class TtBas_Store;
class TtCst_Card;
class TtSal_Clothes;
class TtSal_RecDetl;
class TtSal_RecMast;
class TtSal_RefundMast;
struct TtSal_ClothesRec;
struct TtSal_RecMastRec;
struct TtSal_ServicePlusRec;
} // namespace counter

// The after-sales forms pickup opens with the current order and its
// garments; an opener returns true when its form saved. A button whose form
// is not there is hidden.
enum class TAfterSales { ReWash, Void, Refund };
using TAfterSalesOpener =
    std::function<bool(QWidget* owner, const counter::TtSal_RecMastRec& order, counter::TtSal_Clothes& garments)>;
void SetAfterSalesOpener(TAfterSales kind, TAfterSalesOpener opener);
// Why the after-sales form may not open for the order, empty when it may.
// refundExists: the order already has a refund document; handedOut: a
// garment of the order was handed out.
QString AfterSalesRefusal(TAfterSales kind, const counter::TtSal_RecMastRec& order, bool hasOrder, bool refundExists,
                          bool handedOut = false);

// The conveyor run after a hand-out: the order's garments from the first and
// the storage place's port. Installed by the conveyor form.
using TConveyorRunner =
    std::function<void(QWidget* owner, const std::vector<counter::TtSal_ClothesRec>& garments, int port)>;
void SetConveyorRunner(TConveyorRunner runner);

// The garment list with hook numbers, line by line, in print style 0 (58 mm)
// or 1 (88 mm); empty for any other style.
QStringList HookListLines(int style, const std::vector<counter::TtSal_ClothesRec>& garments, const QDateTime& now,
                          const QString& shopNo);

// Registers pickup as the main window's "取衣" (function 2004), as the form
// that opens on an order found elsewhere, and the conveyor form as the
// runner after a hand-out.
void RegisterPickupForms();

class TfrmSal_TakeClothes : public TfrmBase {
    Q_OBJECT
public:
    TfrmSal_TakeClothes(QWidget* owner, int functionId, const QString& caption);
    ~TfrmSal_TakeClothes() override;

    // Set by an opener before the form is shown: that order is loaded.
    QString PresetDocNo;

    QLineEdit* edtDocNo = nullptr; // "交易单号"
    QPushButton* btnReadCard = nullptr;
    QPushButton* btnQuery = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnPrintHook = nullptr;
    QPushButton* btnReadTag = nullptr;
    QTableWidget* grdOrders = nullptr;
    QPushButton* btnYesterday = nullptr;
    QPushButton* btnToday = nullptr;
    QPushButton* btnAll = nullptr;
    QTableWidget* grdClothes = nullptr;
    QTableWidget* grdSummary = nullptr;
    QLabel* lbStatus = nullptr;
    QMap<QString, QLabel*> detailLabels; // by caption: "快慢", "颜色", ...
    QPushButton* btnReWash = nullptr;
    QPushButton* btnVoid = nullptr;
    QPushButton* btnRefund = nullptr;
    QPushButton* btnLost = nullptr;
    QPushButton* btnTakeOne = nullptr;
    QPushButton* btnPayOnly = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnExit = nullptr;

    bool HasOrder() const;
    const counter::TtSal_RecMastRec& Order() const;
    counter::TtSal_Clothes& Garments();
    // The summary's value under a caption ("保管费"), as shown.
    QString SummaryValue(const QString& caption) const;
    // Storage days and fee of the current order today.
    int StorageDays() const;
    Currency StorageFee() const;

    // Loads the order with this number; "单号不存在" when there is none.
    bool LoadOrder(const QString& docNo);
    // Enter in the number field: an untaken garment's tag number, else an order number.
    void FindByNumberField();
    // Fills the order list: 0 yesterday, 1 today, 2 all open orders.
    void FillOrderList(int which);

public slots:
    void TakeGarment();
    void PayWithoutClosing();
    void CloseOrder();
    void ReportLost();
    void Reprint();
    void PrintHookList();
    void ReadCard();
    void ReadGarmentTag();
    void Query();
    void OpenAfterSales(TAfterSales kind);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildWindow();
    bool loadWhere(const db::Where& where);
    void showOrder();
    void showOrderList(const counter::TtSal_RecMast& list);
    void clearOrder();
    void showDetails();
    // Takes the payment; afterPayment, when given, runs once it is saved
    // (see TfrmSal_Pay::AfterPayment).
    bool pay(Currency fee, int days, const std::function<void()>& afterPayment = {});
    bool confirmClosing();
    void runConveyor(const QString& stkNo);
    int selectedRow() const;

    TdmDatabase& dm_;
    std::unique_ptr<counter::TtSal_RecMast> mast_;
    std::unique_ptr<counter::TtSal_RecDetl> lines_;
    std::unique_ptr<counter::TtSal_Clothes> garments_;
    std::unique_ptr<counter::TtBas_Store> stores_;
    std::unique_ptr<counter::TtCst_Card> cards_;
    std::unique_ptr<counter::TtSal_RefundMast> refunds_;
    std::unique_ptr<counter::TtSal_RecMastRec> order_;
    std::vector<std::vector<counter::TtSal_ServicePlusRec>> extras_;
    QButtonGroup* dayGroup_ = nullptr;
    bool opened_ = false;
};
