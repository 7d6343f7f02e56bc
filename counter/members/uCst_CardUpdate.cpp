/*
 * Shows a contact card read in its old layout and, once the clerk confirms, has it converted. The
 * caller fills Card after building the window and before showing it; FormShow then copies it into
 * the labels, and btnSaveClick hands a copy of it to ConvertOldCard. Saving does not close the
 * window, which only the cancel button or the dialog's own closing does.
 */
#include "counter/members/uCst_CardUpdate.h"

#include "counter/core/uDatabase.h"
#include "counter/members/uCardForms.h"
#include "counter/tables/uCardError.h"
#include "platform/types/Currency.h"
#include "platform/ui/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCst_CardUpdate::TfrmCst_CardUpdate(QWidget* owner) : TfrmBase(owner), cards_(cardforms::NewCardObject(*dmDatabase))
{
    setObjectName(QStringLiteral("frmCst_CardUpdate"));
    setWindowTitle(QStringLiteral("卡升级"));
    auto* form = new QFormLayout;
    for (auto [label, caption] :
         {std::pair{&lbCardNo, "卡号："}, std::pair{&lbCardType, "卡类型："}, std::pair{&lbBalance, "卡余额："},
          std::pair{&lbName, "客户姓名："}, std::pair{&lbTel, "联系电话："}, std::pair{&lbShopNo, "所属店号："}}) {
        *label = new QLabel(this);
        form->addRow(QString::fromUtf8(caption), *label);
    }
    btnSave = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    // Buttons of a dialog are auto-default in Qt, so Enter would press one; a card must not be
    // converted by a stray Enter.
    btnSave->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, &TfrmCst_CardUpdate::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmCst_CardUpdate::btnCancelClick);
}

TfrmCst_CardUpdate::~TfrmCst_CardUpdate() = default;

void TfrmCst_CardUpdate::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    FormShow();
}

void TfrmCst_CardUpdate::FormShow()
{
    lbCardNo->setText(Card.sCardNo);
    lbCardType->setText(Card.sCardTypeName);
    lbBalance->setText((Card.cInputCash + Card.cFreeCost).toString(2));
    lbName->setText(Card.sCstName);
    lbTel->setText(Card.sTel);
    lbShopNo->setText(Card.sShopNo);
}

void TfrmCst_CardUpdate::btnSaveClick()
{
    TdmDatabase& dm = *dmDatabase;
    int result = 0;
    try {
        // ConvertOldCard works on a copy, so Card stays as it was read and a second click starts
        // again from the same input.
        counter::TtCst_CardRec r = Card;
        result = cards_->ConvertOldCard(dm.nICCom, dm.nICRate, r);
    } catch (const counter::ECardError& e) {
        ui::showMessage(e.text(), this);
    } catch (const db::Error& e) {
        ui::showMessage(e.text(), this);
    }
    // Only 5 counts as converted. After a thrown error result is still 0, so the failure text
    // follows the error's own message.
    ui::showMessage(result == 5 ? QStringLiteral("升级成功") : QStringLiteral("升级失败"), this);
}

void TfrmCst_CardUpdate::btnCancelClick() { reject(); }
