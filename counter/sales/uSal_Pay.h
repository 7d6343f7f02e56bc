#pragma once
// "支付": the till. It takes an order held in memory, works out what the
// customer owes (line rates, card rates, a named discount, an allowance and
// the shop's rounding), takes money in up to six kinds and saves the order
// (new order, payment at pickup, extra charges at pickup, or unpaid).

#include "counter/core/uBase.h"
#include "counter/sales/uSal_PayCalc.h"
#include "counter/sales/uSal_PaySave.h"
#include "counter/sales/uSal_PrintSeam.h"

#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class TdmDatabase;

// 0 at creation and on cancel, 1 after a saved submission or unpaid save.
extern int PaymentDone;

class TfrmSal_Pay : public TfrmBase {
    Q_OBJECT
public:
    enum Mode { NewOrder = 0, PickupPayment = 1, ExtraCharges = 2 };
    TfrmSal_Pay(QWidget* owner, TdmDatabase& dm, Mode mode, TPayOrder order);
    ~TfrmSal_Pay() override;

    QLineEdit* edtAllowance = nullptr; // 折让
    QLineEdit* edtTicket = nullptr;    // 券
    QLineEdit* edtCard = nullptr;      // 卡
    QLineEdit* edtCash = nullptr;      // 现金
    QLineEdit* edtBank = nullptr;      // 银行卡
    QLineEdit* edtPda = nullptr;       // 手持机
    QLineEdit* edtName = nullptr;
    QLineEdit* edtTel = nullptr;
    QLineEdit* edtCardNo = nullptr;
    QLabel* lbCardType = nullptr;
    QLabel* lbBalance = nullptr;
    QLabel* lbQty = nullptr;
    QLabel* lbTotal = nullptr;
    QLabel* lbPlus = nullptr;
    QLabel* lbKeep = nullptr; // the storage fee and what was paid before, when there are any
    QLabel* lbPaid = nullptr;
    QLabel* lbDue = nullptr;
    QDateEdit* dtpDate = nullptr;
    QTimeEdit* dtpTime = nullptr;
    QComboBox* cbCopies = nullptr;
    QPushButton* btnPay = nullptr;      // "结账(F2)"
    QPushButton* btnNoPay = nullptr;    // "暂不付款"
    QPushButton* btnDiscount = nullptr; // "打折(&F9)"
    QPushButton* btnClear = nullptr;    // "清空"
    QPushButton* btnReadCard = nullptr; // "读卡(&F1)"
    QPushButton* btnCustomer = nullptr; // "选择客户(&F8)"
    QPushButton* btnNewCard = nullptr;  // "发卡"
    QPushButton* btnTopUp = nullptr;    // "充值"
    QPushButton* btnOk = nullptr;       // "确定"
    QPushButton* btnCancel = nullptr;   // "取消(&ESC)"

    // Runs once the payment is saved, before the change and the receipt. A
    // pickup that closes the order hands the garments out here, so the
    // receipt, read back from the database, shows them taken.
    std::function<void()> AfterPayment;

    const paycalc::TTill& Till() const { return till_; }
    const TPayOrder& Order() const { return saver_->order; }

public slots:
    void btnPayClick();
    void btnNoPayClick();
    void btnDiscountClick();
    void btnClearClick();
    void btnReadCardClick();
    void btnCustomerClick();
    void btnOkClick();
    void keypadClick(const QString& key);

protected:
    void reject() override;
    bool MayDropWork() override { return true; } // reject() asks its own question
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildWindow();
    void openTill();
    paycalc::TOrderTotals totals();
    Currency resetBase(const paycalc::TOrderTotals& t) const;
    void showAmounts();
    void showField(QLineEdit* box, const Currency& amount);
    // false when the typed text was refused
    bool applyField(QLineEdit* box);
    void submitWhenPaid();
    void applyCard();
    bool readCard(bool quiet);
    void showCard();
    void applyCardRates();
    // Enter in a customer box: true when a card was found and shown.
    bool lookUpCard(QLineEdit* box);
    static bool editsText(int key);
    void loadCustomer(const QString& customerNo);
    void submit();
    void afterSave(TOrderPrintMode mode);
    void display(int meaning, const Currency& amount);
    bool guarded(const std::function<void()>& action);

    TdmDatabase& dm_;
    Mode mode_;
    std::unique_ptr<TSalPaySave> saver_;
    paycalc::TTill till_;
    paycalc::TOrderTotals totals_;
    Currency paidBefore_;
    bool typed_ = false;
    bool remarkShown_ = false;
    bool submitting_ = false;
    bool declined_ = false; // "是否结账" answered No: nothing settles by itself
    QLineEdit* lastField_ = nullptr;
    QStringList displayMessages_; // the display's failures told in this window
};

// Receiving's "结账" opens the till through this.
void RegisterRecPayment();

// The member choice behind "选择客户(&F8)". The member forms set it (they
// build on this unit); without it the button is hidden. It returns the chosen
// member's number, empty when the clerk cancelled.
using TCustomerChooser = std::function<QString(QWidget* owner)>;
void SetCustomerChooser(TCustomerChooser chooser);
