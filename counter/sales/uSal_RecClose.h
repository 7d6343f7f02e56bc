#pragma once
// "收银员交班": the cashier's hand-over. Shows the sums of the shift since
// the last close, closes it ("结账") and prints the closing text.

#include "counter/core/uBase.h"

#include <memory>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class TShiftClose;
enum class TShiftCloseMode;

// The read-only, fixed-pitch box of a closing text, and the notes on its
// sums that stand beside it.
QPlainTextEdit* NewShiftTextBox(QWidget* parent);
QVBoxLayout* NewShiftTextNotes(QWidget* parent);

class TfrmSal_RecClose : public TfrmBase {
    Q_OBJECT
public:
    TfrmSal_RecClose(QWidget* owner, int functionId, const QString& caption);
    ~TfrmSal_RecClose() override;

    QRadioButton* rbPosAndEmp = nullptr;
    QRadioButton* rbEmployee = nullptr;
    QRadioButton* rbPos = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QCheckBox* chkPrint = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* bbPrint = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    void Preview();
    void btnSaveClick();
    void bbPrintClick();
    void chkPrintClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TShiftCloseMode mode() const;
    void run(int save);

    std::unique_ptr<TShiftClose> close_;
    bool shown_ = false;
};
