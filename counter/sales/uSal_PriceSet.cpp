/*
 * Lets the clerk type one price inside a range. The caller fills the two bounds and cPrice, then
 * shows the dialog; FormShow puts them on screen and btnOKClick leaves the verdict to
 * CheckEnteredPrice.
 */
#include "counter/sales/uSal_PriceSet.h"

#include "counter/sales/uSal_PickerTexts.h"
#include "platform/ui/Dialogs.h"

#include <QLabel>
#include <QLineEdit>

TfrmSal_PriceSet::TfrmSal_PriceSet(QWidget* owner)
    : TfrmAmountEntry({QStringLiteral("frmSal_PriceSet"), QStringLiteral("价格"), QStringLiteral("lblRange"),
                       QStringLiteral("价格范围"), QStringLiteral("edtPrice"), QStringLiteral("0.00"),
                       QStringLiteral("请输入价格")},
                      owner),
      lblRange(InfoLine()), edtPrice(AmountEdit())
{
}

void TfrmSal_PriceSet::FormShow()
{
    lblRange->setText(pickers::PriceRangeText(cBottomPrice, cTopPrice));
    edtPrice->setText(cPrice.toString(2));
    edtPrice->setFocus();
    edtPrice->selectAll();
}

void TfrmSal_PriceSet::btnOKClick()
{
    const pickers::PriceEntry p = pickers::CheckEnteredPrice(edtPrice->text(), cBottomPrice, cTopPrice);
    // A refusal changes neither cPrice nor nOKFlag and keeps the dialog open for another try.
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
    // The price handed in is lost here, so a caller must test nOKFlag before using cPrice.
    cPrice = Currency();
    nOKFlag = 0;
    reject();
}
