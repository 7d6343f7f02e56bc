#pragma once
// Asks for the first operator of a new shop database: a name and a password
// typed twice. The operator gets number 001 and the manager group.

#include "counter/core/uBase.h"

class QLineEdit;
class QPushButton;

class TfrmFirstOperator : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmFirstOperator(QWidget* owner = nullptr);

    QLineEdit* edtName = nullptr;
    QLineEdit* edtPsw = nullptr;
    QLineEdit* edtPsw2 = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    // Closes with OK when a name and two equal, non-empty passwords are typed.
    void btnOkClick();
};
