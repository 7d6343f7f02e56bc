/*
 * Runs the dialog that voids one order. OpenCancelMast copies the order into the form and shows it
 * modally; Save then checks the approver, stores the void, prints the voucher and closes the form.
 * A failure before the void is stored leaves the dialog open for another try, while a printing
 * failure after it is only reported. The result goes back to the caller through Saved.
 */
#include "counter/sales/uSal_CancelMast.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uRights.h"
#include "counter/print/uGarmentSlips.h"
#include "counter/print/uPrintReceipt.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/sales/uAfterSales.h"
#include "counter/sales/uAfterSalesView.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSys_Employee.h"
#include "platform/db/Failure.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace counter;

TfrmSal_CancelMast::TfrmSal_CancelMast(QWidget* owner)
    : TfrmSal_CancelMast(owner, FunctionNo::Void, QStringLiteral("撤单"))
{
}

TfrmSal_CancelMast::TfrmSal_CancelMast(QWidget* owner, int functionId, const QString& caption)
    : TfrmBase(owner, functionId, caption), dm_(*dmDatabase)
{
    setWindowTitle(QStringLiteral("撤单"));
    Memo1 = NewReasonBox(this);
    approver = new TApproverBox(dm_.adoCnn, this);
    bbOK = new QPushButton(QStringLiteral("确定"), this);
    bbCancel = new QPushButton(QStringLiteral("关闭"), this);
    // Buttons in a QDialog are auto-default, so Enter in another field could otherwise press one
    // of them.
    bbOK->setAutoDefault(false);
    bbCancel->setAutoDefault(false);
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("原因"), this));
    root->addWidget(Memo1, 1);
    root->addWidget(approver);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbOK);
    buttons->addWidget(bbCancel);
    root->addLayout(buttons);
    resize(420, 360);
    connect(bbOK, &QPushButton::clicked, this, [this] { Save(); });
    approver->ConfirmWith(bbOK);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSal_CancelMast::~TfrmSal_CancelMast() = default;

void TfrmSal_CancelMast::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // Show events can come more than once, for example after the dialog was hidden, but the
    // approvers are loaded only the first time.
    if (loaded_)
        return;
    loaded_ = true;
    approver->Load();
}

bool TfrmSal_CancelMast::Save()
{
    QString refusal;
    // There are two ways to stop here: a false result ends without a message from this method, and
    // a filled refusal is shown.
    if (!approver->Check(FunctionNo::Void, QStringLiteral("！"), refusal))
        return false;
    if (!refusal.isEmpty()) {
        ui::showMessage(refusal, this);
        return false;
    }
    // Approver() is dereferenced, so this has to come after the check.
    const aftersales::TActor who{dm_.PosNo, dm_.OperatorID, approver->Approver()->sEmployeeID};
    const aftersales::TOutcome out = aftersales::SaveVoid(dm_.adoCnn, OrderRec, Memo1->toPlainText(), who);
    if (!out.done) {
        // A refusal text is shown as it is; without one, the generic message carries the cause.
        ui::showMessage(out.refusal.isEmpty() ? db::failureMessage(QStringLiteral("保存失败！"), out.cause) : out.refusal,
                        this);
        return false;
    }
    ui::showMessage(QStringLiteral("撤单成功！"), this);
    // The void is already stored, so a printer error is shown but the form still closes as saved.
    const QString printError = PrintVoucher();
    if (!printError.isEmpty())
        ui::messageBox(ui::applicationTitle(), PrinterFailureMessage(printError), ui::Buttons::Ok, ui::Icon::Critical,
                       this);
    Saved = 1;
    accept();
    return true;
}

QString TfrmSal_CancelMast::PrintVoucher()
{
    const TtSys_EmployeeRec* a = approver->Approver();
    return PrintVoidVoucher(ReceiptSettingsOf(dm_, 0), OrderRec, Memo1->toPlainText(),
                            a ? a->sEmployeeName : QString());
}

bool TfrmSal_CancelMast::ReleaseHook(const QString& stkNo, int hookNo)
{
    // Turns an exception into a message and false, so callers need no try block.
    try {
        aftersales::ReleaseHook(dm_.adoCnn, stkNo, hookNo);
        return true;
    } catch (const std::exception& e) {
        ui::showMessage(QStringLiteral("释放挂衣号失败:") + QString::fromUtf8(e.what()), this);
        return false;
    }
}

bool OpenCancelMast(QWidget* owner, const TtSal_RecMastRec& order, TtSal_Clothes& garments)
{
    TfrmSal_CancelMast form(owner);
    form.OrderRec = order;
    form.Clothes = &garments;
    ui::execModal(form);
    // Stays 0 when the dialog is closed without a successful Save.
    return form.Saved == 1;
}
