/*
 * Asks for one garment number and closes with OK only when something other than blanks was
 * entered. The constructor builds the widgets and takes the length limit from the table
 * definition, showEvent puts the cursor in the box, and btnOKClick tidies the text before
 * accepting. The opener reads the result from edtClothesNo after the dialog closes.
 */
#include "counter/sales/uClothesNoInput.h"

#include "counter/tables/uSystSal_Clothes.h"

#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmClothesNoInput::TfrmClothesNoInput(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmClothesNoInput"));
    setWindowTitle(QStringLiteral("衣物编号输入"));

    auto* label = new QLabel(QStringLiteral("衣服编号"), this);
    edtClothesNo = new QLineEdit(this);
    edtClothesNo->setObjectName(QStringLiteral("edtClothesNo"));
    // No longer than the garment's tag number column holds.
    if (const tables::Column* c = counter::TtSal_Clothes::Definition().schema.find(QStringLiteral("sSeqNo")))
        edtClothesNo->setMaxLength(c->length);
    label->setBuddy(edtClothesNo);

    // Enter is "确定" (the default button); Esc is "取消".
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmClothesNoInput::btnOKClick);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Without this, Cancel would become the default button while it has the focus, and Enter would
    // then cancel instead of confirming.
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edtClothesNo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    setFixedSize(300, 100);
}

void TfrmClothesNoInput::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Done at each show, so a dialog opened again takes scanner input at once, whichever widget
    // had the focus before.
    edtClothesNo->setFocus();
}

void TfrmClothesNoInput::btnOKClick()
{
    // Blanks around a number (a scanner's or a slip of the thumb) are not part of it.
    const QString number = edtClothesNo->text().trimmed();
    if (number.isEmpty()) {
        ui::showMessage(QStringLiteral("请输入衣服编号"), this);
        edtClothesNo->setFocus();
        return;
    }
    // The opener reads the edit box itself, so the trimmed number has to go back into it before
    // accept().
    edtClothesNo->setText(number);
    accept();
}
