#pragma once
// The price dialog "价格": a garment's price typed by hand within the bounds
// of its price row.

#include "platform/types/Currency.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmSal_PriceSet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSal_PriceSet(QWidget* owner = nullptr);

    // In, before the dialog is shown: the allowed range.
    Currency cTopPrice;
    Currency cBottomPrice;
    // Out: the price taken, and 1 when one was.
    Currency cPrice;
    int nOKFlag = 0;

    QLabel* lblRange = nullptr;   // bottom "至" top
    QLineEdit* edtPrice = nullptr; // "请输入价格"
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    void FormShow();
    // Takes the typed price when it is a price within the range and not 0;
    // otherwise says why and stays open.
    void btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* e) override;
};
