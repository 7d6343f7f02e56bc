#pragma once
// "退赔": a refund or a damage claim on a closed order, confirmed by an
// approver who holds the refund right; the cash and vouchers paid out leave
// the drawer.

#include "counter/core/uBase.h"
#include "counter/tables/uSystSal_RecMast.h"

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TdmDatabase;
class TApproverBox;
class TOrderSummary;
namespace counter {
class TtSal_Clothes;
struct TtSal_ClothesRec;
} // namespace counter

class TfrmSal_RefundMast : public TfrmBase {
    Q_OBJECT
public:
    TfrmSal_RefundMast(QWidget* owner, int functionId, const QString& caption);
    explicit TfrmSal_RefundMast(QWidget* owner = nullptr);
    ~TfrmSal_RefundMast() override;

    counter::TtSal_RecMastRec OrderRec; // the new values once the refund commits
    counter::TtSal_Clothes* ClothesList = nullptr;
    int Saved = 0;

    QLabel* lbRefundDate = nullptr;
    QLineEdit* edtRefundAmt = nullptr;
    QLineEdit* edtTicket = nullptr;
    QComboBox* cbRefundType = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    TOrderSummary* summary = nullptr;
    QTableWidget* lvClothes = nullptr;
    TApproverBox* approver = nullptr; // cbPermit, edtPsw
    QPushButton* bbSave = nullptr;
    QPushButton* bbClose = nullptr;

    // "确定". True when the refund was saved (the form then closes).
    bool Save();
    QString PrintSlip();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TdmDatabase& dm_;
    std::vector<counter::TtSal_ClothesRec> garments_;
    std::vector<int> ticked_;
    bool loaded_ = false;
};

bool OpenRefundMast(QWidget* owner, const counter::TtSal_RecMastRec& order, counter::TtSal_Clothes& garments);
