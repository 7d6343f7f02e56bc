#pragma once
// The operators who log in at the counter. Their password is typed twice
// and stored as a salted hash made from the typed text; the boxes never show
// a stored password, and leaving them empty keeps it.

#include "counter/backoffice/uTableForm.h"

class QLineEdit;

class TfrmSys_Employee : public TfrmTableForm {
    Q_OBJECT
public:
    TfrmSys_Employee(QWidget* owner, int functionId, const QString& titleText);
    static const TTableFormDesc& Description();

    QLineEdit* edtPsw = nullptr;
    QLineEdit* edtConfirm = nullptr;

protected:
    bool QBaseInfoBeforePost() override;
    void QBaseInfoAfterScroll() override;
    void acSaveExecute() override;
    void acCancelExecute() override;
    void dsBaseInfoStateChange() override;
};
