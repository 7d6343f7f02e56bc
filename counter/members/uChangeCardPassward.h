#pragma once
// Changing a member card's password: with the old password, or forced by an
// operator who holds the right to. Only the card row changes, never the chip.

#include "counter/core/uBase.h"

class QLineEdit;
class QPushButton;

namespace counter {

class TfrmChangeCardPassward : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmChangeCardPassward(QWidget* owner = nullptr);

    static constexpr int kMaxPasswordTries = 5;

    QLineEdit *edtCardNo, *edtOldPsw, *edtPsw, *edtConf;
    QPushButton *btnSave, *BitBtn1, *btnCancel;

public slots:
    void btnSaveClick();
    void BitBtn1Click();

private:
    bool checkNew();
    void change();

    int wrongTries_ = 0;
};

} // namespace counter
