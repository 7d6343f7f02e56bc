#pragma once
// The operator's password, asked before a guarded action (the cash drawer).

#include "counter/core/uBase.h"

#include <functional>

class QAction;
class QLineEdit;
class QPushButton;

class TfrmCheckPsw : public TfrmBase {
    Q_OBJECT
public:
    // checkPassword answers whether the typed text is the logged-in operator's
    // password (the data module's operator password check); a failing query
    // may throw db::Error.
    using PasswordCheck = std::function<bool(const QString& password)>;
    TfrmCheckPsw(QWidget* owner, PasswordCheck checkPassword);

    QString AcceptedPassword; // the typed text, after a correct password

    QLineEdit* edtPsw = nullptr;
    QAction* acOK = nullptr;
    QPushButton* btnOK = nullptr;

public slots:
    // OK: a correct password closes the dialog accepted; a wrong one shows
    // "密码错误" and the dialog stays.
    void acOKExecute();

private:
    PasswordCheck check_;
};
