#pragma once
// The operator's password, asked before a guarded action (the cash drawer).

#include "counter/core/uBase.h"

class QAction;
class QLineEdit;
class QPushButton;

class TfrmCheckPsw : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmCheckPsw(QWidget* owner = nullptr);

    QString AcceptedPassword; // the typed text, after a correct password

    QLineEdit* edtPsw = nullptr;
    QAction* acOK = nullptr;
    QPushButton* btnOK = nullptr;

public slots:
    // OK: the typed text is checked as the logged-in operator's password
    // (dmDatabase->CheckOperatorPassword); a correct one closes the dialog
    // accepted, a wrong one shows "密码错误" and the dialog stays.
    void acOKExecute();
};
