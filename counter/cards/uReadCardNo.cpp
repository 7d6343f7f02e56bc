/*
 * Asks for a card number and, where wanted, its password, and keeps the outcome for the caller to
 * read once the dialog has closed. The OK button and Enter in either box all lead to finish(). It
 * accepts the dialog with the number stored, or after a failed password leaves it open until the
 * tries run out. Only a password that passed the check sets checked_.
 */
#include "counter/cards/uReadCardNo.h"

#include "counter/core/uDatabase.h"
#include "platform/ui/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmReadCardNo::TfrmReadCardNo(QWidget* owner, bool askPassword) : QDialog(owner), askPassword_(askPassword)
{
    setWindowTitle(QStringLiteral("请刷卡"));
    auto* form = new QFormLayout;
    edtCardNo = new QLineEdit(this);
    edtPsw = new QLineEdit(this);
    edtPsw->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("卡号"), edtCardNo);
    form->addRow(QStringLiteral("密码"), edtPsw);
    bbOk = new QPushButton(QStringLiteral("确定"), this);
    bbCancel = new QPushButton(QStringLiteral("取消"), this);
    // With auto-default off, QDialog has no button of its own choosing for Enter to press; Enter
    // in the boxes belongs to eventFilter().
    bbOk->setAutoDefault(false);
    bbCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbOk);
    buttons->addWidget(bbCancel);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(buttons);
    connect(bbOk, &QPushButton::clicked, this, &TfrmReadCardNo::bbOkClick);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtCardNo->installEventFilter(this);
    edtPsw->installEventFilter(this);
}

void TfrmReadCardNo::showEvent(QShowEvent* e)
{
    // A caller can fill in the card number beforehand; the focus then starts in the password box.
    QDialog::showEvent(e);
    (edtCardNo->text().isEmpty() ? edtCardNo : edtPsw)->setFocus();
}

bool TfrmReadCardNo::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (watched == edtCardNo && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (askPassword_)
                edtPsw->setFocus();
            else
                bbOkClick();
            // Returning true swallows the key, so neither the box nor QDialog acts on the same
            // Enter again.
            return true;
        }
        // A password typed and confirmed with Enter is checked, also where
        // this POS does not ask for one.
        if (watched == edtPsw && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            finish(true);
            return true;
        }
        if (watched == edtCardNo && key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmReadCardNo::bbOkClick() { finish(askPassword_); }

void TfrmReadCardNo::finish(bool checkPassword)
{
    const QString number = edtCardNo->text().trimmed();
    if (checkPassword) {
        bool right = false;
        try {
            // An empty number, a missing data module and a database error all leave right false
            // and count as a wrong password.
            right = !number.isEmpty() && dmDatabase && dmDatabase->CheckCardPassword(number, edtPsw->text());
        } catch (const db::Error&) {
        }
        if (!right) {
            // Guessing is limited: the fifth wrong password for the same card
            // closes the dialog as cancelled.
            if (number != triedCard_) {
                triedCard_ = number;
                wrongTries_ = 0;
            }
            // Counted before comparing: tries 1 to 4 leave the dialog open, and the fifth makes 5
            // >= 5 and rejects.
            if (++wrongTries_ >= kMaxPasswordTries) {
                ui::showMessage(QStringLiteral("密码错误次数过多，该卡本次不能使用"), this);
                result_.clear();
                reject();
                return;
            }
            ui::showMessage(QStringLiteral("密码错误"), this);
            return;
        }
        checked_ = true;
    }
    // Without a password check an empty number is accepted too, so callers must test CardNo() and
    // not only the dialog's result.
    result_ = number;
    accept();
}
