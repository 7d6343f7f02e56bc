#include "counter/sales/uSal_PriceSet.h"

#include "counter/sales/uSal_PickerTexts.h"
#include "platform/ui/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmSal_PriceSet::TfrmSal_PriceSet(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSal_PriceSet"));
    setWindowTitle(QStringLiteral("价格"));

    lblRange = new QLabel(this);
    lblRange->setObjectName(QStringLiteral("lblRange"));
    edtPrice = new QLineEdit(QStringLiteral("0.00"), this);
    edtPrice->setObjectName(QStringLiteral("edtPrice"));
    auto* lblPrice = new QLabel(QStringLiteral("请输入价格"), this);
    lblPrice->setBuddy(edtPrice);

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSal_PriceSet::btnOKClick);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSal_PriceSet::btnCancelClick);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("价格范围"), this), 0, 0);
    grid->addWidget(lblRange, 0, 1);
    grid->addWidget(lblPrice, 1, 0);
    grid->addWidget(edtPrice, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setFixedSize(280, 130);
}

void TfrmSal_PriceSet::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TfrmSal_PriceSet::FormShow()
{
    lblRange->setText(pickers::PriceRangeText(cBottomPrice, cTopPrice));
    edtPrice->setFocus();
    edtPrice->selectAll();
}

void TfrmSal_PriceSet::btnOKClick()
{
    const pickers::PriceEntry p = pickers::CheckEnteredPrice(edtPrice->text(), cBottomPrice, cTopPrice);
    if (!p.ok) {
        ui::showMessage(p.message, this);
        edtPrice->setFocus();
        return;
    }
    cPrice = p.price;
    nOKFlag = 1;
    accept();
}

void TfrmSal_PriceSet::btnCancelClick()
{
    cPrice = Currency();
    nOKFlag = 0;
    reject();
}
