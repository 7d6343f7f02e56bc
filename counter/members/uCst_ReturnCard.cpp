/*
 * Takes a member card back at the counter and pays out some or all of its balance. Reading fills
 * card_ and the boxes; the return then reads the card a second time, compares it with the one
 * shown, checks the blacklist and the refund limit, and asks the clerk. ReturnCard gets that
 * second record, compares it with the locked row, writes the database rows and clears the card as
 * its last step. Only after it succeeds does the form print the voucher, open the drawer and block
 * a second return.
 */
#include "counter/members/uCst_ReturnCard.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "counter/core/uMoneyBox.h"
#include "counter/cards/uCardAmounts.h"
#include "counter/members/uCardFormKit.h"
#include "counter/members/uCardForms.h"
#include "counter/members/uCardOps.h"
#include "counter/members/uCst_CardUpdate.h"
#include "counter/cards/uCardChip.h"
#include "counter/cards/uReadCardNo.h"
#include "counter/tables/uCardError.h"
#include "counter/tables/RowLocks.h"
#include "counter/tables/uSystCst_CardExchange.h"
#include "counter/tables/uSystCst_CardHanged.h"
#include "counter/tables/uSystCst_CardType.h"
#include "counter/tables/uSystSal_MoneyBox.h"
#include "platform/ui/Dialogs.h"

#include <QLineEdit>
#include <QPushButton>

namespace counter {

TfrmCst_ReturnCard::TfrmCst_ReturnCard(QWidget* owner, int functionId, const QString& titleText)
    : TfrmCardLookup(owner, functionId, titleText, QStringLiteral("frmCst_ReturnCard"), QStringLiteral("退卡")),
      cards_(cardforms::NewCardObject(*dmDatabase))
{
    edtCost = AddBox(Grid(), 4, 1, QStringLiteral("退回金额"), QStringLiteral("edtCost"));
    // Any money paid out has to be typed. A zero refund is still a full return; it just leaves the
    // drawer alone.
    edtCost->setText(QStringLiteral("0.00"));
    money::MakeBox(edtCost);
    btnRead = NewButton(this, QStringLiteral("读卡"), QStringLiteral("btnRead"));
    btnHanged = NewButton(this, QStringLiteral("退卡"), QStringLiteral("btnHanged"));
    btnClose = NewButton(this, QStringLiteral("退出"), QStringLiteral("btnClose"));
    LayOutGridAndButtons(this, Grid(), {btnRead, btnHanged, btnClose});
    connect(btnRead, &QPushButton::clicked, this, &TfrmCst_ReturnCard::btnReadClick);
    connect(btnHanged, &QPushButton::clicked, this, &TfrmCst_ReturnCard::btnHangedClick);
    // Enter after the refund returns the card; the question with the amount
    // comes before anything is saved.
    connect(edtCost, &QLineEdit::returnPressed, this, [this] {
        // giveBack disables the button after a return. Enter calls the slot directly, so it has to
        // make the same test.
        if (btnHanged->isEnabled())
            btnHangedClick();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmCst_ReturnCard::~TfrmCst_ReturnCard() = default;

// The card in the contact reader; a card in an old layout is upgraded first.
bool TfrmCst_ReturnCard::readChip(TtCst_CardRec& r)
{
    TdmDatabase& dm = *dmDatabase;
    int result = cards_->ReadCard(dm.nICCom, dm.nICRate, r);
    if (result == 5 && (r.nRecState == 3 || r.nRecState == 4)) {
        TfrmCst_CardUpdate upgrade(this);
        upgrade.Card = r;
        ui::execModal(upgrade);
        // The record is emptied before the second read, so no value from the old layout is left
        // behind if that read fills only part of it.
        r = TtCst_CardRec();
        result = cards_->ReadCard(dm.nICCom, dm.nICRate, r);
        if (result == 5 && (r.nRecState == 3 || r.nRecState == 4))
            return false; // still the old layout: nothing to take back
    }
    if (result == 4)
        ui::showMessage(QStringLiteral("该卡是空卡!"), this);
    // Only a blank card gets a message here. Other failure codes give false without one, and the
    // caller stops with the form still empty.
    return result == 5;
}

void TfrmCst_ReturnCard::btnReadClick()
{
    TdmDatabase& dm = *dmDatabase;
    // Until a card is read whole, no card is shown: a return never works on
    // a card half read.
    const QString typedNo = edtCardNo->text();
    // The typed number was saved first because clearing the boxes wipes it, and it is still needed
    // when no chip is read.
    card_ = TtCst_CardRec();
    for (QLineEdit* box : {edtCardNo, edtCardType, edtName, edtTel, edtCardAmt, edtCardFree, edtRegDate, edtActive})
        box->clear();
    // Each early return in this block comes before card_ is set, so a read that is broken off
    // leaves no card to return.
    RunShowingDbError([&] {
        int numberOn = 0, contactOn = 0, mifareOn = 0;
        dm.LoadCardDevices(numberOn, contactOn, mifareOn);
        TtCst_CardRec r;
        bool read = false;
        try {
            // The sources have a fixed order: contact chip, Mifare, then number. A contact card
            // that is present but not readable ends the whole read, while a Mifare read that gives
            // anything but 5 falls through to the number.
            if (contactOn && cards_->IsIcCardPresent(dm.nICCom, dm.nICRate)) {
                if (!readChip(r))
                    return;
                read = true;
            }
            if (!read && mifareOn)
                read = cardchip::ReadMifare(dm, *cards_, r) == 5;
        } catch (const ECardError& e) {
            ui::showMessage(e.text(), this);
            return;
        }
        if (!read && numberOn) {
            QString number = typedNo;
            // A typed number is used without asking; an empty answer in the number window cancels
            // the read.
            if (number.isEmpty()) {
                TfrmReadCardNo ask(this, dm.VerifyCardPassword != 0);
                ui::execModal(ask);
                number = ask.CardNo();
                if (number.isEmpty())
                    return;
            }
            // Success is judged by r.sCardNo in the next step, one test for all three sources.
            cards_->GetRecord(number, r);
        }
        if (!ShowFound(!r.sCardNo.isEmpty(), r))
            return;
        // btnHangedClick uses the nICCard kept here to choose how the card is read again.
        card_ = r;
        edtCardNo->setText(r.sCardNo);
        // The refund is what the clerk types next.
        edtCost->setFocus();
        edtCost->selectAll();
    });
}

void TfrmCst_ReturnCard::btnHangedClick()
{
    TdmDatabase& dm = *dmDatabase;
    WithShownCard(QStringLiteral("请读卡"), [&](const QString& cardNo) {
        const std::optional<Currency> refund = cardamounts::Parse(edtCost->text());
        if (!refund) {
            ui::showMessage(QStringLiteral("退回金额输入错误"), this);
            edtCost->setFocus();
            return;
        }
        // The card itself again, so that the card taken back is the one shown.
        TtCst_CardRec fresh;
        try {
            // The second read goes the same way as the first: 1 is the contact reader, 2 is
            // Mifare, anything else the stored row by number. A contact result other than 4 or 5
            // ends the return without a message.
            if (card_.nICCard == 1) {
                const int result = cards_->ReadCard(dm.nICCom, dm.nICRate, fresh);
                if (result == 4)
                    return ui::showMessage(QStringLiteral("该卡是空卡"), this);
                if (result != 5)
                    return;
            } else if (card_.nICCard == 2) {
                if (cardchip::ReadMifare(dm, *cards_, fresh) != 5)
                    return ui::showMessage(QStringLiteral("读卡失败!"), this);
            } else if (!cards_->GetRecord(cardNo, fresh)) {
                return ui::showMessage(QStringLiteral("该卡号不存在"), this);
            }
        } catch (const ECardError& e) {
            return ui::showMessage(e.text(), this);
        }
        // Another card may lie on the reader by now. Without this test the refund agreed for the
        // card shown would be paid on a different one.
        if (fresh.sCardNo != cardNo)
            return ui::showMessage(QStringLiteral("卡号不一致"), this);
        // Type 1 is what ReturnCard writes to the blacklist, so a card returned earlier stops
        // here. Values other than 0 and 1 let the return go on.
        const int hang = TtCst_CardHanged(dm.adoCnn).GetHangType(cardNo);
        if (hang == 0)
            return ui::showMessage(QStringLiteral("该卡已挂失"), this);
        if (hang == 1)
            return ui::showMessage(QStringLiteral("该卡已经退卡"), this);
        // The member gets back at most what the card holds; the card fee
        // stays with the shop.
        const Currency held = fresh.cInputCash + fresh.cFreeCost;
        // With 100.00 paid in and 20.00 bonus the limit is 120.00: a refund of 120.00 passes,
        // 120.01 does not.
        if (*refund > held) {
            ui::showMessage(QStringLiteral("退回金额不能大于卡内金额") + held.toString(2), this);
            edtCost->setFocus();
            return;
        }
        if (!cardforms::AskYesNo(this, QStringLiteral("是否退卡，退回金额") + refund->toString(2) +
                                           QStringLiteral("元")))
            return;
        // The record just read is passed on, not card_: its balance is the one the limit was
        // checked against.
        giveBack(fresh, *refund);
    });
}

bool ReturnCard(TdmDatabase& dm, TtCst_Card& cards, const TtCst_CardRec& card, const Currency& refund)
{
    const Currency value = card.cCardCost + card.cInputCash + card.cFreeCost;
    TCardAction action(dm, cards);
    return action.Run(
        [&](const QDateTime& now) {
            // The refund was agreed on the balance shown: a card another
            // counter charged, topped up, reported lost or returned since is
            // refused.
            const TtCst_CardRec stored = cards.LockForChange(card);
            if (CardChangedSince(card, stored))
                cardchip::Fail(tables::CardChangedText());
            // The card's own rows first (the lock order): its row goes, its
            // blacklist row comes; then the journal and the drawer.
            const QString saveError = QStringLiteral("保存数据失败");
            // No step below tests whether an earlier one failed; they rely on cardchip::Fail to
            // end the work.
            if (!cards.DeleteRecords(
                    db::Where(QStringLiteral(" where sCardNo=:sCardNo"), {{"sCardNo", card.sCardNo}})))
                cardchip::Fail(saveError);
            TtCst_CardHangedRec h;
            h.sCardNo = card.sCardNo;
            h.sShopNo = dm.ShopNo;
            h.dtYmd = now;
            h.sRemarks = QStringLiteral("退卡");
            h.nUpLoad = 0;
            h.nType = 1;
            if (!TtCst_CardHanged(dm.adoCnn).InsertRecord(h))
                cardchip::Fail(QStringLiteral("保存黑名单失败"));
            TtCst_CardExchange journal(dm.adoCnn);
            TtCst_CardExchangeRec e;
            e.sExchID = journal.NextExchID(dm.ShopNo, now);
            e.sCardNo = card.sCardNo;
            e.nCardType = card.nCardType;
            // The two amounts add up to minus the card's value. With a card fee of 10, 100 paid in
            // and 20 bonus, the value is 130; a refund of 100 books -100 here and 100 - 130 = -30
            // as cFreeCost.
            e.cCashPay = (-refund);
            e.nInputType = 0;
            e.cFreeCost = (refund - value); // the part of the card's value not paid back
            e.dtYmd = now;
            e.sEmployee = dm.OperatorID;
            e.nFlag = 9;
            e.cLeftAmt = Currency();
            // The card's own shop goes here, while sShopNo is the shop that takes the card back;
            // the two can differ.
            e.sNewShopNo = card.sShopNo;
            e.sShopNo = dm.ShopNo;
            e.nPos = dm.PosNo;
            e.nUpLoad = 0;
            if (!journal.InsertRecord(e))
                cardchip::Fail(saveError);
            if (refund > Currency() && !TtSal_MoneyBox(dm.adoCnn).AddAmounts(dm.PosNo, -refund, {}, dm.OperatorID))
                cardchip::Fail(saveError);
            // A chip cannot be rolled back with the transaction, so it is cleared after the last
            // row is written: a failed insert leaves the card untouched.
            action.ClearCard(card.nICCard, card, QStringLiteral("写卡失败"));
        },
        QStringLiteral("退卡失败"));
}

void TfrmCst_ReturnCard::giveBack(const TtCst_CardRec& card, const Currency& refund)
{
    TdmDatabase& dm = *dmDatabase;
    const bool done = ReturnCard(dm, *cards_, card, refund);
    // After a failure the card and the amount stay on the form, so the clerk can try again.
    if (!done)
        return;
    // The voucher takes its amounts from the boxes, so it must print before edtCost goes back to
    // 0.00.
    PrintReturnVoucher();
    ui::showMessage(QStringLiteral("退卡成功"), this);
    if (dm.nBoxFlag == 1 && refund > Currency())
        KickCashDrawer();
    edtCost->setText(QStringLiteral("0.00"));
    // The boxes still show the returned card; with the button off, neither a click nor Enter
    // starts a second return on it.
    btnHanged->setEnabled(false);
}

void TfrmCst_ReturnCard::PrintReturnVoucher()
{
    // The remaining amounts printed are those from before the return, since the boxes are not
    // refreshed after it.
    PrintVoucher(QStringLiteral("会员卡退卡凭据"), QStringLiteral("退卡凭据"),
                 {
                     QStringLiteral("卡号:") + edtCardNo->text().trimmed(),
                     QStringLiteral("名称:") + edtCardType->text(),
                     QStringLiteral("剩余金额") + edtCardAmt->text() + QStringLiteral("元"),
                     QStringLiteral("剩余赠送") + edtCardFree->text() + QStringLiteral("元"),
                 },
                 {QStringLiteral("退还金额:") + edtCost->text() + QStringLiteral("元")}, dmDatabase->nNewCards);
}

} // namespace counter
