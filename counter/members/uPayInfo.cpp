/*
 * Splits an amount due into a cash and a bank-card part and accepts only when the two add up to
 * it. The caller sets NeedPay before showing the form and reads CashPay and CreditPay after it was
 * accepted. Enter moves from the cash box to the bank-card box and from there confirms.
 */
#include "counter/members/uPayInfo.h"

#include "counter/cards/uCardAmounts.h"
#include "counter/core/uMoneyBox.h"
#include "platform/ui/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPayInfo::TfrmPayInfo(QWidget* owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmPayInfo"));
    setWindowTitle(QStringLiteral("卡充值"));
    auto* form = new QFormLayout;
    edtNeedPay = new QLineEdit(this);
    edtNeedPay->setReadOnly(true);
    edtCash = new QLineEdit(this);
    edtCredit = new QLineEdit(this);
    money::MakeBox(edtCash);
    money::MakeBox(edtCredit);
    form->addRow(QStringLiteral("应收金额"), edtNeedPay);
    form->addRow(QStringLiteral("现金支付"), edtCash);
    form->addRow(QStringLiteral("银行卡支付"), edtCredit);
    sbOK = new QPushButton(QStringLiteral("确定"), this);
    sbCancel = new QPushButton(QStringLiteral("取消"), this);
    // Keeps the buttons from taking Enter as automatic defaults; eventFilter decides what Enter
    // does in the two boxes.
    sbOK->setAutoDefault(false);
    sbCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sbOK);
    buttons->addWidget(sbCancel);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(buttons);
    connect(sbOK, &QPushButton::clicked, this, &TfrmPayInfo::sbOKClick);
    connect(sbCancel, &QPushButton::clicked, this, &TfrmPayInfo::sbCancelClick);
    edtCash->installEventFilter(this);
    edtCredit->installEventFilter(this);
}

void TfrmPayInfo::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    FormShow();
}

void TfrmPayInfo::FormShow()
{
    // The whole amount is proposed as cash and selected, so typing replaces it at once.
    edtNeedPay->setText(NeedPay.toString(2));
    edtCash->setText(NeedPay.toString(2));
    edtCredit->clear();
    edtCash->setFocus();
    edtCash->selectAll();
}

bool TfrmPayInfo::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edtCash)
                edtCredit->setFocus();
            else
                sbOKClick();
            // The key is consumed here, otherwise Enter would travel on to the dialog as well.
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, e);
}

void TfrmPayInfo::sbOKClick()
{
    // Cleared on each attempt, so a refused input leaves both parts at 0.
    CashPay = Currency();
    CreditPay = Currency();
    const std::optional<Currency> cash = cardamounts::ParseOrZero(edtCash->text());
    if (!cash) {
        ui::showMessage(QStringLiteral("现金支付输入错误"), this);
        return;
    }
    const std::optional<Currency> credit = cardamounts::ParseOrZero(edtCredit->text());
    if (!credit) {
        ui::showMessage(QStringLiteral("银行卡支付错误"), this);
        return;
    }
    // With 100.00 due, 60.00 and 40.00 pass; 60.00 and 30.00 are refused and the form stays open.
    if (*cash + *credit != NeedPay) {
        ui::showMessage(QStringLiteral("支付金额输入错误"), this);
        return;
    }
    CashPay = *cash;
    CreditPay = *credit;
    accept();
}

void TfrmPayInfo::sbCancelClick() { reject(); }
