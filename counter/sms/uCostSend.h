#pragma once
// "短信发送": the notice of a card payment or top-up for the clerk to check
// and send.

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class TfrmCostSend : public QDialog {
    Q_OBJECT
public:
    // mode 0: top-up notice, 1: spending notice.
    TfrmCostSend(QWidget* owner, int mode, const QString& text, const QString& mobile);

    QPlainTextEdit* memText = nullptr;   // "短信内容"
    QPlainTextEdit* memMobile = nullptr; // "电话号码", one number a line
    QCheckBox* chkAuto = nullptr;        // "自动提示"
    QPushButton* btnSend = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    void chkAutoClick();
    void btnSendClick();

private:
    QString folder() const;
    int mode_ = 0;
};
