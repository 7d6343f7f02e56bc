#include "counter/members/uTerminalCards.h"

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
        parts << QStringLiteral("以下%1条记录未导入：\n").arg(refused.size()) + refused.join(u'\n');
    if (!moved.isEmpty())
        parts << QStringLiteral("以下%1条记录的卡已补卡，记入补发的新卡：\n").arg(moved.size()) + moved.join(u'\n');
    return parts.join(QStringLiteral("\n"));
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
    for (const QString& no : all) {
        Locked& l = locked_[no];
        try {
            l.found = cards_.LockForTerminal(no, l.row);
        } catch (const ECardError& e) {
            l.refusal = e.text();
            l.found = l.row.sCardNo == no; // a refused row stays read: a re-issue asks its medium
        }
    }
    return readReissues(cardNos) == reissued_;
}

TTerminalCards::Card TTerminalCards::cardFor(const QString& cardNo)
{
    QString no = cardNo;
    std::set<QString> seen;
    for (;;) {
        Locked& l = locked_[no];
        const auto re = reissued_.find(no);
        if (re == reissued_.end()) {
            if (!l.refusal.isEmpty() || !l.found)
                return {no, nullptr, l.refusal};
            return {no, &l.row, {}};
        }
        // Re-issued since: a card without a chip is its row, whose balance
        // the re-issue moved onto the new card.
        if (!l.found || l.row.nICCard != 0 || !seen.insert(no).second)
            return {no, nullptr, QStringLiteral("该卡已补卡（新卡号%1），芯片卡的记录不能转入新卡").arg(re->second)};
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
    const Card card = cardFor(record.sCardNo);
    if (!card.refusal.isEmpty()) {
        t.refusal = card.refusal;
        notes_.push_back(TerminalNoteOf(record, card.refusal));
        return t;
    }
    t.card = card.row;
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
