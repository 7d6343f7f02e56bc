/*
 * Carries a card, its type and its member between the tables, the card reader and the boxes of a
 * form that derives from it. The constructor makes the table objects but none of the boxes, so the
 * deriving form has to create each box, nameBox_ included, before it calls a method that uses it.
 * A read leaves its result in card_, ShowMember and TakeMember move the member's fields out to the
 * boxes and back, and PayDeposit asks how the deposit is split.
 */
#include "counter/members/uCardMemberForm.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uRights.h"
#include "counter/members/uCardForms.h"
#include "counter/members/uCardVoucher.h"
#include "counter/members/uPayInfo.h"
#include "counter/tables/uSystCst_CardType.h"
#include "counter/tables/uSystCst_Customer.h"
#include "platform/types/DateTime.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

using namespace counter;

TfrmCardMember::TfrmCardMember(QWidget* owner, int functionId, const QString& titleText, const QString& name,
                               const QString& caption)
    : TfrmBase(owner, functionId, titleText), cards_(cardforms::NewCardObject(*dmDatabase)),
      types_(std::make_unique<TtCst_CardType>(dmDatabase->adoCnn)),
      customers_(std::make_unique<TtCst_Customer>(dmDatabase->adoCnn))
{
    setObjectName(name);
    setWindowTitle(caption);
}

TfrmCardMember::~TfrmCardMember() = default;

void TfrmCardMember::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // Runs at each show event, also when a hidden window is shown again, so an override must bear
    // being run more than once.
    FormShow();
}

void TfrmCardMember::FillCardTypes() { cardforms::FillCardTypes(*types_, *cbCardType); }

// column counts pairs of caption and field: pair 1 puts its caption in grid column 2 and its
// widgets in grid column 3.
void TfrmCardMember::PutRow(QGridLayout* grid, int row, int column, const QString& caption,
                            std::initializer_list<QWidget*> widgets)
{
    auto* line = new QHBoxLayout;
    for (QWidget* w : widgets)
        line->addWidget(w);
    grid->addWidget(new QLabel(caption, this), row, column * 2);
    grid->addLayout(line, row, column * 2 + 1);
}

void TfrmCardMember::PutBirthday(QGridLayout* grid, int row, int column)
{
    // The list copies the pointers, so edtMonth and edtDay must have been made before this call.
    PutRow(grid, row, column, QStringLiteral("生日"),
           {edtMonth, new QLabel(QStringLiteral("月"), this), edtDay, new QLabel(QStringLiteral("日"), this)});
}

void TfrmCardMember::ApplyAmountRights()
{
    const int role = dmDatabase->OperatorRoleID;
    // The right switches the enabled state while ShowTypeAmounts switches read-only; the two are
    // independent, and an amount can be typed only when both allow it.
    edtInputCash->setEnabled(HasRight(role, FunctionNo::ChangeTopUpAmount));
    edtFreeCost->setEnabled(HasRight(role, FunctionNo::ChangeTopUpGift));
}

void TfrmCardMember::ShowTypeAmounts(const TtCst_CardTypeRec& type)
{
    edtInputCash->setText(cardforms::MoneyText(type.cInputCash));
    edtFreeCost->setText(cardforms::MoneyText(type.cFreeCost));
    // Any value of nModifyAmt other than 0 locks both amounts to what the type gives.
    edtInputCash->setReadOnly(type.nModifyAmt != 0);
    edtFreeCost->setReadOnly(type.nModifyAmt != 0);
}

void TfrmCardMember::ShowMember(const TtCst_CustomerRec& member)
{
    const QDate birthday = member.dtBirthDay.date();
    nameBox_->setText(member.sName);
    // Only 1 selects the first entry; every other value selects the second, and TakeMember turns
    // that back into 0.
    cbSex->setCurrentIndex(member.nSex == 1 ? 0 : 1);
    edtIdentityCard->setText(member.sIDCard);
    edtZip->setText(member.sPostCode);
    edtTel->setText(member.sTel1);
    // A missing birthday leaves the boxes empty; without the test they would show 0. The year has
    // no box, so the caller of TakeMember must supply a complete date.
    edtMonth->setText(member.dtBirthDay.isValid() ? QString::number(birthday.month()) : QString());
    edtDay->setText(member.dtBirthDay.isValid() ? QString::number(birthday.day()) : QString());
    edtAddress->setText(member.sAddress);
}

// Overwrites only the fields that have a box; whatever else the caller put in member, such as its
// number, stays.
void TfrmCardMember::TakeMember(TtCst_CustomerRec& member, const QDate& birthday) const
{
    member.sName = nameBox_->text();
    member.nSex = cbSex->currentIndex() == 0 ? 1 : 0;
    member.dtBirthDay = dates::startOfDay(birthday);
    member.sIDCard = edtIdentityCard->text();
    member.sAddress = edtAddress->text();
    member.sPostCode = edtZip->text();
    member.sTel1 = edtTel->text();
}

// card_ is replaced whatever the outcome, so a caller has to look at the result before it relies
// on CurrentCard().
cardforms::TReadResult TfrmCardMember::ReadCard(const QString& cardNo)
{
    TtCst_CardRec r;
    const cardforms::TReadResult res =
        cardforms::ReadMemberCard(*dmDatabase, *cards_, this, edtCardNo->text(), r, cardNo);
    card_ = r; // a read that finds nothing leaves no card behind
    return res;
}

// Without a deposit, or when the clerk cancels, cashPart and creditPart are not touched; the
// caller has to start them at zero.
bool TfrmCardMember::PayDeposit(const Currency& deposit, Currency& cashPart, Currency& creditPart)
{
    if (deposit <= Currency())
        return true;
    TfrmPayInfo pay(this);
    // Captioned for what it pays: "发卡" for an issue, "卡充值" for a top-up.
    pay.setWindowTitle(windowTitle());
    pay.NeedPay = deposit;
    if (ui::execModal(pay) != QDialog::Accepted)
        return false;
    cashPart = pay.CashPay;
    creditPart = pay.CreditPay;
    return true;
}

// lines is called only when there is something to print, and must then hold a function.
void TfrmCardMember::PrintVoucher(int copies, const QString& jobName,
                                  const std::function<QStringList(const cardvoucher::THead&)>& lines)
{
    if (copies <= 0)
        return;
    TdmDatabase& dm = *dmDatabase;
    const QString error = cardvoucher::Print(lines(cardvoucher::HeadOf(dm)), copies, dm.nPrintor, jobName);
    if (!error.isEmpty())
        ui::showMessage(error, this);
}
