/*
 * Lays out the body of a one-amount dialog from the texts and object names in a TFrame and leaves
 * all behaviour to the derived dialog. Button clicks and program-requested shows end in the pure
 * virtual btnOKClick, btnCancelClick and FormShow, so nothing here checks the text or closes the
 * dialog.
 */
#include "counter/sales/uAmountEntry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmAmountEntry::TfrmAmountEntry(const TFrame& frame, QWidget* owner) : QDialog(owner)
{
    setObjectName(frame.name);
    setWindowTitle(frame.title);

    info_ = new QLabel(this);
    info_->setObjectName(frame.infoName);
    edit_ = new QLineEdit(frame.editText, this);
    edit_->setObjectName(frame.editName);
    auto* editCaption = new QLabel(frame.editCaption, this);
    editCaption->setBuddy(edit_);

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    // The call is resolved at click time, so the derived dialog's btnOKClick runs although the
    // base constructor makes the connection.
    connect(btnOK, &QPushButton::clicked, this, &TfrmAmountEntry::btnOKClick);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmAmountEntry::btnCancelClick);

    auto* grid = new QGridLayout;
    if (frame.infoCaption.isEmpty()) {
        grid->addWidget(info_, 0, 0, 1, 2);
    } else {
        grid->addWidget(new QLabel(frame.infoCaption, this), 0, 0);
        grid->addWidget(info_, 0, 1);
    }
    grid->addWidget(editCaption, 1, 0);
    grid->addWidget(edit_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setFixedSize(280, 130);
}

void TfrmAmountEntry::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous events come from the window system, for instance when a minimized window is
    // restored; FormShow is kept for shows the program itself asks for.
    if (!e->spontaneous())
        FormShow();
}
