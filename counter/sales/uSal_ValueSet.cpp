#include "counter/sales/uSal_ValueSet.h"

#include "counter/sales/uSal_ServicePlusCalc.h"
#include "platform/ui/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmSal_ValueSet::TfrmSal_ValueSet(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSal_ValueSet"));
    setWindowTitle(QStringLiteral("保值洗"));

    lblRate = new QLabel(this);
    lblRate->setObjectName(QStringLiteral("lblRate"));
    edtValue = new QLineEdit(this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    auto* lblValue = new QLabel(QStringLiteral("衣物价值"), this);
    lblValue->setBuddy(edtValue);

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSal_ValueSet::btnOKClick);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSal_ValueSet::btnCancelClick);

    auto* grid = new QGridLayout;
    grid->addWidget(lblRate, 0, 0, 1, 2);
    grid->addWidget(lblValue, 1, 0);
    grid->addWidget(edtValue, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setFixedSize(280, 130);
}

void TfrmSal_ValueSet::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TfrmSal_ValueSet::FormShow()
{
    cValue = Currency();
    lblRate->setText(QStringLiteral("保值比率：") + cRate.toString(2));
    edtValue->setFocus();
}

void TfrmSal_ValueSet::btnOKClick()
{
    const extras::ValueEntry v = extras::CheckDeclaredValue(edtValue->text());
    if (!v.ok) {
        ui::showMessage(v.message, this);
        edtValue->setFocus();
        edtValue->selectAll();
        return;
    }
    cValue = v.value;
    accept();
}

void TfrmSal_ValueSet::btnCancelClick()
{
    cValue = Currency();
    reject();
}
