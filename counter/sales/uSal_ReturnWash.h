#pragma once
// "返洗": garments of an order go back for washing again, confirmed by an
// approver who holds the re-wash right.

#include "counter/sales/uAfterSalesForm.h"

class QComboBox;
namespace counter {
struct TtSal_RecDetlRec;
}

class TfrmSal_ReturnWash : public TfrmAfterSales {
    Q_OBJECT
public:
    explicit TfrmSal_ReturnWash(QWidget* owner = nullptr);
    ~TfrmSal_ReturnWash() override;

    QComboBox* cbPrintSum = nullptr;

protected:
    void LoadGarments() override;
    std::optional<QString> Question() override;
    aftersales::TOutcome Commit(const std::vector<int>& ticked, const aftersales::TActor& who) override;
    void Committed() override;
    int SlipCopies() const override;
    QString TagOf(size_t i) const override;
    QString PrintFilled(TAfterSalesSlip& slip) override;

private:
    std::vector<counter::TtSal_RecDetlRec> lines_;
};

// Pickup's opener: the form for the order and its garments; true when saved.
bool OpenReturnWash(QWidget* owner, const counter::TtSal_RecMastRec& order, counter::TtSal_Clothes& garments);
