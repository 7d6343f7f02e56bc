/*
 * Shows the insured-wash rate, checks the typed value and hands it back in cValue. The caller sets
 * cRate first, since FormShow turns it into text; cValue is nonzero only through the OK path.
 */
#include "counter/sales/uSal_ValueSet.h"

#include "counter/sales/uSal_ServicePlusCalc.h"
#include "platform/ui/Dialogs.h"

#include <QLabel>
#include <QLineEdit>

TfrmSal_ValueSet::TfrmSal_ValueSet(QWidget* owner)
    : TfrmAmountEntry({QStringLiteral("frmSal_ValueSet"), QStringLiteral("保值洗"), QStringLiteral("lblRate"),
                       QString(), QStringLiteral("edtValue"), QString(), QStringLiteral("衣物价值")},
                      owner),
      lblRate(InfoLine()), edtValue(AmountEdit())
{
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
    // Set before accept(), so the value is ready when the dialog's run ends; a refused entry
    // leaves the dialog open.
    cValue = v.value;
    accept();
}

void TfrmSal_ValueSet::btnCancelClick()
{
    cValue = Currency();
    reject();
}
