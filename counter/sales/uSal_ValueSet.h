#pragma once
// The value dialog "保值洗": the declared value of a garment washed insured,
// whose fee is the shown rate (a percentage) of that value.

#include "counter/sales/uAmountEntry.h"
#include "platform/types/Currency.h"

class TfrmSal_ValueSet : public TfrmAmountEntry {
    Q_OBJECT
public:
    explicit TfrmSal_ValueSet(QWidget* owner = nullptr);

    // In, before the dialog is shown: the rate in percent.
    Currency cRate;
    // Out: the declared value; 0 when cancelled.
    Currency cValue;

    QLabel* lblRate = nullptr; // "保值比率：" and the rate
    QLineEdit* edtValue = nullptr;

public slots:
    void FormShow() override;
    void btnOKClick() override;
    void btnCancelClick() override;
};
