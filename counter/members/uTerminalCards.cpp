#include "counter/members/uTerminalCards.h"

#include "counter/cards/uCardAmounts.h"
#include "counter/tables/LockConflict.h"
#include "counter/tables/RowLocks.h"
#include "counter/tables/uCardError.h"
#include "counter/tables/uSystCst_CardExchange.h"
#include "counter/tables/uSystCst_IssueCard.h"

#include <set>

namespace counter {

namespace {
// The note of a record: refused for refusal, or (refusal empty) given a new card.
TTerminalNote TerminalNoteOf(const TtCst_CardExchangeRec& record, const QString& refusal)
{
    return {record.sCardNo, record.dtYmd, record.cCashPay + record.cFreeCost, refusal, {}};
}
} // namespace

QString TerminalNotesText(const std::vector<TTerminalNote>& notes)
{
    QStringList refused, moved;
    for (const TTerminalNote& n : notes) {
        const QString line = QStringLiteral("%1  %2  %3元")
                                 .arg(n.cardNo, n.dtYmd.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                      n.amount.toString(2));
        if (!n.refusal.isEmpty())
            refused << line + QStringLiteral("：") + n.refusal;
        else
            moved << line + QStringLiteral("：记入新卡") + n.newCardNo;
    }
    QStringList parts;
    if (!refused.isEmpty())
        parts << QStringLiteral("以下%1条记录未导入：\n").arg(refused.size()) + refused.join(u'\n') +
                     QStringLiteral("\n这些记录已保存在“手持机未导入记录”中，由店长处理");
    if (!moved.isEmpty())
        parts << QStringLiteral("以下%1条记录的卡已补卡，记入补发的新卡：\n").arg(moved.size()) + moved.join(u'\n');
    return parts.join(QStringLiteral("\n"));
}

QString LostBeforeRecordText(const QDateTime& lostAt)
{
    if (!lostAt.isValid())
        return CardLostText() + QStringLiteral("（挂失时间不明），不能记入");
    return QStringLiteral("该卡已于%1挂失，挂失后的交易不能记入").arg(lostAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

bool ApplyTerminalRecord(TtCst_CardRec& card, TtCst_CardExchangeRec& row, TTerminalSource source, bool lost)
{
    if (row.nFlag != 3 && row.nFlag != 4)
        return false;
    if (card.nICCard == 0 || lost) {
        // The terminal's balances are what it was told of the card; the row
        // may have moved since (a payment at the counter): the movement goes
        // onto the row as it is, and the journal row says what that left.
        const Currency amount = row.cCashPay + row.cFreeCost;
        const cardamounts::TParts parts = source == TTerminalSource::Serial ? cardamounts::TParts{row.cCashPay, row.cFreeCost}
                                          : row.nFlag == 4 ? cardamounts::BonusFirstParts(card, amount)
                                                           : cardamounts::TParts{amount, Currency()};
        cardamounts::ApplyTerminalMovement(card, row.nFlag, parts);
        row.cLeftAmt = card.cInputCash + card.cFreeCost;
        return true;
    }
    // A chip carries its own balances and counter.
    if (source == TTerminalSource::Serial || row.nTermCount <= card.nExchCount)
        return false;
    card.cInputCash = row.cCashAfter;
    card.cFreeCost = row.cFreeAfter;
    card.nExchCount = row.nTermCount;
    card.cSumCost += row.cCashPay + row.cFreeCost;
    return true;
}

TTerminalCards::TTerminalCards(TtCst_Card& cards) : cards_(cards) {}

std::map<QString, QString> TTerminalCards::readReissues(const std::vector<QString>& cardNos)
{
    std::map<QString, QString> out;
    TtCst_IssueCard log(cards_.Connection);
    std::set<QString> todo(cardNos.begin(), cardNos.end());
    std::set<QString> seen;
    while (!todo.empty()) {
        const QString no = *todo.begin();
        todo.erase(todo.begin());
        if (no.isEmpty() || !seen.insert(no).second)
            continue;
        TtCst_IssueCardRec r;
        if (log.FindRecord({QStringLiteral(" where sCardNo1=:sCardNo1"), {{"sCardNo1", no}}}, r)) {
            out[no] = r.sCardNo2;
            todo.insert(r.sCardNo2);
        }
    }
    return out;
}

bool TTerminalCards::Lock(const std::vector<QString>& cardNos)
{
    locked_.clear();
    notes_.clear();
    reissued_ = readReissues(cardNos);
    std::set<QString> all; // in card-number order: the lock order
    for (const QString& no : cardNos)
        if (!no.isEmpty())
            all.insert(no);
    for (const auto& [from, to] : reissued_)
        all.insert(to);
    for (const QString& no : all)
        locked_[no] = cards_.LockForTerminal(no);
    return readReissues(cardNos) == reissued_;
}

TTerminalCards::Card TTerminalCards::cardFor(const QString& cardNo, const QDateTime& when)
{
    QString no = cardNo;
    std::set<QString> seen;
    for (;;) {
        Locked& l = locked_[no];
        if (!l.refusal.isEmpty())
            return {no, nullptr, l.refusal};
        // A card is lost from its report on: what was made with it before
        // is the customer's, what was made after is not.
        if (l.lost && !(l.lostAt.isValid() && when < l.lostAt))
            return {no, nullptr, LostBeforeRecordText(l.lostAt)};
        const auto re = reissued_.find(no);
        if (re == reissued_.end())
            return {no, l.found ? &l.row : nullptr, {}, l.lost};
        // Re-issued since: the re-issue moved the card's balance onto the new
        // card, which takes the record when it is a row alone; a new chip
        // holds its balance itself, and it is not at the counter.
        const Locked& next = locked_[re->second];
        if (!seen.insert(no).second || !next.found)
            return {no, nullptr, QStringLiteral("该卡已补卡（新卡号%1），本店没有新卡的记录").arg(re->second)};
        if (next.row.nICCard != 0)
            return {no, nullptr,
                    QStringLiteral("该卡已补卡（新卡号%1），芯片卡的余额在新卡上，其记录不能自动记入，请在新卡上处理后结清")
                        .arg(re->second)};
        no = re->second;
    }
}

TTerminalTake TTerminalCards::Take(TtCst_CardExchange& journal, const TtCst_CardExchangeRec& record, bool moves)
{
    TTerminalTake t;
    t.row = record;
    // A memory card that could not be emptied is read again: what is in the
    // journal already is not written twice.
    if (journal.TerminalRowExists(record)) {
        t.skip = true;
        return t;
    }
    if (!moves)
        return t;
    const Card card = cardFor(record.sCardNo, record.dtYmd);
    if (!card.refusal.isEmpty()) {
        t.refusal = card.refusal;
        notes_.push_back(TerminalNoteOf(record, card.refusal));
        return t;
    }
    t.card = card.row;
    t.lost = card.lost;
    if (card.cardNo != record.sCardNo) {
        t.row.sCardNo = card.cardNo;
        if (card.row)
            t.row.nCardType = card.row->nCardType;
        if (journal.TerminalRowExists(t.row)) {
            t.skip = true;
            return t;
        }
        TTerminalNote moved = TerminalNoteOf(record, {});
        moved.newCardNo = card.cardNo;
        notes_.push_back(moved);
    }
    return t;
}

bool TTerminalCards::WriteTaken(TtCst_CardExchange& journal, TTerminalTake& take, TTerminalSource source,
                                const QString& shopNo, const QDateTime& now)
{
    TtCst_CardExchangeRec& row = take.row;
    row.sExchID = journal.NextExchID(shopNo, now);
    if (take.card && ApplyTerminalRecord(*take.card, row, source, take.lost) &&
        !cards_.UpdateRecord(*take.card, db::Where(QStringLiteral(" where sCardNo=:key"), {{"key", take.card->sCardNo}})))
        return false;
    row.cCardAmt = Currency();
    return journal.InsertRecord(row);
}

bool RunTerminalImport(db::Connection& c, const std::function<bool(bool& again)>& tryOnce, QString& cause)
{
    constexpr int kTries = 3;
    return tables::RunOnceMoreOnLockConflict(c, [&] {
        for (int n = 0; n < kTries; ++n) {
            cause.clear();
            bool again = false;
            try {
                const bool done = tryOnce(again);
                if (again)
                    continue;
                if (!done)
                    cause = c.transactionFailure();
                return done;
            } catch (const db::Error& e) {
                cause = e.text();
            } catch (const std::exception& e) {
                cause = QString::fromUtf8(e.what());
            }
            return false;
        }
        cause = tables::CardChangedText();
        return false;
    });
}

} // namespace counter
