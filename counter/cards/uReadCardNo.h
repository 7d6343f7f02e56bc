#pragma once
// "请刷卡": the member card number typed or swiped, with the card password
// when this POS asks for card passwords.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmReadCardNo : public QDialog {
    Q_OBJECT
public:
    // askPassword: the POS asks for card passwords ([Pos] PswMk 1); the
    // password is then checked against the card before the dialog closes.
    explicit TfrmReadCardNo(QWidget* owner = nullptr, bool askPassword = false);

    QLineEdit* edtCardNo = nullptr; // "卡号"
    QLineEdit* edtPsw = nullptr;    // "密码"
    QPushButton* bbOk = nullptr;
    QPushButton* bbCancel = nullptr;

    // The card number given; empty when cancelled.
    QString CardNo() const { return result_; }
    // True when the card's password was given and right.
    bool PasswordChecked() const { return checked_; }

public slots:
    void bbOkClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Closes with the number, after checking its password when asked to.
    void finish(bool checkPassword);

    static constexpr int kMaxPasswordTries = 5;
    bool askPassword_;
    QString triedCard_;
    int wrongTries_ = 0;
    QString result_;
    bool checked_ = false;
};
