#pragma once
// "卡充值": an amount due split into a cash part and a bank-card part.

#include "counter/core/uBase.h"
#include "platform/types/Currency.h"

class QLineEdit;
class QPushButton;

class TfrmPayInfo : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmPayInfo(QWidget* owner = nullptr);

    QLineEdit* edtNeedPay = nullptr; // "应收金额"
    QLineEdit* edtCash = nullptr;    // "现金支付"
    QLineEdit* edtCredit = nullptr;  // "银行卡支付"
    QPushButton* sbOK = nullptr;
    QPushButton* sbCancel = nullptr;

    // Input: the amount due. Output after OK: the two parts (both 0 until then).
    Currency NeedPay;
    Currency CashPay;
    Currency CreditPay;

public slots:
    void FormShow();
    void sbOKClick();
    void sbCancelClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};
