#pragma once
// "返洗": garments of an order go back for washing again, confirmed by an
// approver who holds the re-wash right.

#include "counter/core/uBase.h"
#include "counter/tables/uSystSal_RecMast.h"

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TdmDatabase;
class TApproverBox;
class TOrderSummary;
namespace counter {
class TtSal_Clothes;
struct TtSal_ClothesRec;
struct TtSal_RecDetlRec;
} // namespace counter

class TfrmSal_ReturnWash : public TfrmBase {
    Q_OBJECT
public:
    TfrmSal_ReturnWash(QWidget* owner, int functionId, const QString& caption);
    explicit TfrmSal_ReturnWash(QWidget* owner = nullptr);
    ~TfrmSal_ReturnWash() override;

    // Set by the caller before showing; both take the new values when the
    // re-wash commits.
    counter::TtSal_RecMastRec OrderRec;
    counter::TtSal_Clothes* ClothesList = nullptr;
    int Saved = 0;

    QLabel* lbRefundDate = nullptr;
    QTableWidget* lvClothes = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    TApproverBox* approver = nullptr; // cbPermit, edtPsw
    TOrderSummary* summary = nullptr;
    QComboBox* cbPrintSum = nullptr;
    QPushButton* bbSave = nullptr;
    QPushButton* bbClose = nullptr;

    // "确定". True when the re-wash was saved (the form then closes).
    bool Save();
    QString PrintSlip();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TdmDatabase& dm_;
    std::vector<counter::TtSal_RecDetlRec> lines_;
    std::vector<counter::TtSal_ClothesRec> garments_;
    std::vector<int> ticked_;
    bool loaded_ = false;
};

// Pickup's opener: the form for the order and its garments; true when saved.
bool OpenReturnWash(QWidget* owner, const counter::TtSal_RecMastRec& order, counter::TtSal_Clothes& garments);
