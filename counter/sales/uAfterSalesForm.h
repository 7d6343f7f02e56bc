#pragma once
// The frame the refund and re-wash forms stand in: the order's garments with
// a tick box each, the reason, the order's summary and the approver. "确定"
// checks the approver and the ticks, asks, saves in one transaction, prints
// the slips and closes; a form adds its own fields and its own save.

#include "counter/core/uBase.h"
#include "counter/tables/uSystSal_RecMast.h"

#include <optional>
#include <vector>

class QLabel;
class QLayout;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class TdmDatabase;
class TApproverBox;
class TOrderSummary;
struct TAfterSalesSlip;
namespace aftersales {
struct TActor;
struct TOutcome;
} // namespace aftersales
namespace counter {
class TtSal_Clothes;
struct TtSal_ClothesRec;
} // namespace counter

class TfrmAfterSales : public TfrmBase {
    Q_OBJECT
public:
    ~TfrmAfterSales() override;

    // Set by the caller before showing; both take the new values when the
    // action commits.
    counter::TtSal_RecMastRec OrderRec;
    counter::TtSal_Clothes* ClothesList = nullptr;
    int Saved = 0;

    QLabel* lbRefundDate = nullptr;
    QTableWidget* lvClothes = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    TApproverBox* approver = nullptr; // cbPermit, edtPsw
    TOrderSummary* summary = nullptr;
    QPushButton* bbSave = nullptr;
    QPushButton* bbClose = nullptr;

    // "确定". True when the action was saved (the form then closes).
    bool Save();
    // One copy of the slip of the garments saved: the printer's refusal,
    // else empty.
    QString PrintSlip();

protected:
    // What differs between the actions besides their own fields: the
    // action's function (the right the approver must hold) and the texts the
    // frame shows.
    struct TAction {
        int right = 0;
        QString caption;    // the window's title
        QString tickHint;   // above the garments
        QString reasonText; // above the reason
        QString noGarment;  // when none is ticked
        QString saved;      // once saved
        bool paysOut = false; // its Yes pays money out: Enter and Esc answer No
    };
    TfrmAfterSales(QWidget* owner, TAction action);

    // The garments and the reason, the summary and the approver, made after
    // the form's own fields before them so Tab reaches them in the order
    // they stand.
    void MakeFrame();
    // The hint, the garments, the reason caption and the reason under what
    // left holds already.
    void AddGarments(QVBoxLayout* left);
    // The buttons, made last, and the whole window: left beside the summary,
    // the approver, extra (may be null) and the buttons.
    void LayOut(QLayout* left, QLayout* extra, int width, int height);

    void showEvent(QShowEvent* e) override;

    // The order's garments into garments_ (row i of the list is garment i).
    virtual void LoadGarments() = 0;
    // Checks of the form's own fields before the ticks are looked at; false
    // after saying why.
    virtual bool CheckBeforeTicks() { return true; }
    // The question asked before saving, or nothing after saying why a field
    // is refused.
    virtual std::optional<QString> Question() = 0;
    virtual aftersales::TOutcome Commit(const std::vector<int>& ticked, const aftersales::TActor& who) = 0;
    // After the commit, before the slips print.
    virtual void Committed() {}
    virtual int SlipCopies() const = 0;
    // The tag number a slip prints for garment row i.
    virtual QString TagOf(size_t i) const;
    // Adds the form's own fields to the slip and prints it.
    virtual QString PrintFilled(TAfterSalesSlip& slip) = 0;

    TdmDatabase& dm_;
    std::vector<counter::TtSal_ClothesRec> garments_;
    std::vector<int> ticked_;

private:
    TAction action_;
    bool loaded_ = false;
};

// Runs the form for the order and its garments; true when saved.
bool RunAfterSales(TfrmAfterSales& form, const counter::TtSal_RecMastRec& order, counter::TtSal_Clothes& garments);
