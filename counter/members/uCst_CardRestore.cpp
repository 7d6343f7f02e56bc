/*
 * Puts a member card's missing row back into the shop's database from what the card's chip holds.
 * Reading a chip asks CardRestoreRefusal whether a restore is allowed, and only then is the button
 * enabled. Pressing it shows the amount to the clerk and hands the chip record kept from the read
 * to RestoreCardRow. That function checks everything again, the card's rows once more under lock,
 * because another counter may have written them since the read. Its result tells a refusal, a
 * failure with its cause and a success apart.
 */
#include "counter/members/uCst_CardRestore.h"

#include "counter/cards/uCardChip.h"
#include "counter/core/uDatabase.h"
#include "counter/members/uCardFormKit.h"
#include "counter/members/uCardForms.h"
#include "counter/tables/LockConflict.h"
#include "counter/tables/uRolledBackChips.h"
#include "counter/tables/uSystCst_CardHanged.h"
#include "counter/tables/uSystCst_Customer.h"
#include "counter/tables/uSystCst_IssueCard.h"
#include "platform/db/Failure.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace counter {

namespace {

QString hasRowText() { return QStringLiteral("本店已有此卡的记录，不需恢复"); }

// The refusals that the card's rows tell (its own, the blacklist, the
// re-issue log); inside a transaction read under the card's lock.
QString rowsRefusal(TtCst_Card& cards, const TtCst_CardRec& chip, bool locked)
{
    TtCst_CardRec row;
    const bool found = locked ? cards.LockRecord(chip.sCardNo, row) : cards.GetRecord(chip.sCardNo, row);
    if (found)
        return hasRowText();
    switch (TtCst_CardHanged(cards.Connection).GetHangType(chip.sCardNo)) {
    case 1: return CardReturnedText();
    case 0: return CardLostText();
    default: break;
    }
    // The chip has its own mark, so a card can be refused even when the blacklist knows nothing of
    // it, as may be the case when the card's row is gone too.
    if (chip.nValid != 1)
        return CardLostText();
    // The re-issue log and the journal each tell where the money went when
    // the card was re-issued or returned.
    if (TtCst_IssueCard(cards.Connection).RecordExists(chip.sCardNo) ||
        cards.Connection
            .scalar(QStringLiteral("select 1 from tCst_CardExchange where sCardNo=:sCardNo and nFlag in (8, 9)"),
                    {{"sCardNo", chip.sCardNo}})
            .isValid())
        return QStringLiteral("该卡已补卡或退卡，卡内金额已转出，不能恢复");
    // An empty text means nothing speaks against the restore; the callers test for that.
    return {};
}

} // namespace

// Tells why a chip may not be restored, or returns an empty text when it may. The chip's own data
// is checked before the tables, and the tables are read without a lock, so the answer can be out
// of date by the time of the write.
QString CardRestoreRefusal(TtCst_Card& cards, const TtCst_CardRec& chip)
{
    if (chip.nICCard != 1 && chip.nICCard != 2)
        return QStringLiteral("请读芯片卡");
    // With no shop number set here, each card is refused; otherwise a chip without a shop number
    // would count as this shop's own.
    if (cards.ShopNo.isEmpty() || chip.sShopNo != cards.ShopNo)
        return QStringLiteral("此卡由%1店发行，本店不需恢复：使用时即按卡内数据登记").arg(chip.sShopNo);
    if (TRolledBackChips::Of(cards.Connection).Holds(chip))
        return ChipNotPutBackText();
    return rowsRefusal(cards, chip, false);
}

bool CardIssueInJournal(db::Connection& c, const QString& cardNo)
{
    // The scalar has a value only if a row exists, so isValid is the whole answer. It refuses
    // nothing; it only picks the text that btnReadClick shows.
    return c
        .scalar(QStringLiteral("select 1 from tCst_CardExchange where sCardNo=:sCardNo and nFlag in (0, 7, 99)"),
                {{"sCardNo", cardNo}})
        .isValid();
}

TCardRestore RestoreCardRow(TtCst_Card& cards, const TtCst_CardRec& chip, const QDateTime& now)
{
    db::Connection& c = cards.Connection;
    // One refusal is let through, because the step below tries to cure it; it is recognised by its
    // text. That step returns without restoring even when it succeeds, as the chip then holds
    // other data than the record given here, so the card has to be read again.
    if (QString refusal = CardRestoreRefusal(cards, chip); !refusal.isEmpty() && refusal != ChipNotPutBackText())
        return {false, refusal, {}};
    // A chip a save wrote before it was rolled back is put back first: its
    // money was never taken.
    if (TRolledBackChips& rolledBack = TRolledBackChips::Of(c); rolledBack.Holds(chip))
        return {false, rolledBack.PutBack(chip.sCardNo) ? ChipPutBackText() : ChipNotPutBackText(), {}};
    // The body may run a second time after a lock conflict, so the transaction and the checks all
    // start inside it.
    return tables::RunOnceMoreOnLockConflict(c, [&] {
        // Made anew on each run, so a second try carries over no refusal or cause from the first.
        TCardRestore out;
        try {
            db::Transaction tx(c);
            // The card's row first (the lock order), then the customers'
            // numbering lock, which a card issue takes too: a second counter
            // restoring or issuing this card waits here and then finds its row.
            out.refusal = rowsRefusal(cards, chip, true);
            if (out.refusal.isEmpty()) {
                c.lockNumbering(TtCst_Customer::Definition().schema.table);
                // While this counter waited for the lock, another may have inserted and committed
                // the card after the first look, so the row is looked for again.
                if (cards.RecordExists(chip.sCardNo))
                    out.refusal = hasRowText();
            }
            if (!out.refusal.isEmpty())
                return out; // the guard ends the transaction
            // The balance and the other chip data are taken over as read; just the two fields
            // below are set by hand.
            TtCst_CardRec row = chip;
            row.nRecState = 1;
            row.nUpLoad = 0;
            // The first step that fails stops the rest. Without the commit the transaction is
            // undone, so no holder is left behind without the card.
            out.done = cardchip::AddMissingHolder(c, row, now) && cards.InsertRecord(row) && tx.commit();
            if (!out.done)
                out.cause = tx.failure().isEmpty() ? c.transactionFailure() : tx.failure();
        } catch (const db::Error& e) {
            out.done = false;
            out.cause = e.text();
        }
        return out;
    });
}

TfrmCst_CardRestore::TfrmCst_CardRestore(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    setObjectName(QStringLiteral("frmCst_CardRestore"));
    setWindowTitle(QStringLiteral("恢复会员卡"));
    cards_ = cardforms::NewCardObject(*dmDatabase);
    auto* grid = new QGridLayout;
    edtCardNo = AddBox(grid, 0, 0, QStringLiteral("卡号"), QStringLiteral("edtCardNo"), true);
    edtShopNo = AddBox(grid, 0, 1, QStringLiteral("发卡店"), QStringLiteral("edtShopNo"), true);
    edtName = AddBox(grid, 1, 0, QStringLiteral("姓名"), QStringLiteral("edtName"), true);
    edtTel = AddBox(grid, 1, 1, QStringLiteral("电话"), QStringLiteral("edtTel"), true);
    edtCash = AddBox(grid, 2, 0, QStringLiteral("卡内底金"), QStringLiteral("edtCash"), true);
    edtFree = AddBox(grid, 2, 1, QStringLiteral("卡内赠送"), QStringLiteral("edtFree"), true);
    edtCount = AddBox(grid, 3, 0, QStringLiteral("交易次数"), QStringLiteral("edtCount"), true);
    lblState = new QLabel(QStringLiteral("请将卡放在读卡器上，按“读卡”"), this);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setWordWrap(true);
    // Room for the longest state, two lines, so the window never clips it.
    lblState->setMinimumHeight(lblState->fontMetrics().lineSpacing() * 2 + 4);
    grid->addWidget(lblState, 4, 0, 1, 4);
    btnRead = NewButton(this, QStringLiteral("读卡"), QStringLiteral("btnRead"));
    btnRestore = NewButton(this, QStringLiteral("恢复"), QStringLiteral("btnRestore"));
    btnClose = NewButton(this, QStringLiteral("关闭"), QStringLiteral("btnClose"));
    LayOutGridAndButtons(this, grid, {btnRead, btnRestore, btnClose});
    // Stays off until a read has passed the checks in btnReadClick.
    btnRestore->setEnabled(false);
    setMinimumWidth(520);
    connect(btnRead, &QPushButton::clicked, this, &TfrmCst_CardRestore::btnReadClick);
    connect(btnRestore, &QPushButton::clicked, this, &TfrmCst_CardRestore::btnRestoreClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    btnRead->setFocus();
}

TfrmCst_CardRestore::~TfrmCst_CardRestore() = default;

void TfrmCst_CardRestore::showChip(const TtCst_CardRec& chip, const QString& state)
{
    // The record is kept together with what is shown, so the card on the window is the one a
    // restore would write.
    chip_ = chip;
    edtCardNo->setText(chip.sCardNo);
    edtShopNo->setText(chip.sShopNo);
    edtName->setText(chip.sCstName);
    edtTel->setText(chip.sTel);
    // For an empty record the figures are left blank, as a 0.00 would look like a card read with
    // no money on it.
    const bool read = !chip.sCardNo.isEmpty();
    edtCash->setText(read ? cardforms::MoneyText(chip.cInputCash) : QString());
    edtFree->setText(read ? cardforms::MoneyText(chip.cFreeCost) : QString());
    edtCount->setText(read ? QString::number(chip.nExchCount) : QString());
    lblState->setText(state);
}

void TfrmCst_CardRestore::btnReadClick()
{
    // Reset before anything can fail: after a missing chip, a refusal or a database error, the
    // card read earlier can no longer be restored.
    read_ = false;
    btnRestore->setEnabled(false);
    showChip({}, QStringLiteral("请将卡放在读卡器上，按“读卡”"));
    RunShowingDbError([&] {
        const std::optional<TtCst_CardRec> chip = cardforms::ReadChip(*dmDatabase, *cards_, this);
        if (!chip) {
            showChip({}, QStringLiteral("没有读到芯片卡，请将卡放在读卡器上再读"));
            return;
        }
        if (const QString refusal = CardRestoreRefusal(*cards_, *chip); !refusal.isEmpty()) {
            // A refused chip is still shown with its reason, but read_ stays false and the button
            // stays off.
            showChip(*chip, refusal);
            return;
        }
        read_ = true;
        // A missing issue record does not block the restore; it changes the text so that the clerk
        // first makes sure the customer has paid.
        showChip(*chip, CardIssueInJournal(dmDatabase->adoCnn, chip->sCardNo)
                        ? QStringLiteral("本店没有此卡的记录，可按卡内数据恢复")
                        : QStringLiteral("本店没有此卡的记录，也没有它的发卡记录（可能已被清空，或发卡未保存）。"
                                         "请确认顾客已付款后再恢复"));
        btnRestore->setEnabled(true);
        btnRestore->setFocus();
    });
}

void TfrmCst_CardRestore::btnRestoreClick()
{
    if (!read_)
        return;
    // The question shows one sum: 100.00 of deposit and 20.00 of gift are asked as 120.00. After a
    // No, read_ is still set and the button can be pressed again.
    const Currency held = chip_.cInputCash + chip_.cFreeCost;
    if (!cardforms::AskYesNo(this, cardforms::CardQuestion(QStringLiteral("是否按卡内数据恢复此卡的记录"),
                                                           chip_.sCardNo,
                                                           {cardforms::AmountPart(QStringLiteral("卡内金额"), held)})))
        return;
    const TCardRestore done = RestoreCardRow(*cards_, chip_, Clock::now());
    // One read allows one attempt, whatever comes of it; another needs a new read and new checks.
    read_ = false;
    btnRestore->setEnabled(false);
    // Tested before done, which is false for a refusal too. The text that a chip was put back also
    // arrives this way and is not shown as a failure.
    if (!done.refusal.isEmpty()) {
        lblState->setText(done.refusal);
        ui::showMessage(done.refusal, this);
    } else if (!done.done) {
        ui::showMessage(db::failureMessage(QStringLiteral("恢复失败"), done.cause), this);
    } else {
        lblState->setText(QStringLiteral("已恢复，此卡可以使用了"));
        ui::showMessage(QStringLiteral("恢复成功"), this);
    }
    btnRead->setFocus();
}

} // namespace counter
