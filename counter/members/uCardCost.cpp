/*
 * Takes a typed amount off a member card and prints a ticket for it. A read fills shown_ and the
 * boxes together, and btnCostClick checks the request against shown_ before it asks the operator.
 * After a Yes the card is read again by readWorking, and deduct then works from the row it locks
 * inside the transaction, so the balance is tested three times on ever fresher data. The saved
 * card goes back through showCard, and the voucher is built from that state.
 */
#include "counter/members/uCardCost.h"

#include "counter/cards/uCardAmounts.h"
#include "counter/cards/uCardChip.h"
#include "counter/core/uDatabase.h"
#include "counter/core/uMoneyBox.h"
#include "counter/members/uCardFormKit.h"
#include "counter/members/uCardForms.h"
#include "counter/members/uCardOps.h"
#include "counter/tables/RowLocks.h"
#include "counter/tables/uCardError.h"
#include "counter/tables/uSystCst_CardExchange.h"
#include "counter/tables/uSystCst_CardHanged.h"
#include "counter/tables/uSystCst_CardType.h"
#include "counter/tables/uSystCst_Customer.h"
#include "platform/text/Gbk.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace counter {

namespace {
QString money(Currency v) { return QString::number(v.toDouble(), 'f', 2); }
} // namespace

// BonusFirstParts splits the amount by the balances the card has on entry, and only then does
// ApplyTerminalMovement change the card in place. With 30.00 bonus and 100.00 principal, an amount
// of 50.00 takes 30.00 from the bonus and 20.00 from the principal. Callers check the balance
// first. The 4 is the number deduct also puts in the journal row's nFlag.
void DeductBonusFirst(TtCst_CardRec& card, const Currency& amount)
{
    // The same as a payment a terminal made on the card.
    cardamounts::ApplyTerminalMovement(card, 4, cardamounts::BonusFirstParts(card, amount));
}

TfrmCardCost::TfrmCardCost(QWidget* owner) : TfrmBase(owner, 0, QString())
{
    setObjectName(QStringLiteral("frmCardCost"));
    setWindowTitle(QStringLiteral("卡扣款"));
    cards_ = cardforms::NewCardObject(*dmDatabase);
    // Any nonzero nICType counts as chip type 1.
    cards_->SetChipType(dmDatabase->nICType != 0 ? 1 : 0);
    auto* grid = new QGridLayout;
    edtHandNo = AddBox(grid, 0, 0, QStringLiteral("手工单号"), QStringLiteral("edtHandNo"));
    edtMoneyPutIn = AddBox(grid, 0, 1, QStringLiteral("扣款金额"), QStringLiteral("edtMoneyPutIn"));
    edtMoneyPutIn->setText(QStringLiteral("0.00"));
    money::MakeBox(edtMoneyPutIn);
    edtCardNo = AddBox(grid, 1, 0, QStringLiteral("卡号"), QStringLiteral("edtCardNo"), true);
    edtCardType = AddBox(grid, 1, 1, QStringLiteral("卡类型"), QStringLiteral("edtCardType"), true);
    edtCardAmt = AddBox(grid, 2, 0, QStringLiteral("剩余金额"), QStringLiteral("edtCardAmt"), true);
    edtCardFree = AddBox(grid, 2, 1, QStringLiteral("剩余赠送"), QStringLiteral("edtCardFree"), true);
    edtRegDate = AddBox(grid, 3, 0, QStringLiteral("发卡日期"), QStringLiteral("edtRegDate"), true);
    edtActive = AddBox(grid, 3, 1, QStringLiteral("有效期"), QStringLiteral("edtActive"), true);
    edtName = AddBox(grid, 4, 0, QStringLiteral("姓名"), QStringLiteral("edtName"), true);
    edtTel = AddBox(grid, 4, 1, QStringLiteral("电话"), QStringLiteral("edtTel"), true);
    edtValue = AddBox(grid, 5, 0, QStringLiteral("积分"), QStringLiteral("edtValue"), true);
    btnCost = NewButton(this, QStringLiteral("扣款"), QStringLiteral("btnCost"));
    btnRead = NewButton(this, QStringLiteral("读卡"), QStringLiteral("btnRead"));
    btnClose = NewButton(this, QStringLiteral("退出"), QStringLiteral("btnClose"));
    LayOutGridAndButtons(this, grid, {btnCost, btnRead, btnClose});
    connect(btnCost, &QPushButton::clicked, this, &TfrmCardCost::btnCostClick);
    connect(btnRead, &QPushButton::clicked, this, &TfrmCardCost::btnReadClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    TdmDatabase& dm = *dmDatabase;
    // AddBox made the number box read-only; any nonzero nICMk opens it for typing, and 0 also
    // disables it. Because the text can be edited after a read, it may differ from shown_.sCardNo,
    // which is why btnCostClick compares it with the card read again.
    const bool typed = dm.nICMk != 0;
    edtCardNo->setReadOnly(!typed);
    edtCardNo->setEnabled(typed);
}

TfrmCardCost::~TfrmCardCost() = default;

void TfrmCardCost::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // A show event comes each time the window is shown again, so the flag limits the device check
    // and the automatic read to the first one.
    if (activated_)
        return;
    activated_ = true;
    if (dmDatabase->nICMk == -1) {
        // With devicesSet_ false btnReadClick does nothing, so the form stays open but reads no
        // card.
        devicesSet_ = false;
        ui::showMessage(QStringLiteral("请设置这个收银点的外设"), this);
        return;
    }
    edtMoneyPutIn->setFocus();
    // The read can open modal dialogs, so it is queued for the event loop and starts after this
    // handler has returned.
    QTimer::singleShot(0, this, &TfrmCardCost::btnReadClick);
}

void TfrmCardCost::btnReadClick()
{
    // The empty number sends ReadMemberCard to the readers and the number dialog instead of
    // straight to one card's row.
    if (devicesSet_)
        readAndShow({});
}

void TfrmCardCost::readAndShow(const QString& cardNo)
{
    TdmDatabase& dm = *dmDatabase;
    RunShowingDbError([&] {
        // Read into a local record: when the card or its type is not found, shown_ and the boxes
        // keep the previous card, still matching each other.
        TtCst_CardRec r;
        if (!cardforms::ReadMemberCard(dm, *cards_, this, edtCardNo->text(), r, cardNo).found)
            return;
        TtCst_CardTypeRec type;
        if (!TtCst_CardType(dm.adoCnn).GetRecord(r.nCardType, type)) {
            ui::showMessage(QStringLiteral("没有找到该卡类型，请查看卡类型设置"), this);
            return;
        }
        showCard(r, type.sTypeName);
    });
}

void TfrmCardCost::showCard(const TtCst_CardRec& r, const QString& typeName)
{
    // shown_ is what the later checks, readWorking's choice of reader and TicketLines go by, so it
    // must change together with the boxes.
    shown_ = r;
    edtCardNo->setText(r.sCardNo);
    edtCardType->setText(typeName);
    edtCardAmt->setText(money(r.cInputCash));
    edtCardFree->setText(money(r.cFreeCost));
    edtRegDate->setText(r.dtRegDate.toString(QStringLiteral("yyyy-MM-dd")));
    edtActive->setText(ValidityText(r.dtValidity));
    edtName->setText(r.sCstName);
    edtTel->setText(r.sTel);
    edtValue->setText(QString::number(r.nValue));
}

// Reads the card afresh by the way shown_ was read: nICCard 1 is the contact reader, 2 the Mifare
// reader, anything else the row under the number in the box. False means the deduction must stop.
// True does not promise a card: the row lookup returns it even when nothing was found, and the
// caller has to test for an empty sCardNo.
bool TfrmCardCost::readWorking(TtCst_CardRec& r)
{
    TdmDatabase& dm = *dmDatabase;
    try {
        if (shown_.nICCard == 1) {
            if (!cards_->IsIcCardPresent(dm.nICCom, dm.nICRate)) {
                ui::showMessage(QStringLiteral("请插卡"), this);
                return false;
            }
            const int result = cards_->ReadCard(dm.nICCom, dm.nICRate, r);
            if (result == 4) {
                ui::showMessage(QStringLiteral("该卡是空卡"), this);
                return false;
            }
            // States 3 and 4 mark the old card layout, which was read correctly but must be
            // upgraded before money is taken from it.
            if (result == 5 && (r.nRecState == 3 || r.nRecState == 4)) {
                ui::showMessage(QStringLiteral("请先升级卡"), this);
                return false;
            }
            return result == 5;
        }
        if (shown_.nICCard == 2) {
            if (cardchip::ReadMifare(dm, *cards_, r) != 5) {
                ui::showMessage(QStringLiteral("读卡失败!"), this);
                return false;
            }
            return true;
        }
    } catch (const ECardError& e) {
        ui::showMessage(e.text(), this);
        return false;
    }
    cards_->GetRecord(edtCardNo->text(), r);
    return true;
}

void TfrmCardCost::btnCostClick()
{
    TdmDatabase& dm = *dmDatabase;
    RunShowingDbError([&] {
        if (edtCardNo->text().isEmpty())
            return ui::showMessage(QStringLiteral("请读卡"), this);
        // HangCard writes these rows and UnhangCard deletes them, so a card is refused here as
        // long as it is reported lost.
        if (TtCst_CardHanged(dm.adoCnn).RecordExists(edtCardNo->text()))
            return ui::showMessage(QStringLiteral("该卡已挂失"), this);
        const std::optional<Currency> amount = cardamounts::Parse(edtMoneyPutIn->text());
        if (!amount)
            return ui::showMessage(QStringLiteral("金额转换错误"), this);
        // The box may hold a typed number although no card was read; without this test the checks
        // below would run on an empty record.
        if (shown_.sCardNo.isEmpty())
            return ui::showMessage(QStringLiteral("请读卡"), this);
        const QDate today = Clock::now().date();
        // The last day still counts: a card valid until today passes and one valid until yesterday
        // is refused. A card without a validity date does not expire.
        if (shown_.dtValidity.isValid() && shown_.dtValidity.date() < today)
            return ui::showMessage(QStringLiteral("该卡已过期"), this);
        // Principal and bonus together pay for a deduction: 20.00 and 5.00 cover 25.00 but not
        // 25.01.
        auto balance = [](const TtCst_CardRec& c) {
            return c.cInputCash + c.cFreeCost;
        };
        if (*amount > Currency() && *amount > balance(shown_))
            return ui::showMessage(QStringLiteral("余额不足"), this);
        if (!cardforms::AskYesNo(this,
                                 cardforms::CardQuestion(QStringLiteral("是否扣款"), edtCardNo->text(),
                                                         {cardforms::AmountPart(QStringLiteral("扣款金额"), *amount)})))
            return;
        // The question may have stood open for a while, with the card swapped or used elsewhere,
        // so everything that matters is read and tested once more after the Yes.
        TtCst_CardRec working;
        if (!readWorking(working))
            return;
        if (working.sCardNo.isEmpty())
            return ui::showMessage(QStringLiteral("该卡不存在"), this);
        // The card charged is the card that was checked, with what it holds now.
        if (working.sCardNo != edtCardNo->text())
            return ui::showMessage(QStringLiteral("卡号不一致"), this);
        // The same test as before the question, now on the fresh balance, since shown_ can be as
        // old as the last read.
        if (*amount > Currency() && *amount > balance(working))
            return ui::showMessage(QStringLiteral("余额不足"), this);
        deduct(working, *amount);
    });
}

// working comes by value because it is replaced by the locked row and then changed. before keeps
// the card as readWorking returned it, which both LockForChange and WriteCard need.
void TfrmCardCost::deduct(TtCst_CardRec working, const Currency& amount)
{
    TdmDatabase& dm = *dmDatabase;
    const TtCst_CardRec before = working;
    TCardAction action(dm, *cards_);
    const QString failed = QStringLiteral("充值失败");
    const bool done = action.Run(
        [&](const QDateTime& now) {
            // What the card holds now, under its lock: another counter's
            // payment meanwhile is kept, or refuses a deduction it no longer
            // covers; a card lost or returned meanwhile is refused.
            bool hasRow = false;
            // hasRow tells whether the shop database has this card; it decides below between
            // updating the row and inserting one.
            working = cards_->LockForChange(before, &hasRow);
            if (amount > Currency() &&
                amount > working.cInputCash + working.cFreeCost)
                cardchip::Fail(tables::CardChangedText());
            // Must follow the balance test above and precede the save, so that the row, the
            // holder's record, the journal and the chip all get the reduced card.
            DeductBonusFirst(working, amount);
            const db::Where byCard(QStringLiteral(" where sCardNo=:w_sCardNo"), {{"w_sCardNo", working.sCardNo}});
            const bool saved = hasRow ? cards_->UpdateRecord(working, byCard) : cards_->InsertRecord(working);
            if (!saved)
                cardchip::Fail(failed);
            if (!cardchip::TouchHolder(dm.adoCnn, working, now))
                cardchip::Fail(QStringLiteral("更新会员资料失败"));
            TtCst_CardExchange journal(dm.adoCnn);
            TtCst_CardExchangeRec e;
            // The journal number, its date and the holder's update share the one time given by the
            // action, not separate clock readings.
            e.sExchID = journal.NextExchID(dm.ShopNo, now);
            e.sCardNo = edtCardNo->text();
            e.nCardType = 0;
            // The whole amount is booked here and cFreeCost stays zero, even when the bonus paid a
            // part; the split shows only in the card's own balances.
            e.cCashPay = amount;
            e.nInputType = 0;
            e.cFreeCost = Currency();
            e.sDocNo = edtHandNo->text();
            e.dtYmd = now;
            e.sEmployee = dm.OperatorID;
            e.nFlag = 4;
            // The balance after the deduction: 100.00 and 30.00 less 50.00 leaves 80.00.
            e.cLeftAmt = working.cInputCash + working.cFreeCost;
            // The shop stored on the card, while sShopNo is the shop where the deduction is made.
            e.sNewShopNo = working.sShopNo;
            e.sShopNo = dm.ShopNo;
            e.nPos = dm.PosNo;
            e.nUpLoad = 0;
            if (!journal.InsertRecord(e))
                cardchip::Fail(failed);
            // The chip comes last because a database change can be rolled back and a written chip
            // cannot; when an earlier step fails, the chip has not been touched.
            action.WriteCard(working.nICCard, working, before, failed);
        },
        failed);
    if (!done)
        return;
    ui::showMessage(QStringLiteral("扣款成功"), this);
    // The card as it was just saved and written.
    showCard(working, edtCardType->text());
    // showCard has to run before this, since TicketLines takes the remaining balance from shown_.
    // The deduction is already complete here, so a printing error is only reported and undoes
    // nothing.
    const QString error = PrintCardVoucher(dm, QStringLiteral("会员卡扣款凭据"), TicketLines(amount), dm.nCardInputs);
    if (!error.isEmpty())
        ui::showMessage(QStringLiteral("打印失败：") + error, this);
}

QStringList TfrmCardCost::TicketLines(const Currency& amount) const
{
    TdmDatabase& dm = *dmDatabase;
    // The dashed rule is 42 characters wide for printer setting 1 and 32 for the others.
    const QString rule(dm.nPrintor == 1 ? 42 : 32, u'-');
    // Centres the shop title around column 22, counting GBK bytes because a Chinese character
    // takes two print columns. A title of six Chinese characters is 12 bytes and gets 22 - 6 = 16
    // spaces; from 44 bytes on the indent is 0.
    const int indent = std::max(0, int(22 - gbk::byteLength(dm.sTitle) / 2));
    return {
        QString(indent, u' ') + dm.sTitle,
        QStringLiteral("              会员卡扣款凭据"),
        QStringLiteral("  "),
        QStringLiteral("手工单号：") + edtHandNo->text(),
        QStringLiteral("经办人：") + dm.OperatorID,
        QStringLiteral("收银点：") + QString::number(dm.PosNo),
        rule,
        QStringLiteral("姓名:") + edtName->text().trimmed(),
        QStringLiteral("电话:") + edtTel->text().trimmed(),
        rule,
        QStringLiteral("卡号:") + edtCardNo->text().trimmed(),
        QStringLiteral("名称:") + edtCardType->text().trimmed(),
        QStringLiteral("扣款金额") + QString::asprintf(":%6.2f", amount.toDouble()) + QStringLiteral("元"),
        rule,
        QStringLiteral("卡内余额") + QString::asprintf(":%6.2f", (shown_.cInputCash + shown_.cFreeCost).toDouble()) +
            QStringLiteral("元"),
        rule,
        QStringLiteral("店号:") + dm.ShopNo,
        QStringLiteral("打印日期") + Clock::now().toString(QStringLiteral(":yyyy-MM-dd hh:mm")),
    };
}

} // namespace counter
