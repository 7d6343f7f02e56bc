#pragma once
// The frame of the small dialogs that take one amount: a line of information,
// a captioned edit box for the amount, and "确定"/"取消" at the bottom right.
// Each dialog says what the line shows and how the typed text is checked.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmAmountEntry : public QDialog {
    Q_OBJECT
public:
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Fills the information line and puts the cursor into the edit box; runs
    // each time the dialog is shown.
    virtual void FormShow() = 0;
    // Takes the typed amount when it is right; otherwise says why and stays open.
    virtual void btnOKClick() = 0;
    virtual void btnCancelClick() = 0;

protected:
    struct TFrame {
        QString name; // the dialog's object name
        QString title;
        QString infoName;    // the information line's object name
        QString infoCaption; // the caption left of that line; empty: the line spans the row
        QString editName;    // the edit box's object name
        QString editText;    // what the edit box starts with
        QString editCaption;
    };
    TfrmAmountEntry(const TFrame& frame, QWidget* owner);

    QLabel* InfoLine() const { return info_; }
    QLineEdit* AmountEdit() const { return edit_; }

    void showEvent(QShowEvent* e) override;

private:
    QLabel* info_ = nullptr;
    QLineEdit* edit_ = nullptr;
};
