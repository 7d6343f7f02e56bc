/*
 * Runs a modal form in which the clerk ticks garments of one order, an approver consents and one
 * action is saved. MakeFrame comes before AddGarments and LayOut, which place the widgets it
 * makes. RunAfterSales hands over the order before showing the form, because showEvent reads it.
 * Save goes from checks to question to Commit to slips, and the first refusal leaves the form
 * open. A ticked row number is also the index into garments_.
 */
#include "counter/sales/uAfterSalesForm.h"

#include "counter/core/uDatabase.h"
#include "counter/print/uGarmentSlips.h"
#include "counter/sales/uAfterSales.h"
#include "counter/sales/uAfterSalesView.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSys_Employee.h"
#include "platform/db/Failure.h"
#include "platform/ui/Dialogs.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace counter;

// The base class is initialised first, so it reads action before the move into action_ empties it.
TfrmAfterSales::TfrmAfterSales(QWidget* owner, TAction action)
    : TfrmBase(owner, action.right, action.caption), dm_(*dmDatabase), action_(std::move(action))
{
    setWindowTitle(action_.caption);
    lbRefundDate = new QLabel(this);
}

TfrmAfterSales::~TfrmAfterSales() = default;

void TfrmAfterSales::MakeFrame()
{
    lvClothes = NewTickList(this);
    Memo1 = NewReasonBox(this);
    summary = new TOrderSummary(this);
    approver = new TApproverBox(dm_.adoCnn, this);
}

void TfrmAfterSales::AddGarments(QVBoxLayout* left)
{
    left->addWidget(new QLabel(action_.tickHint, this));
    left->addWidget(lvClothes, 1);
    left->addWidget(new QLabel(action_.reasonText, this));
    left->addWidget(Memo1);
}

void TfrmAfterSales::LayOut(QLayout* left, QLayout* extra, int width, int height)
{
    bbSave = new QPushButton(QStringLiteral("确定"), this);
    bbClose = new QPushButton(QStringLiteral("关闭"), this);
    LayOutAfterSales(this, left, summary, approver, extra, bbSave, bbClose);
    resize(width, height);
    connect(bbSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(bbClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmAfterSales::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // A window can get more than one show event; loading again would wipe the clerk's ticks.
    if (loaded_)
        return;
    loaded_ = true;
    ShowOrderHead(*lbRefundDate, *summary, *approver, OrderRec);
    garments_.clear();
    LoadGarments();
    FillTickList(*lvClothes, garments_);
}

bool TfrmAfterSales::Save()
{
    QString refusal;
    // False means the check could not run; a refusal comes back as text with a true result, so
    // both are tested.
    if (!approver->Check(action_.right, QString(), refusal))
        return false;
    if (!refusal.isEmpty()) {
        ui::showMessage(refusal, this);
        return false;
    }
    if (!CheckBeforeTicks())
        return false;
    const std::vector<int> ticked = TickedRows(*lvClothes);
    if (ticked.empty()) {
        ui::showMessage(action_.noGarment, this);
        return false;
    }
    const std::optional<QString> question = Question();
    if (!question)
        return false;
    const ui::Buttons answers = action_.paysOut ? ui::Buttons::YesNoDefaultNo : ui::Buttons::YesNo;
    if (ui::messageBox(QStringLiteral("询问"), *question, answers, ui::Icon::Warning, this) != ui::Answer::Yes)
        return false;
    // Approver() is dereferenced here, so this relies on the check above having refused an empty
    // choice.
    const aftersales::TActor who{dm_.PosNo, dm_.OperatorID, approver->Approver()->sEmployeeID};
    const aftersales::TOutcome out = Commit(ticked, who);
    if (!out.done) {
        ui::showMessage(out.refusal.isEmpty() ? db::failureMessage(QStringLiteral("保存错误"), out.cause) : out.refusal,
                        this);
        return false;
    }
    Saved = 1;
    // PrintSlip takes its rows from ticked_, so this is set before the loop below.
    ticked_ = ticked;
    Committed();
    QString printError;
    // The action is already committed, so a print error only ends the loop: with two copies and
    // the first refused, the second is not tried and Save still returns true.
    for (int copy = 0; copy < SlipCopies() && printError.isEmpty(); ++copy)
        printError = PrintSlip();
    if (!printError.isEmpty())
        ui::showMessage(QStringLiteral("打印失败"), this);
    ui::showMessage(action_.saved, this);
    accept();
    return true;
}

QString TfrmAfterSales::TagOf(size_t i) const { return garments_[i].sSeqNo; }

QString TfrmAfterSales::PrintSlip()
{
    TAfterSalesSlip slip;
    slip.sSalNo = OrderRec.sDocNo;
    slip.sReason = Memo1->toPlainText();
    slip.sPermiter = approver->Approver() ? approver->Approver()->sEmployeeName : QString();
    for (int i : ticked_) {
        const TtSal_ClothesRec& g = garments_[size_t(i)];
        slip.garments.push_back({TagOf(size_t(i)), g.sClothesName, g.sColorName, g.sServiceName, -1, false});
    }
    return PrintFilled(slip);
}

// The form copies order but keeps a pointer to garments, so garments must outlive the modal loop,
// and changes to the order are found in form.OrderRec.
bool RunAfterSales(TfrmAfterSales& form, const TtSal_RecMastRec& order, TtSal_Clothes& garments)
{
    form.OrderRec = order;
    form.ClothesList = &garments;
    ui::execModal(form);
    return form.Saved == 1;
}
