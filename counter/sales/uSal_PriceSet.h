#pragma once
// The price dialog "价格": a garment's price typed by hand within the bounds
// of its price row.

#include "counter/sales/uAmountEntry.h"
#include "platform/types/Currency.h"

class TfrmSal_PriceSet : public TfrmAmountEntry {
    Q_OBJECT
public:
    explicit TfrmSal_PriceSet(QWidget* owner = nullptr);

    // In, before the dialog is shown: the allowed range.
    Currency cTopPrice;
    Currency cBottomPrice;
    // In: the line's price, which the box opens on, selected so that what
    // the clerk types replaces it; out: the price taken, and 1 when one was.
    Currency cPrice;
    int nOKFlag = 0;

    QLabel* lblRange = nullptr;    // bottom "至" top
    QLineEdit* edtPrice = nullptr; // "请输入价格"

public slots:
    void FormShow() override;
    // Takes the typed price when it is a price within the range and not 0;
    // otherwise says why and stays open.
    void btnOKClick() override;
    void btnCancelClick() override;
};
