#pragma once
// "退赔": a refund or a damage claim on a closed order, confirmed by an
// approver who holds the refund right; the cash and vouchers paid out leave
// the drawer.

#include "counter/sales/uAfterSalesForm.h"

class QComboBox;
class QLineEdit;

class TfrmSal_RefundMast : public TfrmAfterSales {
    Q_OBJECT
public:
    explicit TfrmSal_RefundMast(QWidget* owner = nullptr);

    QLineEdit* edtRefundAmt = nullptr;
    QLineEdit* edtTicket = nullptr;
    QComboBox* cbRefundType = nullptr;

protected:
    void LoadGarments() override;
    bool CheckBeforeTicks() override;
    std::optional<QString> Question() override;
    aftersales::TOutcome Commit(const std::vector<int>& ticked, const aftersales::TActor& who) override;
    int SlipCopies() const override;
    QString PrintFilled(TAfterSalesSlip& slip) override;

private:
    // The amounts as the question read them, saved as they were asked.
    Currency cash_, ticket_;
};

bool OpenRefundMast(QWidget* owner, const counter::TtSal_RecMastRec& order, counter::TtSal_Clothes& garments);
