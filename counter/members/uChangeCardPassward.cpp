/*
 * Sets a new password on a member card's row, either after checking the old one or by an
 * operator's right. Both buttons first run checkNew on the boxes, then their own permission test,
 * and meet in change, which writes in one transaction. The count of wrong old passwords belongs to
 * the dialog and is touched only by the path that asks for the old one.
 */
#include "counter/members/uChangeCardPassward.h"

#include "counter/core/uBase.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uRights.h"
#include "counter/members/uCardFormKit.h"
#include "counter/tables/uSystCst_Card.h"
#include "platform/db/Failure.h"
#include "platform/ui/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace counter {

TfrmChangeCardPassward::TfrmChangeCardPassward(QWidget* owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmChangeCardPassward"));
    setWindowTitle(QStringLiteral("修改密码"));
    auto* grid = new QGridLayout;
    edtCardNo = AddBox(grid, 0, 0, QStringLiteral("卡号"), QStringLiteral("edtCardNo"));
    edtOldPsw = AddBox(grid, 1, 0, QStringLiteral("旧密码"), QStringLiteral("edtOldPsw"));
    edtPsw = AddBox(grid, 2, 0, QStringLiteral("新密码"), QStringLiteral("edtPsw"));
    edtConf = AddBox(grid, 3, 0, QStringLiteral("密码确认"), QStringLiteral("edtConf"));
    for (QLineEdit* e : {edtOldPsw, edtPsw, edtConf})
        e->setEchoMode(QLineEdit::Password);
    btnSave = NewButton(this, QStringLiteral("修改"), QStringLiteral("btnSave"));
    BitBtn1 = NewButton(this, QStringLiteral("强制修改"), QStringLiteral("BitBtn1"));
    btnCancel = NewButton(this, QStringLiteral("取消"), QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnSave, BitBtn1, btnCancel})
        buttons->addWidget(b);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, &TfrmChangeCardPassward::btnSaveClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmChangeCardPassward::BitBtn1Click);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Tests only what both buttons need; the old password is left out because the forced change does
// not use it. The two new entries must match exactly, so a difference in case or a trailing blank
// is refused.
bool TfrmChangeCardPassward::checkNew()
{
    if (edtCardNo->text().isEmpty()) {
        ui::showMessage(QStringLiteral("请输入卡号"), this);
        return false;
    }
    if (edtPsw->text().isEmpty()) {
        ui::showMessage(QStringLiteral("请输入新密码"), this);
        return false;
    }
    if (edtPsw->text() != edtConf->text()) {
        ui::showMessage(QStringLiteral("密码不一致"), this);
        return false;
    }
    return true;
}

// Does no permission test of its own: a caller must have passed checkNew and then either the old
// password or the right. Success is reported only after the commit; a refused update, a failed
// commit and a database error each leave before that message.
void TfrmChangeCardPassward::change()
{
    TdmDatabase& dm = *dmDatabase;
    TtCst_Card cards(dm.adoCnn);
    try {
        db::Transaction tx(dm.adoCnn);
        if (!cards.UpdatePassword(edtCardNo->text(), edtPsw->text()))
            return; // its box has said why; the guard rolls back
        if (!tx.commit()) {
            ui::showMessage(db::failureMessage(QStringLiteral("密码修改失败：数据提交失败"), tx.failure()), this);
            return;
        }
    } catch (const db::Error& e) {
        ui::showMessage(QStringLiteral("密码修改失败：") + e.text(), this);
        return;
    }
    ui::showMessage(QStringLiteral("密码修改成功"), this);
}

void TfrmChangeCardPassward::btnSaveClick()
{
    if (!checkNew())
        return;
    // Stays false unless the check really ran and matched. A database error returns before the
    // count below, so it does not use up one of the tries.
    bool right = false;
    if (!TfrmBase::RunShowingDbError(
            this, [&] { right = dmDatabase->CheckCardPassword(edtCardNo->text(), edtOldPsw->text()); }))
        return;
    if (!right) {
        // Guessing is limited: the fifth wrong old password, whatever card
        // numbers were typed, closes the dialog.
        if (++wrongTries_ >= kMaxPasswordTries) {
            ui::showMessage(QStringLiteral("密码错误次数过多，请稍后再试"), this);
            reject();
            return;
        }
        ui::showMessage(QStringLiteral("密码错误"), this);
        return;
    }
    change();
}

// The old password box is ignored here. The right and the card's existence are read together, but
// the right is judged first, so an operator without it is not told whether the number exists.
void TfrmChangeCardPassward::BitBtn1Click()
{
    if (!checkNew())
        return;
    bool allowed = false;
    bool exists = false;
    if (!TfrmBase::RunShowingDbError(this, [&] {
            allowed = HasRight(dmDatabase->OperatorRoleID, FunctionNo::ForceCardPassword);
            exists = TtCst_Card(dmDatabase->adoCnn).RecordExists(edtCardNo->text());
        }))
        return;
    if (!allowed) {
        ui::showMessage(QStringLiteral("您没有权限"), this);
        return;
    }
    // A password for a card that has no row would be reported set and kept nowhere.
    if (!exists) {
        ui::showMessage(QStringLiteral("该卡号不存在"), this);
        return;
    }
    change();
}

} // namespace counter
