/*
 * Shows the change amount with two decimals in a large read-only box, and closes as accepted on
 * the button or a click on the dialog.
 */
#include "counter/sales/uSal_Change.h"

#include "platform/types/Currency.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSal_Change::TfrmSal_Change(QWidget* owner, const Currency& change) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("提示"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("找零:"), this));
    edtChange = new QLineEdit(change.toString(2), this);
    edtChange->setReadOnly(true);
    edtChange->setAlignment(Qt::AlignRight);
    QFont big = edtChange->font();
    big.setPointSize(big.pointSize() * 2);
    edtChange->setFont(big);
    row->addWidget(edtChange);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setDefault(true);
    auto* root = new QVBoxLayout(this);
    root->addLayout(row);
    root->addWidget(btnOk, 0, Qt::AlignRight);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // Takes the focus from the amount box, so the keyboard can confirm at once.
    btnOk->setFocus();
}

// Gets the presses that no child widget has taken, such as those on the background.
void TfrmSal_Change::mousePressEvent(QMouseEvent*) { accept(); }
