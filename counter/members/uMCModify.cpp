/*
 * Shows one journal row of the handheld import for editing and writes it back on confirmation. The
 * constructor builds the controls and fills them from the clock and current operator for a new
 * row, or from the row itself for an existing one. btnOkClick derives the journal flag from
 * payment method and radio button, checks the inputs and only then assigns the fields. The dialog
 * works on the caller's row through a reference, so that row must outlive it.
 */
#include "counter/members/uMCModify.h"

#include "counter/core/uMoneyBox.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <optional>

namespace counter {

TfrmMCModify::TfrmMCModify(QWidget* owner, bool addMode, TtCst_CardExchangeRec& row, std::vector<TMCOperator> operators,
                           const QString& currentOperatorName, const QString& shopNo, int posNo, const QDateTime& now)
    : QDialog(owner), addMode_(addMode), row_(row), operators_(std::move(operators)), shopNo_(shopNo), posNo_(posNo)
{
    setObjectName(QStringLiteral("frmMCModify"));
    setWindowTitle(QStringLiteral("手持机数据修改"));
    auto* form = new QFormLayout(this);
    edtNo = new QLineEdit(this);
    edtNo->setReadOnly(true);
    cbbPayKind = new QComboBox(this);
    cbbPayKind->addItems({QStringLiteral("会员卡"), QStringLiteral("现金")});
    // No method is preselected, and btnOkClick refuses to go on until one is chosen.
    cbbPayKind->setCurrentIndex(-1);
    edtCardNo = new QLineEdit(this);
    dtpOptTime = new QDateTimeEdit(this);
    edtPayMoney = new QLineEdit(this);
    money::MakeBox(edtPayMoney);
    cbbOperator = new QComboBox(this);
    for (const TMCOperator& o : operators_)
        cbbOperator->addItem(o.sEmployeeName);
    cbbOperator->setCurrentIndex(-1);
    edtCollectionTime = new QLineEdit(this);
    // Both buttons share this dialog as parent, so Qt makes them exclusive: checking one unchecks
    // the other.
    rb1 = new QRadioButton(QStringLiteral("消费"), this);
    rb2 = new QRadioButton(QStringLiteral("充值"), this);
    rb1->setChecked(true);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(rb1);
    kinds->addWidget(rb2);
    form->addRow(QStringLiteral("序"), edtNo);
    form->addRow(QStringLiteral("付款方式"), cbbPayKind);
    form->addRow(QString(), kinds);
    form->addRow(QStringLiteral("卡号"), edtCardNo);
    form->addRow(QStringLiteral("操作时间"), dtpOptTime);
    form->addRow(QStringLiteral("发生金额"), edtPayMoney);
    form->addRow(QStringLiteral("操作人"), cbbOperator);
    form->addRow(QStringLiteral("采集时间"), edtCollectionTime);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmMCModify::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The combo box was filled in the order of operators_, so an index means the same operator in
    // both. Without a match the selection stays at -1.
    auto selectOperator = [&](auto match) {
        for (int i = 0; i < static_cast<int>(operators_.size()); ++i)
            if (match(operators_[static_cast<size_t>(i)]))
                cbbOperator->setCurrentIndex(i);
    };
    if (addMode_) {
        dtpOptTime->setDateTime(now);
        edtCollectionTime->setText(now.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        selectOperator([&](const TMCOperator& o) { return o.sEmployeeName == currentOperatorName; });
    } else {
        edtNo->setText(row_.sExchID);
        // Reverses the mapping in btnOkClick: flag 4 shows as card, 3 and 5 as cash, and the radio
        // button tells those two apart. Another flag, such as 0, leaves the method unselected, so
        // it must be chosen before the row can be confirmed.
        cbbPayKind->setCurrentIndex(row_.nFlag == 4 ? 0 : (row_.nFlag == 3 || row_.nFlag == 5) ? 1 : -1);
        (row_.nFlag == 3 ? rb2 : rb1)->setChecked(true);
        edtCardNo->setText(row_.sCardNo);
        dtpOptTime->setDateTime(QDateTime(now.date(), QTime(0, 0)));
        edtPayMoney->setText(row_.cCashPay.toString(2));
        selectOperator([&](const TMCOperator& o) { return o.sEmployeeID == row_.sEmployee; });
        edtCollectionTime->setText(row_.dtYmd.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    }
}

// Card with consumption gives flag 4, cash with consumption 5, cash with top-up 3; card with
// top-up is refused. Flags 3 and 4 move a card's balance and therefore need a card number, while 5
// may go without. Each failed check returns before row_ is touched and leaves the dialog open.
void TfrmMCModify::btnOkClick()
{
    const QString cardNo = edtCardNo->text().trimmed();
    int flag = 0;
    if (cbbPayKind->currentIndex() == 0) {
        if (rb2->isChecked()) {
            ui::showMessage(QStringLiteral("充值不能用卡支付"), this);
            return;
        }
        if (cardNo.isEmpty()) {
            ui::showMessage(QStringLiteral("请输入卡号"), this);
            return;
        }
        flag = 4;
    } else if (cbbPayKind->currentIndex() == 1) {
        if (rb1->isChecked()) {
            flag = 5;
        } else {
            if (cardNo.isEmpty()) {
                ui::showMessage(QStringLiteral("请输入卡号"), this);
                return;
            }
            flag = 3;
        }
    } else {
        ui::showMessage(QStringLiteral("请选择付款方式"), this);
        return;
    }
    // A negative amount would turn a payment into a top-up of the card.
    const std::optional<Currency> amount = money::ReadBox(edtPayMoney, false);
    if (!amount)
        return;
    // The box is filled to the minute, so that form is tried first; a time typed with seconds is
    // accepted by the second attempt.
    QDateTime collected =
        QDateTime::fromString(edtCollectionTime->text().trimmed(), QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!collected.isValid())
        collected = QDateTime::fromString(edtCollectionTime->text().trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!collected.isValid()) {
        ui::showMessage(QStringLiteral("时间转换出错"), this);
        return;
    }
    row_.sCardNo = cardNo;
    // A negative type makes the import look it up from the card number, which may just have been
    // changed.
    row_.nCardType = -1;
    row_.cCashPay = *amount;
    row_.cFreeCost = Currency();
    // The sequence number and the remaining amount that the pre-read put in the row are dropped
    // here.
    row_.sDocNo.clear();
    row_.dtYmd = collected;
    // With no operator selected the row keeps the one it had.
    if (cbbOperator->currentIndex() >= 0)
        row_.sEmployee = operators_[static_cast<size_t>(cbbOperator->currentIndex())].sEmployeeID;
    row_.nFlag = flag;
    row_.cLeftAmt = Currency();
    row_.nPos = posNo_;
    // Only a new row gets the shop here; a changed row keeps the shop it already carries.
    if (addMode_)
        row_.sShopNo = row_.sNewShopNo = shopNo_;
    accept();
}

} // namespace counter
