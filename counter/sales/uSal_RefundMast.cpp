#include "counter/sales/uSal_RefundMast.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uMoneyBox.h"
#include "counter/core/uRights.h"
#include "counter/print/uGarmentSlips.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/sales/uAfterSales.h"
#include "counter/sales/uAfterSalesView.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSys_Employee.h"
#include "platform/db/Failure.h"
#include "platform/types/Currency.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace counter;

namespace {

// The amount typed, or nothing when the text is no money amount. A minus
// sign before an amount is read, so the form can say why it is refused.
std::optional<Currency> amountOf(const QLineEdit& edit) { return money::ParseTyped(edit.text(), money::Sign::Signed); }

void refuseField(QWidget* form, QLineEdit* edit, const QString& text)
{
    ui::showMessage(text, form);
    edit->setFocus();
    edit->selectAll();
}

} // namespace

TfrmSal_RefundMast::TfrmSal_RefundMast(QWidget* owner)
    : TfrmSal_RefundMast(owner, FunctionNo::Refund, QStringLiteral("退赔"))
{
}

TfrmSal_RefundMast::TfrmSal_RefundMast(QWidget* owner, int functionId, const QString& caption)
    : TfrmBase(owner, functionId, caption), dm_(*dmDatabase)
{
    setWindowTitle(QStringLiteral("退赔"));
    lbRefundDate = new QLabel(this);
    edtRefundAmt = new QLineEdit(QStringLiteral("0.00"), this);
    edtTicket = new QLineEdit(QStringLiteral("0.00"), this);
    cbRefundType = new QComboBox(this);
    cbRefundType->addItems({QStringLiteral("退款"), QStringLiteral("索赔"), QStringLiteral("退款和索赔")});
    cbRefundType->setCurrentIndex(-1);
    // Made in the order Tab takes them, as laid out: the garments, then the reason.
    lvClothes = NewTickList(this);
    Memo1 = NewReasonBox(this);
    summary = new TOrderSummary(this);
    approver = new TApproverBox(dm_.adoCnn, this);
    bbSave = new QPushButton(QStringLiteral("确定"), this);
    bbClose = new QPushButton(QStringLiteral("关闭"), this);

    auto* amounts = new QFormLayout;
    amounts->addRow(QStringLiteral("填单日期："), lbRefundDate);
    auto money = [this](QLineEdit* edit) {
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(new QLabel(QStringLiteral("元"), this));
        return row;
    };
    amounts->addRow(QStringLiteral("退赔现金"), money(edtRefundAmt));
    amounts->addRow(QStringLiteral("退赔券"), money(edtTicket));
    amounts->addRow(QStringLiteral("退赔方式"), cbRefundType);
    auto* left = new QVBoxLayout;
    left->addLayout(amounts);
    left->addWidget(new QLabel(QStringLiteral("请在要退赔衣物前打‘√’："), this));
    left->addWidget(lvClothes, 1);
    left->addWidget(new QLabel(QStringLiteral("退赔原因"), this));
    left->addWidget(Memo1);
    LayOutAfterSales(this, left, summary, approver, nullptr, bbSave, bbClose);
    resize(820, 560);

    connect(bbSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(bbClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSal_RefundMast::~TfrmSal_RefundMast() = default;

void TfrmSal_RefundMast::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    if (loaded_)
        return;
    loaded_ = true;
    ShowOrderHead(*lbRefundDate, *summary, *approver, OrderRec);
    garments_.clear();
    if (ClothesList)
        for (const auto& rec : ClothesList->Records)
            garments_.push_back(*rec);
    FillTickList(*lvClothes, garments_);
}

bool TfrmSal_RefundMast::Save()
{
    QString refusal;
    if (!approver->Check(FunctionNo::Refund, QString(), refusal))
        return false;
    if (!refusal.isEmpty()) {
        ui::showMessage(refusal, this);
        return false;
    }
    if (cbRefundType->currentIndex() < 0) {
        ui::showMessage(QStringLiteral("请选择退赔方式"), this);
        return false;
    }
    const std::vector<int> ticked = TickedRows(*lvClothes);
    if (ticked.empty()) {
        ui::showMessage(QStringLiteral("请选择要退赔的衣服"), this);
        return false;
    }
    const std::optional<Currency> cash = amountOf(*edtRefundAmt);
    if (!cash) {
        refuseField(this, edtRefundAmt, QStringLiteral("金额输入错误"));
        return false;
    }
    const std::optional<Currency> ticket = amountOf(*edtTicket);
    if (!ticket) {
        refuseField(this, edtTicket, QStringLiteral("券输入错误"));
        return false;
    }
    // Money is only ever paid out here: a negative amount would put money
    // into the drawer under a refund.
    if (*cash < 0) {
        refuseField(this, edtRefundAmt, QStringLiteral("退赔金额不能小于0"));
        return false;
    }
    if (*ticket < 0) {
        refuseField(this, edtTicket, QStringLiteral("退赔券不能小于0"));
        return false;
    }
    // A payout says what it pays before the clerk confirms it.
    const QString payout = QStringLiteral("是否退赔，请确认\n退赔金额：%1元  退赔券：%2元")
                               .arg(cash->toString(2), ticket->toString(2));
    if (ui::messageBox(QStringLiteral("询问"), payout, ui::Buttons::YesNo, ui::Icon::Warning, this) !=
        ui::Answer::Yes)
        return false;
    const aftersales::TActor who{dm_.PosNo, dm_.OperatorID, approver->Approver()->sEmployeeID};
    const aftersales::TOutcome out =
        aftersales::SaveRefund(dm_.adoCnn, OrderRec, garments_, ticked, cbRefundType->currentText(), *cash, *ticket,
                               Memo1->toPlainText(), who);
    if (!out.done) {
        ui::showMessage(out.refusal.isEmpty() ? db::failureMessage(QStringLiteral("保存错误"), out.cause) : out.refusal,
                        this);
        return false;
    }
    Saved = 1;
    ticked_ = ticked;
    QString printError;
    for (int copy = 0; copy < dm_.nReturnPrints && printError.isEmpty(); ++copy)
        printError = PrintSlip();
    if (!printError.isEmpty())
        ui::showMessage(QStringLiteral("打印失败"), this);
    ui::showMessage(QStringLiteral("退赔成功"), this);
    accept();
    return true;
}

QString TfrmSal_RefundMast::PrintSlip()
{
    TAfterSalesSlip slip;
    slip.sSalNo = OrderRec.sDocNo;
    slip.sReason = Memo1->toPlainText();
    slip.sPermiter = approver->Approver() ? approver->Approver()->sEmployeeName : QString();
    slip.sType = cbRefundType->currentText();
    slip.sCashText = edtRefundAmt->text();
    slip.sTicketText = edtTicket->text();
    for (int i : ticked_) {
        const TtSal_ClothesRec& g = garments_[size_t(i)];
        slip.garments.push_back({g.sSeqNo, g.sClothesName, g.sColorName, g.sServiceName, -1, false});
    }
    return PrintRefundSlip(ReceiptSettingsOf(dm_, 0), slip);
}

bool OpenRefundMast(QWidget* owner, const TtSal_RecMastRec& order, TtSal_Clothes& garments)
{
    TfrmSal_RefundMast form(owner);
    form.OrderRec = order;
    form.ClothesList = &garments;
    ui::execModal(form);
    return form.Saved == 1;
}
