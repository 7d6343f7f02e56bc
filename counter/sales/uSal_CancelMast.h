#pragma once
// "撤单": an order is voided, confirmed by an approver who holds the void
// right; the drawer gives back what the order's payments put in and the
// garments' hooks are given back.

#include "counter/core/uBase.h"
#include "counter/tables/uSystSal_RecMast.h"

class QPlainTextEdit;
class QPushButton;
class TdmDatabase;
class TApproverBox;
namespace counter {
class TtSal_Clothes;
}

class TfrmSal_CancelMast : public TfrmBase {
    Q_OBJECT
public:
    TfrmSal_CancelMast(QWidget* owner, int functionId, const QString& caption);
    explicit TfrmSal_CancelMast(QWidget* owner = nullptr);
    ~TfrmSal_CancelMast() override;

    counter::TtSal_RecMastRec OrderRec; // the new values once the void commits
    counter::TtSal_Clothes* Clothes = nullptr;
    int Saved = 0;

    QPlainTextEdit* Memo1 = nullptr;
    TApproverBox* approver = nullptr; // cbPermit, edtPsw
    QPushButton* bbOK = nullptr;
    QPushButton* bbCancel = nullptr;

    // "确定". True when the void was saved (the form then closes).
    bool Save();
    QString PrintVoucher();
    // Gives one garment's place on a hook back; a failure shows
    // "释放挂衣号失败:" with the reason and returns false.
    bool ReleaseHook(const QString& stkNo, int hookNo);

protected:
    void showEvent(QShowEvent* e) override;

private:
    TdmDatabase& dm_;
    bool loaded_ = false;
};

bool OpenCancelMast(QWidget* owner, const counter::TtSal_RecMastRec& order, counter::TtSal_Clothes& garments);
