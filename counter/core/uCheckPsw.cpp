/*
 * Asks for a password and checks it against the logged-in operator through dmDatabase. Enter in
 * the box and a click on the button both trigger acOK, so acOKExecute is the one place where the
 * check runs. A match stores the text and accepts the dialog; a mismatch or a database error
 * leaves it open for another try.
 */
#include "counter/core/uCheckPsw.h"

#include "counter/core/uDatabase.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCheckPsw::TfrmCheckPsw(QWidget* owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmCheckPsw"));
    setWindowTitle(QStringLiteral("密码较验"));
    // Single border with a close box; closing by it cancels.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    acOK = new QAction(QStringLiteral("确定"), this);
    acOK->setObjectName(QStringLiteral("acOK"));
    connect(acOK, &QAction::triggered, this, &TfrmCheckPsw::acOKExecute);

    auto* label = new QLabel(QStringLiteral("密码"), this);
    edtPsw = new QLineEdit(this);
    edtPsw->setObjectName(QStringLiteral("edtPsw"));
    edtPsw->setEchoMode(QLineEdit::Password);
    label->setBuddy(edtPsw);
    connect(edtPsw, &QLineEdit::returnPressed, acOK, &QAction::trigger);

    btnOK = new QPushButton(acOK->text(), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAutoDefault(false); // Enter in the box runs OK once, through returnPressed
    connect(btnOK, &QPushButton::clicked, acOK, &QAction::trigger);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edtPsw, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    setFixedSize(260, 100);
    edtPsw->setFocus();
}

void TfrmCheckPsw::acOKExecute()
{
    const QString typed = edtPsw->text();
    // Stays false when there is no data module, which then reads as a wrong password.
    bool ok = false;
    // A failed query ends here, so that it is not reported as a wrong password as well.
    if (!RunShowingDbError(
            [&] { ok = dmDatabase && dmDatabase->CheckOperatorPassword(dmDatabase->OperatorID, typed); }))
        return;
    if (!ok) {
        ui::showMessage(QStringLiteral("密码错误"), this);
        return;
    }
    // Stored before accept(), whose signals run at once, so their handlers already find the text.
    AcceptedPassword = typed;
    accept();
}
