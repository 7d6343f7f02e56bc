/*
 * Builds the dialog for a new database's first operator and checks what was typed. The OK button
 * goes through btnOkClick, which accepts only after its three checks have passed; Cancel rejects
 * at once. Nothing is stored here: the fields keep the name and the password after the dialog has
 * closed.
 */
#include "counter/core/uFirstOperator.h"

#include "platform/ui/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmFirstOperator::TfrmFirstOperator(QWidget* owner) : TfrmBase(owner, 0, QStringLiteral("第一个操作员"))
{
    setObjectName(QStringLiteral("frmFirstOperator"));
    setWindowTitle(QStringLiteral("第一个操作员"));
    edtName = new QLineEdit(this);
    edtName->setText(QStringLiteral("店长"));
    edtPsw = new QLineEdit(this);
    edtPsw->setEchoMode(QLineEdit::Password);
    edtPsw2 = new QLineEdit(this);
    edtPsw2->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("新数据库的第一个操作员（编号001，管理员组，拥有全部权限）："), this));
    form->addRow(QStringLiteral("姓名"), edtName);
    form->addRow(QStringLiteral("密码"), edtPsw);
    form->addRow(QStringLiteral("确认密码"), edtPsw2);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmFirstOperator::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The name is already filled in, so typing starts at the password.
    edtPsw->setFocus();
}

void TfrmFirstOperator::btnOkClick()
{
    // The name is trimmed only for this test: blanks alone are refused, but edtName keeps the text
    // as typed.
    if (edtName->text().trimmed().isEmpty()) {
        ui::showMessage(QStringLiteral("请输入操作员姓名"), this);
        return;
    }
    if (edtPsw->text().isEmpty()) {
        ui::showMessage(QStringLiteral("请输入密码"), this);
        return;
    }
    if (edtPsw->text() != edtPsw2->text()) {
        ui::showMessage(QStringLiteral("两次输入的密码不一致"), this);
        return;
    }
    accept();
}
