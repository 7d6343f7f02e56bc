/*
 * Re-issues a card reported lost: what the old card holds moves to a new number and the old card
 * is left empty. The form loads the old card into old_, and btnHangedClick checks the state, the
 * new number and the fee before it asks the clerk. ReissueCard then does the work in one card
 * action: it locks the old row, compares it with what the form showed, and writes the new card,
 * the journal, the re-issue log, the emptied old card and the fee, with the card write at the end.
 * Cards are looked up at the centre when its connection is open, otherwise in the shop's database.
 * The success message, voucher and cash drawer follow only after ReissueCard has succeeded.
 */
#include "counter/members/uCst_ReNewCard.h"

#include "counter/cards/uCardAmounts.h"
#include "counter/cards/uCardChip.h"
#include "counter/cards/uReadCardNo.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "counter/core/uMoneyBox.h"
#include "counter/members/uCardFormKit.h"
#include "counter/members/uCardForms.h"
#include "counter/members/uCardOps.h"
#include "counter/tables/RowLocks.h"
#include "counter/tables/uSystCst_CardExchange.h"
#include "counter/tables/uSystCst_CardHanged.h"
#include "counter/tables/uSystCst_CardType.h"
#include "counter/tables/uSystCst_IssueCard.h"
#include "counter/tables/uSystSal_MoneyBox.h"
#include "platform/ui/Dialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

namespace counter {

namespace {
QString money(Currency v) { return QString::number(v.toDouble(), 'f', 2); }
} // namespace

TfrmCst_ReNewCard::TfrmCst_ReNewCard(QWidget* owner, int functionId, const QString& titleText)
    : TfrmCardLookup(owner, functionId, titleText, QStringLiteral("frmCst_ReNewCard"), QStringLiteral("补卡"))
{
    edtNewCard = AddBox(Grid(), 5, 0, QStringLiteral("新卡号"), QStringLiteral("edtNewCard"));
    edtCost = AddBox(Grid(), 5, 1, QStringLiteral("工本费"), QStringLiteral("edtCost"));
    for (QLineEdit* upper : {edtNewCard, edtCost})
        connect(upper, &QLineEdit::textEdited, upper, [upper](const QString& t) {
            // textEdited comes only from the clerk's typing, so the setText below does not call
            // this again. setText moves the cursor to the end; putting it back lets a letter be
            // typed in the middle of the number.
            if (t != t.toUpper()) {
                const int pos = upper->cursorPosition();
                upper->setText(t.toUpper());
                upper->setCursorPosition(pos);
            }
        });
    money::MakeBox(edtCost);
    btnHanged = NewButton(this, QStringLiteral("补卡"), QStringLiteral("btnHanged"));
    btnClose = NewButton(this, QStringLiteral("退出"), QStringLiteral("btnClose"));
    LayOutGridAndButtons(this, Grid(), {btnHanged, btnClose});
    // The clerk types the new card's number, Enter takes him to the fee and
    // Enter there re-issues (after its question).
    SetTabOrder({edtNewCard, edtCost, btnHanged, btnClose});
    connect(edtCost, &QLineEdit::returnPressed, this, &TfrmCst_ReNewCard::btnHangedClick);
    connect(btnHanged, &QPushButton::clicked, this, &TfrmCst_ReNewCard::btnHangedClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmCst_ReNewCard::~TfrmCst_ReNewCard() = default;

void TfrmCst_ReNewCard::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // The old card is loaded at the first showing only; a later show event would otherwise ask for
    // the password again and overwrite the fee typed.
    if (shown_)
        return;
    shown_ = true;
    // OldCardNo must be set by the caller before the form is shown.
    edtCardNo->setText(OldCardNo);
    LoadOldCard();
    FocusField(edtNewCard);
}

// Decides where the old card is read from. The other methods compare the address of this
// connection with the shop's to learn whether the two are the same database.
db::Connection& TfrmCst_ReNewCard::lookupConnection()
{
    return dmDatabase->adoCenter.isOpen() ? dmDatabase->adoCenter : dmDatabase->adoCnn;
}

bool TfrmCst_ReNewCard::loadOld(TtCst_CardRec& r)
{
    TtCst_Card cards(lookupConnection());
    return cards.GetRecord(edtCardNo->text(), r);
}

// Asks the shop's own log first, then the centre's when that is a different connection, so a
// re-issue known to only one of them is still found.
bool TfrmCst_ReNewCard::reissued(const QString& cardNo)
{
    TdmDatabase& dm = *dmDatabase;
    if (TtCst_IssueCard(dm.adoCnn).RecordExists(cardNo))
        return true;
    return &lookupConnection() != &dm.adoCnn && TtCst_IssueCard(lookupConnection()).RecordExists(cardNo);
}

// The same double lookup as in reissued: a number taken at either place cannot be given to the new
// card.
bool TfrmCst_ReNewCard::cardExists(const QString& cardNo)
{
    TdmDatabase& dm = *dmDatabase;
    if (TtCst_Card(dm.adoCnn).RecordExists(cardNo))
        return true;
    return &lookupConnection() != &dm.adoCnn && TtCst_Card(lookupConnection()).RecordExists(cardNo);
}

void TfrmCst_ReNewCard::LoadOldCard()
{
    TdmDatabase& dm = *dmDatabase;
    RunShowingDbError([&] {
        if (edtCardNo->text().isEmpty()) {
            ui::showMessage(QStringLiteral("请输入卡号"), this);
            return;
        }
        // The card must then be confirmed in the reading dialog. An empty number coming back ends
        // the loading, and a different number replaces the one in the box.
        if (dm.VerifyCardPassword == 1) {
            TfrmReadCardNo ask(this, true);
            ask.edtCardNo->setText(edtCardNo->text());
            ui::execModal(ask);
            if (ask.CardNo().isEmpty())
                return;
            edtCardNo->setText(ask.CardNo());
        }
        TtCst_CardRec r;
        const bool found = loadOld(r);
        if (!ShowFound(found, r))
            return;
        // Kept as the state the clerk saw; ReissueCard compares the locked row with it.
        old_ = r;
        // The card's cost is only a proposal for the fee; the clerk may change it.
        edtCost->setText(money(r.cCardCost));
    });
}

// Checks run from the old card to the new number to the amounts, and the first one that fails ends
// the action with its message. They serve to tell the clerk early; those that another counter
// could overturn meanwhile are repeated in ReissueCard under the lock.
void TfrmCst_ReNewCard::btnHangedClick()
{
    TdmDatabase& dm = *dmDatabase;
    WithShownCard(QStringLiteral("请选择旧卡号"), [&](const QString& oldNo) {
        // Only 0 goes on to the re-issue: 1 is a card already returned, and other values mean it
        // is not reported lost.
        const int hang = TtCst_CardHanged(dm.adoCnn).GetHangType(oldNo);
        if (hang == 1)
            return ui::showMessage(QStringLiteral("该卡已经退卡"), this);
        if (hang != 0)
            return ui::showMessage(QStringLiteral("该卡还没有挂失"), this);
        // Read again at the press of the button, since the form may have been open for a while.
        TtCst_CardRec old;
        if (!loadOld(old))
            return ui::showMessage(QStringLiteral("该卡号不存在"), this);
        const QString newNo = edtNewCard->text().trimmed();
        if (newNo.isEmpty())
            return ui::showMessage(QStringLiteral("请输入新卡号"), this);
        if (reissued(oldNo))
            return ui::showMessage(QStringLiteral("该客户已经补过卡"), this);
        if (const QString refusal = ReissueRefusal(*cardforms::NewCardObject(dm), old); !refusal.isEmpty())
            return ui::showMessage(refusal, this);
        if (cardExists(newNo))
            return ui::showMessage(QStringLiteral("新卡号已经存在，请重输"), this);
        // An empty result means text that is no amount, which is different from a fee of zero;
        // zero is allowed and books nothing in the money box.
        const std::optional<Currency> fee = cardamounts::Parse(edtCost->text());
        if (!fee) {
            ui::showMessage(QStringLiteral("工本费输入错误"), this);
            edtCost->setFocus();
            return;
        }
        // The two balance boxes are only tested for being readable. The money that moves comes
        // from the card's record, not from these texts.
        if (!cardamounts::Parse(edtCardAmt->text()) || !cardamounts::Parse(edtCardFree->text()))
            return ui::showMessage(QStringLiteral("余额输入错误"), this);
        if (!cardforms::AskYesNo(this,
                                 cardforms::CardQuestion(QStringLiteral("是否补卡"), oldNo,
                                                         {QStringLiteral("新卡号：") + newNo,
                                                          cardforms::AmountPart(QStringLiteral("工本费"), *fee)})))
            return;
        reissue(old, newNo, *fee);
    });
}

// Gives the text for the clerk, or an empty string when the card may be re-issued here. It is
// asked before the question and again on the locked row. The second test applies only when both
// shop numbers are known: shop 01 refuses a card of shop 02, while an empty number on either side
// passes it.
QString ReissueRefusal(const TtCst_Card& cards, const TtCst_CardRec& old)
{
    if (const QString shop = cards.ForeignNumberCardShop(old, old); !shop.isEmpty())
        return QStringLiteral("非芯片卡只能在发卡店补卡（此卡由%1店发行）").arg(shop);
    // Another shop's chip card: its holder and money are its issuer's, and
    // the centre moves them only with the issuer's rows.
    if (!cards.ShopNo.isEmpty() && !old.sShopNo.isEmpty() && old.sShopNo != cards.ShopNo)
        return QStringLiteral("芯片卡只能在发卡店补卡（此卡由%1店发行）").arg(old.sShopNo);
    return {};
}

bool ReissueCard(TdmDatabase& dm, TtCst_Card& cards, TReissue& r)
{
    TCardAction action(dm, cards);
    return action.Run(
        [&](const QDateTime& now) {
            // The lost card as stored now, under its lock: what it holds is
            // what moves, and it must still be what the form shows; a card
            // another counter re-issued, charged or topped up since the form
            // opened is refused, so its money never goes onto two new cards
            // and no money is made. A card read from the centre moves what
            // the centre held at 补卡, under the same test.
            TtCst_CardRec stored;
            // A card found at the centre need not have a row in this shop, so a missing row is a
            // refusal only when the card was read from the shop itself.
            const bool shopRow = cards.LockRecord(r.fresh.sCardNo, stored);
            if (r.fromShop && !shopRow)
                cardchip::Fail(tables::CardChangedText());
            // The shop's card moves what its locked row holds now; a centre card moves what was
            // read when the button was pressed.
            const TtCst_CardRec& moved = r.fromShop ? stored : r.fresh;
            if (CardChangedSince(r.shown, moved) || r.shown.sCardNo != moved.sCardNo ||
                TtCst_IssueCard(dm.adoCnn).RecordExists(r.fresh.sCardNo))
                cardchip::Fail(tables::CardChangedText());
            if (const QString refusal = ReissueRefusal(cards, moved); !refusal.isEmpty())
                cardchip::Fail(refusal);
            r.principal = moved.cInputCash;
            r.bonus = moved.cFreeCost;
            const Currency principal = r.principal, bonus = r.bonus;
            const TtCst_CardRec old = moved;

            // The new card's row with the old one's (the card rows' step).
            const QString saveError = QStringLiteral("保存数据失败");
            // Starts as a copy of the old card, so holder, type and money carry over; the fields
            // set below are those that must differ.
            TtCst_CardRec newCard = old;
            newCard.sCardNo = r.newNo;
            newCard.nValid = 1;
            newCard.nExchCount = 1;
            newCard.nRecState = 1;
            newCard.dtRegDate = now;
            if (!cards.InsertRecord(newCard))
                cardchip::Fail(saveError);
            // The hash is handed over apart from the card record, so it needs its own update after
            // the insert. Without a valid one this step is skipped.
            if (r.passwordHash.isValid())
                dm.adoCnn.exec(QStringLiteral("update tCst_Card set sPsw=:sPsw where sCardNo=:sCardNo"),
                               {{"sPsw", r.passwordHash}, {"sCardNo", r.newNo}});

            // Builds one journal row; the fields set from old, now and dm are common to the three
            // rows below, so the calls show only what differs. Each row draws its own number after
            // the row before it has been inserted.
            TtCst_CardExchange journal(dm.adoCnn);
            auto row = [&](const QString& cardNo, int flag, const Currency& cash, const Currency& free,
                           const Currency& left, const QString& cardShop, const Currency& cardAmt) {
                TtCst_CardExchangeRec e;
                e.sExchID = journal.NextExchID(dm.ShopNo, now);
                e.sCardNo = cardNo;
                e.nCardType = old.nCardType;
                e.cCashPay = cash;
                e.nInputType = 0;
                e.cFreeCost = free;
                e.dtYmd = now;
                e.sEmployee = dm.OperatorID;
                e.nFlag = flag;
                e.cLeftAmt = left;
                e.sNewShopNo = cardShop;
                e.sShopNo = dm.ShopNo;
                e.nPos = dm.PosNo;
                e.nUpLoad = 0;
                e.cCardAmt = cardAmt;
                if (!journal.InsertRecord(e))
                    cardchip::Fail(saveError);
            };
            // Three rows for one re-issue. With principal 100, bonus 20 and fee 10: the fee of 10
            // on the new card (flag 0), then -100 and -20 on the old card with nothing left (flag
            // 8), then 100 and 20 on the new card with 120 left (flag 7). The last two cancel out,
            // so the journal shows money moved, not made.
            row(r.newNo, 0, {}, {}, {}, dm.ShopNo, r.fee);
            row(old.sCardNo, 8, -principal, -bonus, {}, old.sShopNo, {});
            row(r.newNo, 7, principal, bonus, principal + bonus, old.sShopNo, {});

            // This entry is what the check for an earlier re-issue finds, so the same old card
            // cannot be re-issued twice. Its amount is principal and bonus together, 120 in the
            // example above; the fee is not part of it.
            TtCst_IssueCard log(dm.adoCnn);
            TtCst_IssueCardRec issue;
            issue.sCardNo1 = old.sCardNo;
            issue.sCardNo2 = r.newNo;
            issue.nCardType = old.nCardType;
            issue.cCashPay = (principal + bonus);
            issue.dtYmd = now;
            issue.sEmployeeID = dm.OperatorName;
            issue.nPosNo = dm.PosNo;
            issue.nID = log.NextIndexNo();
            if (!log.InsertRecord(issue))
                cardchip::Fail(saveError);

            // The old card gives up both amounts and its validity in the same transaction that
            // gave them to the new card, so the money is never on two rows. Its count goes up by
            // one, from 12 to 13 for example, while the new card starts at 1.
            TtCst_CardRec emptied = old;
            emptied.nValid = 0;
            emptied.cInputCash = Currency();
            emptied.cFreeCost = Currency();
            emptied.nExchCount = old.nExchCount + 1;
            if (!cards.UpdateRecord(
                    emptied, db::Where(QStringLiteral(" where sCardNo=:w_sCardNo"), {{"w_sCardNo", old.sCardNo}})))
                cardchip::Fail(saveError);
            // The fee is booked as income of this till; the moved balance is not, because no cash
            // changed hands for it.
            if (r.fee > Currency() && !TtSal_MoneyBox(dm.adoCnn).AddAmounts(dm.PosNo, r.fee, {}, dm.OperatorID))
                cardchip::Fail(saveError);
            // Comes after the row changes, so a failure among them ends the action before a card
            // is written. The kind of card is taken from the old one, the contents from the new
            // row.
            action.WriteCard(old.nICCard, newCard, std::nullopt,
                             old.nICCard == 1 ? QStringLiteral("写IC卡失败") : QStringLiteral("写卡失败"));
        },
        QStringLiteral("补卡失败"));
}

void TfrmCst_ReNewCard::reissue(const TtCst_CardRec& fresh, const QString& newNo, const Currency& fee)
{
    TdmDatabase& dm = *dmDatabase;
    std::unique_ptr<TtCst_Card> cards = cardforms::NewCardObject(dm);
    TReissue r;
    // Two states go along: shown is the card as the form loaded it, fresh the one read at the
    // press of the button. ReissueCard needs the first to notice a change and the second for a
    // card that comes from the centre.
    r.shown = old_;
    r.fresh = fresh;
    r.fromShop = &lookupConnection() == &dm.adoCnn;
    r.newNo = newNo;
    r.fee = fee;
    // The stored password hash travels with the card.
    r.passwordHash = lookupConnection().scalar(QStringLiteral("select sPsw from tCst_Card where sCardNo=:sCardNo"),
                                               {{"sCardNo", fresh.sCardNo}});
    // After a failure the form stays open with its entries, and neither voucher nor drawer
    // follows.
    if (!ReissueCard(dm, *cards, r))
        return;
    // What was typed is on the new card: closing drops nothing.
    WorkSaved();
    ui::showMessage(QStringLiteral("补卡成功"), this);
    // Prints the amounts ReissueCard took from the stored card, not those in the balance boxes.
    PrintReissueVoucher(r.principal, r.bonus);
    // The drawer opens for the fee the clerk took in cash.
    if (dm.nBoxFlag == 1 && fee > Currency())
        KickCashDrawer();
}

// Card numbers, type and fee are read from the boxes, so it must run while the form still shows
// this re-issue. The moved total is padded to six characters: 50 prints as " 50.00" and 120 as
// "120.00".
void TfrmCst_ReNewCard::PrintReissueVoucher(const Currency& principal, const Currency& bonus)
{
    PrintVoucher(QStringLiteral("会员卡补卡凭据"), QStringLiteral("补卡凭据"),
                 {
                     QStringLiteral("原卡号:") + edtCardNo->text().trimmed(),
                     QStringLiteral("名称:") + edtCardType->text(),
                     QStringLiteral("工 本 费") + edtCost->text() + QStringLiteral("元"),
                     QStringLiteral("补卡金额") + QString::asprintf(":%6.2f", (principal + bonus).toDouble()) +
                         QStringLiteral("元"),
                 },
                 {QStringLiteral("新卡号:") + edtNewCard->text()}, dmDatabase->nReissues);
}

} // namespace counter
