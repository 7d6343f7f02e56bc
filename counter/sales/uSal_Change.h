#pragma once
// "提示": the change to hand back after a cash sale.

#include <QDialog>

class Currency;
class QLineEdit;
class QPushButton;

class TfrmSal_Change : public QDialog {
    Q_OBJECT
public:
    TfrmSal_Change(QWidget* owner, const Currency& change);
    QLineEdit* edtChange = nullptr;
    QPushButton* btnOk = nullptr;

protected:
    void mousePressEvent(QMouseEvent* e) override;
};
