/*
 * Lets a clerk work through handheld terminal records that an import refused, and settles one at a
 * time. The form copies the kept records into rows_, shows them in the grid and passes the chosen
 * record's nID to ChargeRefused or SettleRefused. Those two open their own transaction, lock the
 * kept row and read it again before changing it, since the list may be out of date by then. Their
 * outcome comes back as a TRefusedSettle, which told() shows before it reloads the list. In
 * ChargeRefused the card rows are locked before the kept row, and that order has to stay.
 */
#include "counter/members/uTermRefused.h"

#include "counter/core/uDatabase.h"
#include "counter/members/uCardFormKit.h"
#include "counter/members/uCardForms.h"
#include "counter/members/uTerminalCards.h"
#include "counter/tables/LockConflict.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_CardExchange.h"
#include "platform/db/Failure.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keys.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace counter {

namespace {

using R = TtCst_TermRefusedRec;

QString settledText() { return QStringLiteral("该记录已由其他收银台处理"); }

// Runs one try of a settle's transaction (a second one when the server gave
// the first up for a lock conflict); a database error fails it with its text.
TRefusedSettle runSettle(db::Connection& c, const std::function<TRefusedSettle()>& tryOnce)
{
    // Turns a try into one of three outcomes: done, refused, or failed with a cause. Errors are
    // caught inside the repeated lambda, so a db::Error ends up as text in cause and does not
    // reach the form's click handler.
    return tables::RunOnceMoreOnLockConflict(c, [&] {
        try {
            TRefusedSettle out = tryOnce();
            // A write or commit can also report failure by returning false without throwing.
            // Neither done nor refusal is set then, so the reason is fetched from the connection.
            if (!out.done && out.refusal.isEmpty() && out.cause.isEmpty())
                out.cause = c.transactionFailure();
            return out;
        } catch (const db::Error& e) {
            TRefusedSettle out;
            out.cause = e.text();
            return out;
        }
    });
}

// The kept record, read again under its lock, still waiting; the refusal
// otherwise.
QString lockWaiting(TtCst_TermRefused& kept, int id, R& r)
{
    // Must run inside the caller's transaction, since the lock is what keeps two counters from
    // settling the same record. An empty result means r holds the fresh row and may be changed.
    if (!kept.LockRecord(id, r))
        return QStringLiteral("该记录已不存在");
    return r.nState == TtCst_TermRefused::kWaiting ? QString() : settledText();
}

// Fills in the settling fields and updates the row, but does not commit. Callers put sNote or
// sExchID into r beforehand so that they are saved by the same update.
bool markSettled(TtCst_TermRefused& kept, R& r, int state, const QString& operatorId, const QDateTime& now)
{
    r.nState = state;
    r.dtSettled = now;
    r.sSettledBy = operatorId;
    return kept.UpdateRecord(r, db::Where(QStringLiteral(" where nID=:key"), {{"key", r.nID}}));
}

} // namespace

// Works in two steps: a plain read to learn which card and source are involved, then the
// transaction, which repeats the checks under locks. A refusal comes back with done false and an
// empty cause; a failed run carries the cause.
TRefusedSettle ChargeRefused(TtCst_Card& cards, int id, const QString& operatorId, const QDateTime& now)
{
    db::Connection& c = cards.Connection;
    TtCst_TermRefused kept(c);
    R seen;
    // This read takes no lock. It is needed because the card number must be known before the cards
    // can be locked, and the kept row may be locked only after them.
    if (!kept.GetRecord(id, seen))
        return {false, QStringLiteral("该记录已不存在"), {}};
    // The source decides how the amount is split on a card without a chip. A payment of 20 cash
    // and 10 bonus from the serial download is taken in just those parts, while from the memory
    // card the total of 30 goes through the bonus-first split.
    const TTerminalSource source =
        seen.nSource == TtCst_TermRefused::kSerial ? TTerminalSource::Serial : TTerminalSource::MemoryCard;
    TRefusedSettle out;
    QString cause;
    const bool ran = RunTerminalImport(
        c,
        [&](bool& again) {
            // The lambda can run several times, so whatever an earlier try left in out is dropped
            // first.
            out = {};
            db::Transaction tx(c);
            // The cards first (the lock order), then the kept record.
            TTerminalCards terminal(cards);
            // A false result means a re-issue was saved between reading the log and locking.
            // Returning here ends this transaction, and again makes RunTerminalImport start a
            // whole new try, up to three in a row.
            if (!terminal.Lock({seen.sCardNo})) {
                again = true;
                return false;
            }
            R r;
            out.refusal = lockWaiting(kept, id, r);
            if (!out.refusal.isEmpty())
                return true; // nothing written; the guard ends the transaction
            TtCst_CardExchange journal(c);
            TTerminalTake take = terminal.Take(journal, TtCst_TermRefused::JournalRow(r), true);
            if (!take.refusal.isEmpty()) {
                // Still refused: its reason as it is now.
                out.refusal = take.refusal;
                // The commit belongs to the refusal path too: the card stays as it was, but the
                // list will show today's reason instead of the one from the import. The reason is
                // cut to 200 characters.
                r.sReason = take.refusal.left(200);
                return kept.UpdateRecord(r, db::Where(QStringLiteral(" where nID=:key"), {{"key", r.nID}})) &&
                       tx.commit();
            }
            if (!take.skip) {
                take.row.sEmployee = operatorId;
                take.row.sShopNo = cards.ShopNo;
                // A null card means this shop has no row for the number. Only the journal row is
                // written then, and its card type is looked up through the journal by card number.
                take.row.nCardType = take.card ? take.card->nCardType : journal.GetCardType(take.row.sCardNo);
                // The journal row is inserted even where the card row stays unchanged. For a chip
                // card in use, a memory card record with nTermCount 12 against nExchCount 15 is
                // older than the row, so the balances are left alone.
                if (!terminal.WriteTaken(journal, take, source, cards.ShopNo, now))
                    return false;
                // WriteTaken assigns the journal number, so it can be copied to the kept record
                // only after that call.
                r.sExchID = take.row.sExchID;
            } else {
                // Nothing is charged here because the journal already holds the movement. The
                // record still ends as charged, with this note in place of a journal number.
                r.sNote = QStringLiteral("交易记录中已有此记录");
            }
            // Card movement, journal row and settled mark share one commit. Split apart, a failure
            // between them could leave a charged record still waiting, ready to be charged again.
            out.done = markSettled(kept, r, TtCst_TermRefused::kCharged, operatorId, now) && tx.commit();
            return out.done;
        },
        cause);
    // A refusal takes precedence over a failed run, so cause is filled in only when there is no
    // refusal to tell.
    if (!ran && out.refusal.isEmpty()) {
        out.done = false;
        out.cause = cause;
    }
    return out;
}

TRefusedSettle SettleRefused(db::Connection& c, int id, const QString& note, const QString& operatorId,
                             const QDateTime& now)
{
    if (note.trimmed().isEmpty())
        return {false, QStringLiteral("请输入处理说明"), {}};
    return runSettle(c, [&] {
        TRefusedSettle out;
        db::Transaction tx(c);
        TtCst_TermRefused kept(c);
        R r;
        out.refusal = lockWaiting(kept, id, r);
        if (!out.refusal.isEmpty())
            return out;
        // Trimmed first and then cut, so surrounding blanks do not use up the 200 characters.
        r.sNote = note.trimmed().left(200);
        out.done = markSettled(kept, r, TtCst_TermRefused::kSettled, operatorId, now) && tx.commit();
        return out;
    });
}

TfrmTermRefused::TfrmTermRefused(QWidget* owner, int functionId, const QString& titleText)
    : TfrmBase(owner, functionId, titleText)
{
    setObjectName(QStringLiteral("frmTermRefused"));
    setWindowTitle(QStringLiteral("手持机未导入记录"));
    cards_ = cardforms::NewCardObject(*dmDatabase);
    auto* all = new QVBoxLayout(this);
    chkAll = new QCheckBox(QStringLiteral("显示已处理的记录"), this);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    all->addWidget(chkAll);
    grid = new QTableWidget(0, 11, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels({QStringLiteral("卡号"), QStringLiteral("类型"), QStringLiteral("交易时间"),
                                     QStringLiteral("金额"), QStringLiteral("来源"), QStringLiteral("未导入原因"),
                                     QStringLiteral("导入时间"), QStringLiteral("状态"), QStringLiteral("处理人"),
                                     QStringLiteral("处理时间"), QStringLiteral("说明")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Enter on a record charges it to its card, after the question.
    ui::ChooseByKeys(grid, [this](const QModelIndex&) { btnChargeClick(); });
    all->addWidget(grid, 1);
    auto* note = new QHBoxLayout;
    note->addWidget(new QLabel(QStringLiteral("处理说明"), this));
    edtNote = new QLineEdit(this);
    edtNote->setObjectName(QStringLiteral("edtNote"));
    edtNote->setMaxLength(200);
    note->addWidget(edtNote, 1);
    all->addLayout(note);
    btnCharge = NewButton(this, QStringLiteral("记入会员卡"), QStringLiteral("btnCharge"));
    btnSettle = NewButton(this, QStringLiteral("结清"), QStringLiteral("btnSettle"));
    btnClose = NewButton(this, QStringLiteral("关闭"), QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnCharge, btnSettle, btnClose})
        buttons->addWidget(b);
    all->addLayout(buttons);
    connect(btnCharge, &QPushButton::clicked, this, &TfrmTermRefused::btnChargeClick);
    connect(btnSettle, &QPushButton::clicked, this, &TfrmTermRefused::btnSettleClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(chkAll, &QCheckBox::toggled, this, &TfrmTermRefused::Requery);
    // Enter in the note settles the record it explains.
    connect(edtNote, &QLineEdit::returnPressed, this, &TfrmTermRefused::btnSettleClick);
    resize(1100, 480);
    Requery();
    grid->setFocus();
}

// Defined here because the header only forward-declares TtCst_Card, and unique_ptr needs the
// complete type to delete it.
TfrmTermRefused::~TfrmTermRefused() = default;

void TfrmTermRefused::Requery()
{
    // The selected id is taken before rows_ is refilled, since current() points into that vector.
    // With no selection it is 0.
    const int wasId = current() ? current()->nID : 0;
    RunShowingDbError([&] {
        TtCst_TermRefused kept(dmDatabase->adoCnn);
        kept.LoadList(chkAll->isChecked());
        // Cleared only after LoadList has returned, so a load that throws leaves the former rows
        // in place.
        rows_.clear();
        for (const auto& r : kept.Records)
            rows_.push_back(*r);
    });
    grid->setRowCount(int(rows_.size()));
    // Falls back to the first row when the earlier record is no longer listed, for example after
    // it was settled while chkAll is off.
    int at = 0;
    for (int i = 0; i < int(rows_.size()); ++i) {
        const R& r = rows_[size_t(i)];
        const auto moment = [](const QDateTime& t) {
            return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
        };
        const QString state = r.nState == TtCst_TermRefused::kCharged   ? QStringLiteral("已记入会员卡")
                              : r.nState == TtCst_TermRefused::kSettled ? QStringLiteral("已结清")
                                                                        : QStringLiteral("未处理");
        // The cells follow the order of the header labels set in the constructor; a column added
        // or moved there must change here as well.
        const QStringList cells = {r.sCardNo,
                                   r.nFlag == 3 ? QStringLiteral("手持机充值") : QStringLiteral("手持机扣款"),
                                   moment(r.dtYmd),
                                   cardforms::MoneyText(r.cCashPay + r.cFreeCost),
                                   r.nSource == TtCst_TermRefused::kSerial ? QStringLiteral("串口下载")
                                                                           : QStringLiteral("存储卡"),
                                   r.sReason,
                                   moment(r.dtRefused),
                                   state,
                                   r.sSettledBy,
                                   moment(r.dtSettled),
                                   r.sExchID.isEmpty() ? r.sNote : r.sExchID + u' ' + r.sNote};
        // Grid row i shows rows_[i], and current() relies on that. Sorting the grid by itself
        // would make the buttons act on a different record.
        for (int c = 0; c < cells.size(); ++c)
            grid->setItem(i, c, new QTableWidgetItem(cells[c]));
        if (r.nID == wasId)
            at = i;
    }
    grid->resizeColumnsToContents();
    if (!rows_.empty())
        grid->setCurrentCell(at, 0);
}

// The pointer is valid only until the next Requery, which refills rows_.
const TtCst_TermRefusedRec* TfrmTermRefused::current() const
{
    const int row = grid->currentRow();
    return row >= 0 && row < int(rows_.size()) ? &rows_[size_t(row)] : nullptr;
}

void TfrmTermRefused::told(const TRefusedSettle& done, const QString& doneText)
{
    if (!done.refusal.isEmpty())
        ui::showMessage(done.refusal, this);
    else if (!done.done)
        ui::showMessage(db::failureMessage(QStringLiteral("保存失败"), done.cause), this);
    else
        ui::showMessage(doneText, this);
    // The list is reloaded after a refusal or failure too, because the reason may have been
    // rewritten or another counter may have settled the record.
    Requery();
    grid->setFocus();
}

void TfrmTermRefused::btnChargeClick()
{
    const R* r = current();
    if (!r)
        return ui::showMessage(QStringLiteral("请选择要处理的记录"), this);
    // An early answer from the loaded list; the binding check is lockWaiting, made under the lock.
    if (r->nState != TtCst_TermRefused::kWaiting)
        return ui::showMessage(QStringLiteral("该记录已处理"), this);
    // Copied so that the question and the charge use the same record even if rows_ is refilled
    // while the dialog is open.
    const R chosen = *r;
    if (!cardforms::AskYesNo(
            this, cardforms::CardQuestion(chosen.nFlag == 3 ? QStringLiteral("是否将此充值记入会员卡")
                                                            : QStringLiteral("是否将此扣款记入会员卡"),
                                          chosen.sCardNo,
                                          {cardforms::AmountPart(QStringLiteral("金额"), chosen.cCashPay + chosen.cFreeCost)})))
        return;
    told(ChargeRefused(*cards_, chosen.nID, dmDatabase->OperatorID, Clock::now()), QStringLiteral("已记入会员卡"));
}

void TfrmTermRefused::btnSettleClick()
{
    const R* r = current();
    if (!r)
        return ui::showMessage(QStringLiteral("请选择要处理的记录"), this);
    if (r->nState != TtCst_TermRefused::kWaiting)
        return ui::showMessage(QStringLiteral("该记录已处理"), this);
    // SettleRefused checks this as well, but asking here spares the clerk the question and puts
    // the cursor in the empty field.
    if (edtNote->text().trimmed().isEmpty()) {
        ui::showMessage(QStringLiteral("请输入处理说明"), this);
        FocusField(edtNote);
        return;
    }
    const R chosen = *r;
    if (!cardforms::AskYesNo(
            this, cardforms::CardQuestion(QStringLiteral("是否结清此记录（不记入会员卡）"), chosen.sCardNo,
                                          {cardforms::AmountPart(QStringLiteral("金额"), chosen.cCashPay + chosen.cFreeCost)})))
        return;
    const TRefusedSettle done =
        SettleRefused(dmDatabase->adoCnn, chosen.nID, edtNote->text(), dmDatabase->OperatorID, Clock::now());
    // The note is kept when the settle did not go through, so the clerk can try again without
    // retyping it.
    if (done.done)
        edtNote->clear();
    told(done, QStringLiteral("已结清"));
}

} // namespace counter
