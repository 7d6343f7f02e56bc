/*
 * Collects the cash, vouchers, kind and reason of a refund and has it saved for the ticked
 * garments. The shared steps live in TfrmAfterSales; the overrides here supply the garments, the
 * checks, the question, the save and the slip's own fields. Question parses the amounts and stores
 * them in cash_ and ticket_, and Commit saves those stored values, so Question must have succeeded
 * before Commit runs.
 */
#include "counter/sales/uSal_RefundMast.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uMoneyBox.h"
#include "counter/core/uRights.h"
#include "counter/print/uGarmentSlips.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/sales/uAfterSales.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "platform/types/Currency.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace counter;

namespace {

// The amount typed, or nothing when the text is no money amount. A minus
// sign before an amount is read, so the form can say why it is refused.
std::optional<Currency> amountOf(const QLineEdit& edit) { return money::ParseTyped(edit.text(), money::Sign::Signed); }

// Shows the message first, then returns to the field with its text selected, so the next typing
// replaces the refused value.
void refuseField(QWidget* form, QLineEdit* edit, const QString& text)
{
    ui::showMessage(text, form);
    edit->setFocus();
    edit->selectAll();
}

} // namespace

TfrmSal_RefundMast::TfrmSal_RefundMast(QWidget* owner)
    : TfrmAfterSales(owner, {FunctionNo::Refund, QStringLiteral("退赔"), QStringLiteral("请在要退赔衣物前打‘√’："),
                             QStringLiteral("退赔原因"), QStringLiteral("请选择要退赔的衣服"),
                             QStringLiteral("退赔成功"), true})
{
    // Both boxes start on a valid zero, so one left untouched passes the checks as 0 and not as a
    // typing error.
    edtRefundAmt = new QLineEdit(QStringLiteral("0.00"), this);
    edtTicket = new QLineEdit(QStringLiteral("0.00"), this);
    money::MakeBox(edtRefundAmt);
    money::MakeBox(edtTicket);
    cbRefundType = new QComboBox(this);
    cbRefundType->addItems({QStringLiteral("退款"), QStringLiteral("索赔"), QStringLiteral("退款和索赔")});
    // No kind is preselected; CheckBeforeTicks refuses while the index is below 0, so the clerk
    // has to choose one.
    cbRefundType->setCurrentIndex(-1);
    // Made in the order Tab takes them, as laid out: the garments, then the reason.
    MakeFrame();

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
    AddGarments(left);
    LayOut(left, nullptr, 820, 560);
}

void TfrmSal_RefundMast::LoadGarments()
{
    if (ClothesList)
        for (const auto& rec : ClothesList->Records)
            garments_.push_back(*rec);
}

bool TfrmSal_RefundMast::CheckBeforeTicks()
{
    if (cbRefundType->currentIndex() < 0) {
        ui::showMessage(QStringLiteral("请选择退赔方式"), this);
        return false;
    }
    return true;
}

// Returns nothing when an amount is refused, after telling the clerk why. Both texts are parsed
// before either sign is checked: with "-5" as cash and "abc" as vouchers, the voucher message
// comes first. Zero is accepted in both boxes, so a refund can pay cash alone or vouchers alone.
std::optional<QString> TfrmSal_RefundMast::Question()
{
    const std::optional<Currency> cash = amountOf(*edtRefundAmt);
    if (!cash) {
        refuseField(this, edtRefundAmt, QStringLiteral("金额输入错误"));
        return std::nullopt;
    }
    const std::optional<Currency> ticket = amountOf(*edtTicket);
    if (!ticket) {
        refuseField(this, edtTicket, QStringLiteral("券输入错误"));
        return std::nullopt;
    }
    // Money is only ever paid out here: a negative amount would put money
    // into the drawer under a refund.
    if (*cash < 0) {
        refuseField(this, edtRefundAmt, QStringLiteral("退赔金额不能小于0"));
        return std::nullopt;
    }
    if (*ticket < 0) {
        refuseField(this, edtTicket, QStringLiteral("退赔券不能小于0"));
        return std::nullopt;
    }
    cash_ = *cash;
    ticket_ = *ticket;
    // A payout says what it pays before the clerk confirms it.
    return QStringLiteral("是否退赔，请确认\n退赔金额：%1元  退赔券：%2元").arg(cash->toString(2), ticket->toString(2));
}

aftersales::TOutcome TfrmSal_RefundMast::Commit(const std::vector<int>& ticked, const aftersales::TActor& who)
{
    // The kind is passed as its caption, not its index, so rewording an entry of the combo box
    // changes what is handed on to be saved.
    return aftersales::SaveRefund(dm_.adoCnn, OrderRec, garments_, ticked, cbRefundType->currentText(), cash_, ticket_,
                                  Memo1->toPlainText(), who);
}

// The number of copies comes from the database module's setting; this form has no field for it.
int TfrmSal_RefundMast::SlipCopies() const { return dm_.nReturnPrints; }

QString TfrmSal_RefundMast::PrintFilled(TAfterSalesSlip& slip)
{
    // Kind and amounts are taken from the widgets as text, so the boxes must still hold the
    // refund's values when the slip is printed.
    slip.sType = cbRefundType->currentText();
    slip.sCashText = edtRefundAmt->text();
    slip.sTicketText = edtTicket->text();
    return PrintRefundSlip(ReceiptSettingsOf(dm_, 0), slip);
}

bool OpenRefundMast(QWidget* owner, const TtSal_RecMastRec& order, TtSal_Clothes& garments)
{
    // The form lives on the stack and is gone when this returns; the result is that of
    // RunAfterSales.
    TfrmSal_RefundMast form(owner);
    return RunAfterSales(form, order, garments);
}
