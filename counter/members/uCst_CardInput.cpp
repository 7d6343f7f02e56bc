/*
 * Puts money on an existing member card and corrects the details of the member who holds it. A
 * read fills card_, member_ and the read-only boxes, and both writes, the top-up and the
 * correction, need such a read first. Each write asks the clerk and then reads the medium again
 * through rereadCard, so the record it changes comes from the chip or the row and not from the
 * window. TCardTopUp does the saving. After a top-up the card is read once more for the window,
 * while a correction just takes over the records it saved.
 */
#include "counter/members/uCst_CardInput.h"

#include "counter/cards/uCardAmounts.h"
#include "counter/cards/uCardChip.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "counter/core/uMoneyBox.h"
#include "counter/members/uCardFormKit.h"
#include "counter/members/uCardForms.h"
#include "counter/members/uCardTopUp.h"
#include "counter/members/uCardVoucher.h"
#include "counter/tables/uCardError.h"
#include "counter/tables/uSystCst_CardHanged.h"
#include "counter/tables/uSystCst_CardType.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

using namespace counter;

TfrmCst_CardInput::TfrmCst_CardInput(QWidget* owner, int functionId, const QString& titleText)
    : TfrmCardMember(owner, functionId, titleText, QStringLiteral("frmCst_CardInput"), QStringLiteral("卡充值"))
{
    // With true the box only shows a figure of the card; those boxes are left out of the tab order
    // below.
    const auto edit = [this](bool readOnly) {
        auto* e = new QLineEdit(this);
        e->setReadOnly(readOnly);
        return e;
    };
    // The number is typed (or the card read) here: Enter reads the card.
    edtCardNo = edit(false);
    edtCardType = edit(true);
    edtCardAmt = edit(true);
    edtCardFree = edit(true);
    edtRegDate = edit(true);
    edtActive = edit(true);
    edtValue = edit(true);
    edtInputCash = edit(false);
    edtFreeCost = edit(false);
    money::MakeBox(edtInputCash);
    money::MakeBox(edtFreeCost);
    dtpActive = new QDateEdit(this);
    dtpActive->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpActive->setCalendarPopup(true);
    // Today stands here until a card with an end of validity is read; ShowCustomer leaves the date
    // alone for a card without one.
    dtpActive->setDate(Clock::today());
    rb1 = new QRadioButton(QStringLiteral("无限期"), this);
    rb2 = new QRadioButton(QStringLiteral("有限期"), this);
    // The two radio buttons share this window as parent, so Qt lets only one be checked. Starting
    // with rb2 matches the picker, which starts enabled.
    rb2->setChecked(true);
    cbCardType = new QComboBox(this);
    edtCstName = edit(false);
    // nameBox_ is inherited and points at this same widget, so whatever the base class does with
    // it shows in edtCstName.
    nameBox_ = edtCstName;
    edtTel = edit(false);
    edtIdentityCard = edit(false);
    edtAddress = edit(false);
    edtZip = edit(false);
    cbSex = new QComboBox(this);
    cbSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    edtMonth = edit(false);
    edtDay = edit(false);

    auto* grid = new QGridLayout;
    PutCaptioned(grid, 0, 0, QStringLiteral("卡号"), edtCardNo);
    PutCaptioned(grid, 0, 1, QStringLiteral("卡类型"), edtCardType);
    PutCaptioned(grid, 1, 0, QStringLiteral("剩余金额"), edtCardAmt);
    PutCaptioned(grid, 1, 1, QStringLiteral("剩余赠送"), edtCardFree);
    PutCaptioned(grid, 2, 0, QStringLiteral("发卡日期"), edtRegDate);
    PutCaptioned(grid, 2, 1, QStringLiteral("有效期"), edtActive);
    PutCaptioned(grid, 3, 0, QStringLiteral("积分"), edtValue);
    PutCaptioned(grid, 4, 0, QStringLiteral("底金"), edtInputCash);
    PutCaptioned(grid, 4, 1, QStringLiteral("赠送"), edtFreeCost);
    PutRow(grid, 5, 0, QStringLiteral("有效期"), {rb1, rb2, dtpActive});
    PutCaptioned(grid, 5, 1, QStringLiteral("新卡类型"), cbCardType);
    PutCaptioned(grid, 6, 0, QStringLiteral("客户姓名"), edtCstName);
    PutCaptioned(grid, 6, 1, QStringLiteral("联系电话"), edtTel);
    PutCaptioned(grid, 7, 0, QStringLiteral("车牌号"), edtIdentityCard);
    PutCaptioned(grid, 7, 1, QStringLiteral("性别"), cbSex);
    PutCaptioned(grid, 8, 0, QStringLiteral("邮编"), edtZip);
    PutBirthday(grid, 8, 1);
    grid->addWidget(new QLabel(QStringLiteral("地址"), this), 9, 0);
    grid->addWidget(edtAddress, 9, 1, 1, 3);

    suiButton2 = new QPushButton(QStringLiteral("充值(F2)"), this);
    suiButton3 = new QPushButton(QStringLiteral("读卡"), this);
    suiButton1 = new QPushButton(QStringLiteral("修改"), this);
    suiButton4 = new QPushButton(QStringLiteral("退出"), this);
    LayOutGridAndButtons(this, grid, {suiButton3, suiButton2, suiButton1, suiButton4});
    // Tab follows the window as it stands (the read-only figures are passed by).
    SetTabOrder({edtCardNo, edtInputCash, edtFreeCost, rb1, rb2, dtpActive, cbCardType, edtCstName, edtTel,
                 edtIdentityCard, cbSex, edtZip, edtMonth, edtDay, edtAddress, suiButton3, suiButton2, suiButton1,
                 suiButton4});

    connect(suiButton2, &QPushButton::clicked, this, &TfrmCst_CardInput::suiButton2Click);
    // From the amounts the clerk types, one key tops up, as F2 settles in the till.
    auto* topUpKey = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(topUpKey, &QShortcut::activated, this, [this] {
        // The shortcut calls the slot directly and not through the button, so a disabled button
        // would not stop it without this test.
        if (suiButton2->isEnabled())
            suiButton2Click();
    });
    connect(suiButton3, &QPushButton::clicked, this, &TfrmCst_CardInput::suiButton3Click);
    connect(suiButton1, &QPushButton::clicked, this, &TfrmCst_CardInput::suiButton1Click);
    connect(suiButton4, &QPushButton::clicked, this, &TfrmCst_CardInput::suiButton4Click);
    connect(rb1, &QRadioButton::clicked, this, &TfrmCst_CardInput::rb1Click);
    connect(edtCardNo, &QLineEdit::returnPressed, this, [this] { ReadMemberCard(); });
    // A number typed over the one read names another card: what is shown
    // of the card read before is no longer what a top-up would write.
    connect(edtCardNo, &QLineEdit::textEdited, this, [this] {
        // textEdited comes from typing only, not from setText or clear, so ReadMemberCard can fill
        // the number box without dropping the card it has just read. With no card held there is
        // nothing to drop.
        if (card_.sCardNo.isEmpty())
            return;
        // Only the card's record and its figures go; member_ and the member's boxes stay as they
        // are.
        card_ = TtCst_CardRec();
        for (QLineEdit* e : {edtCardType, edtCardAmt, edtCardFree, edtRegDate, edtActive, edtValue})
            e->clear();
    });
    connect(rb2, &QRadioButton::clicked, this, &TfrmCst_CardInput::rb1Click);

    RunShowingDbError([] { dmDatabase->LoadIoSettings(); });
}

TfrmCst_CardInput::~TfrmCst_CardInput() = default;

void TfrmCst_CardInput::FormShow()
{
    RunShowingDbError([this] {
        ApplyAmountRights();
        FillCardTypes();
    });
}

// Serves both radio buttons, as choosing either one changes whether the picker can be used.
void TfrmCst_CardInput::rb1Click() { dtpActive->setEnabled(!rb1->isChecked()); }

void TfrmCst_CardInput::suiButton3Click() { ReadMemberCard(); }

void TfrmCst_CardInput::suiButton4Click() { reject(); }

void TfrmCst_CardInput::ReadMemberCard(const QString& cardNo, const QString& whatFailed)
{
    RunShowingDbError(
        [&] {
            // The read comes before the clearing: if it throws, the window still shows the card it
            // showed before. A read that merely finds nothing goes on and leaves the boxes empty.
            const cardforms::TReadResult res = ReadCard(cardNo);
            // Whatever was shown before belongs to no card now.
            member_ = TtCst_CustomerRec();
            // clear() raises no textEdited, so card_, which ShowCustomer is about to show, is not
            // wiped by the handler set up in the constructor.
            for (QLineEdit* e : {edtCardNo, edtCardType, edtCardAmt, edtCardFree, edtRegDate, edtActive, edtValue})
                e->clear();
            // The types are filled again before ShowCustomer runs, because it looks up the card's
            // type through types_.
            if (res.upgraded)
                FillCardTypes();
            if (res.found)
                ShowCustomer();
        },
        whatFailed);
}

void TfrmCst_CardInput::ShowCustomer()
{
    // The number goes in first, so it is shown even when the type is not found and the figures
    // stay empty.
    edtCardNo->setText(card_.sCardNo);
    TtCst_CardTypeRec type;
    if (!types_->GetRecord(card_.nCardType, type)) {
        ui::showMessage(QStringLiteral("没有找到该卡类型，请查看卡类型设置"), this);
        return;
    }
    edtCardType->setText(type.sTypeName);
    edtCstName->setText(card_.sCstName);
    edtTel->setText(card_.sTel);
    edtCardAmt->setText(cardforms::MoneyText(card_.cInputCash));
    edtCardFree->setText(cardforms::MoneyText(card_.cFreeCost));
    edtValue->setText(QString::number(card_.nValue));
    edtRegDate->setText(card_.dtRegDate.toString(QStringLiteral("yyyy-MM-dd")));
    if (card_.dtValidity.isValid())
        dtpActive->setDate(card_.dtValidity.date());
    // The card's own validity: a card without an end keeps none whatever
    // the picker shows.
    (card_.dtValidity.isValid() ? rb2 : rb1)->setChecked(true);
    // setChecked raises no clicked signal, so the picker is enabled or disabled by hand here.
    rb1Click();
    edtActive->setText(card_.dtValidity.isValid() ? card_.dtValidity.toString(QStringLiteral("yyyy-MM-dd"))
                                                  : QStringLiteral("无限期"));
    ShowTypeAmounts(type);
    // For a card without a member number, member_ stays the empty record that ReadMemberCard put
    // there, and updateMember starts from that.
    if (!card_.sCstNo.isEmpty() && customers_->GetRecord(card_.sCstNo, member_))
        ShowMember(member_);
}

// Reads the card again by its medium just before a write, so the write starts
// from what the chip (or, for a number-only card, the row) holds now.
bool TfrmCst_CardInput::rereadCard(TtCst_CardRec& fresh)
{
    TdmDatabase& dm = *dmDatabase;
    const QString shown = edtCardNo->text();
    fresh = TtCst_CardRec();
    // The number is emptied explicitly because the check after the switch takes an empty one to
    // mean that no card was found.
    fresh.sCardNo.clear();
    try {
        // card_ is used only for the kind of medium; what the medium holds now goes into fresh.
        // Each kind has its own read, and the checks after the switch hold for all of them.
        switch (card_.nICCard) {
        case 1: {
            if (!cards_->IsIcCardPresent(dm.nICCom, dm.nICRate)) {
                ui::showMessage(QStringLiteral("请插卡"), this);
                return false;
            }
            const int result = cards_->ReadCard(dm.nICCom, dm.nICRate, fresh);
            // Only result 5 with a number on the chip goes on. A 4, or a 5 without a number, is
            // told as a blank card, and other results end at the next test.
            if (result == 4 || (result == 5 && fresh.sCardNo.isEmpty())) {
                ui::showMessage(QStringLiteral("该卡是空卡"), this);
                return false;
            }
            if (result != 5)
                return false;
            if (fresh.nRecState == 3) {
                ui::showMessage(QStringLiteral("请先升级卡"), this);
                return false;
            }
            // Another card may have been put on the reader since the window was filled. Without
            // this test the money confirmed for the shown card would go onto that one.
            if (fresh.sCardNo != shown) {
                ui::showMessage(QStringLiteral("卡号不一致，请重新读卡"), this);
                return false;
            }
            // fresh began as a new record, so the medium is set here for the code that writes the
            // card.
            fresh.nICCard = 1;
            break;
        }
        case 2:
            if (cardchip::ReadMifare(dm, *cards_, fresh) != 5) {
                ui::showMessage(QStringLiteral("读卡失败!"), this);
                return false;
            }
            if (fresh.sCardNo != shown) {
                ui::showMessage(QStringLiteral("卡号不一致"), this);
                return false;
            }
            fresh.nICCard = 2;
            break;
        // The result of GetRecord is not looked at: a record without a number is refused just
        // after the switch.
        default: cards_->GetRecord(shown, fresh); break;
        }
    } catch (const ECardError& e) {
        // Card errors are told here and end as false. Other exceptions pass on to the
        // RunShowingDbError of the calling slot.
        ui::showMessage(e.text(), this);
        return false;
    }
    if (fresh.sCardNo.isEmpty()) {
        ui::showMessage(QStringLiteral("该卡不存在"), this);
        return false;
    }
    return true;
}

void TfrmCst_CardInput::suiButton2Click()
{
    RunShowingDbError([this] { topUp(); });
}

// The order matters: refusals first, then the clerk's yes, the fresh read, the payment, and only
// then the write. Up to TopUp a return leaves the card's balance as it was; after it the money is
// saved, and the remaining steps only tell, print and refresh.
void TfrmCst_CardInput::topUp()
{
    TdmDatabase& dm = *dmDatabase;
    if (!dm.CheckClock())
        return;
    // A number that was only typed is not enough, since card_ is filled by a read.
    if (edtCardNo->text().isEmpty() || card_.sCardNo.isEmpty()) {
        ui::showMessage(QStringLiteral("请读卡"), this);
        return;
    }
    // The blacklist is asked at the moment of the top-up, as another counter may have entered the
    // card after it was read here. 0 is lost and 1 is returned; other answers let the top-up go
    // on.
    const int hang = TtCst_CardHanged(dm.adoCnn).GetHangType(edtCardNo->text());
    if (hang == 0 || hang == 1) {
        ui::showMessage(hang == 0 ? QStringLiteral("该卡已挂失") : QStringLiteral("该卡已经退卡"), this);
        return;
    }
    // Both amounts are parsed once, before the question, so what the clerk confirms is exactly
    // what is written even though the boxes stay editable.
    const std::optional<Currency> deposit = cardamounts::Parse(edtInputCash->text());
    const std::optional<Currency> gift = cardamounts::Parse(edtFreeCost->text());
    if (!deposit || !gift) {
        ui::showMessage(QStringLiteral("金额转换错误"), this);
        return;
    }
    // A top-up says what it puts on the card before the clerk confirms it.
    if (!cardforms::AskYesNo(this, cardforms::CardQuestion(QStringLiteral("是否充值"), card_.sCardNo,
                                                           {cardforms::AmountPart(QStringLiteral("充值金额"), *deposit),
                                                            cardforms::AmountPart(QStringLiteral("赠送金额"), *gift)})))
        return;
    TCardTopUpInput in;
    if (!rereadCard(in.card))
        return;
    in.deposit = *deposit;
    in.gift = *gift;
    // Splits the deposit into its cash and credit parts. It runs before the write, so a payment
    // that is not completed ends the top-up with nothing saved.
    if (!PayDeposit(in.deposit, in.cashPart, in.creditPart))
        return;
    // The position in the box is used as the position in types_, so both lists must hold the same
    // types in the same order. With nothing chosen the index is -1 and newType keeps its default.
    const int typeIndex = cbCardType->currentIndex();
    if (typeIndex >= 0 && typeIndex < types_->Count())
        in.newType = types_->Record(typeIndex).nTypeNo;
    in.newEnd = dtpActive->date();

    TCardTopUp action(dm, *cards_);
    if (!action.TopUp(in))
        return;
    // One figure serves both the text message and the voucher, so the two agree.
    const Currency balance = in.card.cInputCash + in.card.cFreeCost;
    dm.NotifyBySms(cardamounts::TopUpNotice(in.card.sCardNo, in.deposit, in.gift, balance, Clock::today()),
                   in.card.sTel, 0);
    // A top-up with only a gift, say deposit 0 and gift 50, brings in no money and leaves the
    // drawer shut.
    if (dm.nBoxFlag == 1 && in.deposit > Currency())
        KickCashDrawer();
    // Must come before ReadMemberCard, which clears the number and type boxes that the voucher
    // takes its text from.
    PrintTopUpVoucher(in, balance);
    ui::showMessage(QStringLiteral("充值成功"), this);
    WorkSaved(); // what was typed is on the card: closing drops nothing
    // The top-up is saved whatever the read for the window meets.
    ReadMemberCard(in.card.sCardNo, QStringLiteral("充值已保存，但重新读取卡信息失败，请重新读卡查看余额"));
}

void TfrmCst_CardInput::PrintTopUpVoucher(const TCardTopUpInput& in, Currency balanceAfter)
{
    // The member and card texts are those on the window, while the money comes from the values
    // given to the write, not from the amount boxes.
    const cardvoucher::TTopUp v{.name = edtCstName->text(),
                                .tel = edtTel->text(),
                                .cardNo = edtCardNo->text(),
                                .typeName = edtCardType->text(),
                                .deposit = in.deposit,
                                .gift = in.gift,
                                .balanceAfter = balanceAfter};
    PrintVoucher(dmDatabase->nCardInputs, QStringLiteral("card-topup-") + v.cardNo,
                 [&](const cardvoucher::THead& h) { return cardvoucher::TopUpLines(h, v); });
}

void TfrmCst_CardInput::suiButton1Click()
{
    RunShowingDbError([this] { updateMember(); });
}

void TfrmCst_CardInput::updateMember()
{
    TdmDatabase& dm = *dmDatabase;
    const std::optional<QDate> birthday = cardamounts::Birthday(edtMonth->text(), edtDay->text());
    if (!birthday) {
        ui::showMessage(QStringLiteral("生日格式输入错误"), this);
        return;
    }
    if (card_.sCardNo.isEmpty()) {
        ui::showMessage(QStringLiteral("请读卡"), this);
        return;
    }
    // Works on a copy: a No, a failed read or a failed write leaves member_ as it was.
    TtCst_CustomerRec member = member_;
    TakeMember(member, *birthday);
    if (!cardforms::AskYesNo(this, QStringLiteral("是否修改会员信息")))
        return;
    TtCst_CardRec before;
    if (!rereadCard(before))
        return;
    // before and card differ only in name and telephone, so the balance is carried over from the
    // read made just now, not from the older card_.
    TtCst_CardRec card = before;
    card.sCstName = edtCstName->text();
    card.sTel = edtTel->text();
    TCardTopUp action(dm, *cards_);
    if (!action.UpdateMember(member, before, card))
        return;
    // Taken over only after the save, so a second correction starts from what was stored.
    member_ = member;
    card_ = card;
    WorkSaved();
    ui::showMessage(QStringLiteral("更新成功"), this);
}
