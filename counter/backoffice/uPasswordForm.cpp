/*
 * Adds a password typed twice to a table editor. Saving opens a transaction, lets the base form
 * write the row, hands the typed text to setPassword_ under the row's key and then commits both.
 * The two boxes follow the dataset: read-only unless a row is being edited, and emptied on
 * scrolling, on a cancel that ends the edit and after a commit.
 */
#include "counter/backoffice/uPasswordForm.h"

#include "counter/core/uDatabase.h"
#include "platform/db/Connection.h"
#include "platform/db/Failure.h"
#include "platform/ui/Dialogs.h"

#include <QFormLayout>
#include <QLineEdit>

std::vector<TTableFormBox> PersonBoxes()
{
    TTableFormBox sex = TTableFormBox::Of("性别", "nSex", TTableFormBox::Lookup);
    sex.items = {{QStringLiteral("女"), 0}, {QStringLiteral("男"), 1}};
    return {TTableFormBox::Of("工号", "sEmployeeID"),
            TTableFormBox::Of("姓名", "sEmployeeName"),
            sex,
            TTableFormBox::Of("身份证号", "sIDCard"),
            TTableFormBox::Of("地址", "sAddress"),
            TTableFormBox::Of("邮编", "sPostCode"),
            TTableFormBox::Of("电话", "sTel")};
}

TfrmPasswordTableForm::TfrmPasswordTableForm(QWidget* owner, int functionId, const QString& titleText,
                                             const TTableFormDesc& desc, int maxLength, TSetPassword setPassword)
    : TfrmTableForm(owner, functionId, titleText, desc), setPassword_(std::move(setPassword))
{
    edtPsw = new QLineEdit(this);
    edtConfirm = new QLineEdit(this);
    for (QLineEdit* e : {edtPsw, edtConfirm}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(maxLength);
        e->setReadOnly(true);
    }
    edtPsw->setObjectName(QStringLiteral("sPsw"));
    edtConfirm->setObjectName(QStringLiteral("edtConfirm"));
    Panel()->addRow(QStringLiteral("密码"), edtPsw);
    Panel()->addRow(QStringLiteral("确认"), edtConfirm);
}

void TfrmPasswordTableForm::QBaseInfoAfterScroll()
{
    TfrmTableForm::QBaseInfoAfterScroll();
    // edtPsw is null until the constructor body has made it.
    if (!edtPsw)
        return;
    edtPsw->clear();
    edtConfirm->clear();
}

bool TfrmPasswordTableForm::QBaseInfoBeforePost()
{
    if (!TfrmTableForm::QBaseInfoBeforePost())
        return false;
    // Two empty boxes are equal, so a row can be posted without a new password.
    if (edtPsw->text() != edtConfirm->text()) {
        ui::showMessage(QStringLiteral("密码不一致"), this);
        return false;
    }
    return true;
}

void TfrmPasswordTableForm::acSaveExecute()
{
    db::Connection& c = dmDatabase->adoCnn;
    // Taken before the base save, because a scroll during it would empty the boxes.
    const QString password = edtPsw->text();
    // The row and its password hash are written together or not at all.
    db::Transaction t(c);
    TfrmTableForm::acSaveExecute();
    if (QBaseInfo.Editing())
        return; // abandoned or failed: nothing written
    // Read after the row is posted, so a key changed in this edit is the one used.
    const QString key = QBaseInfo.FieldValue(QBaseInfo.Table().primaryKey.value(0)).toString();
    // An empty password skips the call; a refused one takes the row's changes back too.
    if (!password.isEmpty() && !setPassword_(c, key, password)) {
        t.rollback();
        try {
            QBaseInfo.Open(); // show the rows as they are stored
        } catch (const db::Error&) {
        }
        return;
    }
    if (!t.commit()) {
        ui::showMessage(db::failureMessage(QStringLiteral("保存失败"), t.failure()), this);
        return;
    }
    edtPsw->clear();
    edtConfirm->clear();
}

void TfrmPasswordTableForm::acCancelExecute()
{
    TfrmTableForm::acCancelExecute();
    // If the base form kept the row in edit, the typed text stays as well.
    if (!QBaseInfo.Editing()) {
        edtPsw->clear();
        edtConfirm->clear();
    }
}

void TfrmPasswordTableForm::dsBaseInfoStateChange()
{
    TfrmTableForm::dsBaseInfoStateChange();
    if (!edtPsw)
        return;
    edtPsw->setReadOnly(!QBaseInfo.Editing());
    edtConfirm->setReadOnly(!QBaseInfo.Editing());
}
