/*
 * Turns the transaction image on a memory card into journal rows, works out which card balances
 * they would change, and writes them to the database in one transaction. PreRead fills Exchanges
 * and keeps the raw bytes in readImage_. Import plans the balance changes, asks for confirmation,
 * runs writeRows and only then compares the card in the reader with readImage_ and clears its
 * counter. CardRead links the two: it is set after a complete read, and without it Import leaves
 * the reader alone. PlanBalanceChanges and writeRows take the same rows through the same locks, so
 * the preview is computed the way the import writes.
 */
#include "counter/members/uMCImport.h"

#include "counter/cards/uAT24C64.h"
#include "counter/tables/uSystCst_TermRefused.h"
#include "platform/db/Failure.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

namespace counter {

namespace {

void tell(const char* text) { ui::showMessage(QString::fromUtf8(text)); }

} // namespace

TMCImport::TMCImport(db::Connection& c) : Exchanges(c), Cards(c) {}

// Flag 4 is paid by card, 3 is a top-up and 5 is cash. Kinds '0' and '3' both become 4, so the
// kind cannot be recovered from the flag. An unknown kind gives 0, which movesCard treats as
// moving no card.
int TMCImport::FlagOfKind(QChar kind)
{
    switch (kind.unicode()) {
    case '0': return 4;
    case '1': return 5;
    case '2': return 3;
    case '3': return 4;
    default: return 0;
    }
}

QString TMCImport::KindText(QChar kind)
{
    switch (kind.unicode()) {
    case '0': return QStringLiteral("会员卡");
    case '1': return QStringLiteral("现金");
    case '2': return QStringLiteral("卡充值");
    case '3': return QStringLiteral("其它");
    default: return {};
    }
}

// Tells how the money was paid, not what for: a top-up (3) and a cash sale (5) both read as cash.
QString TMCImport::FlagText(int flag)
{
    switch (flag) {
    case 3:
    case 5: return QStringLiteral("现金");
    case 4: return QStringLiteral("会员卡");
    default: return {};
    }
}

// All fields are converted and checked before row is assigned, so a record refused here leaves the
// caller's row as it was.
bool TMCImport::MakeRow(const QByteArray& record, const QString& operatorId, TtCst_CardExchangeRec& row)
{
    const TTerminalRecord t = DecodeRecord(record);
    const QDateTime moment = QDateTime::fromString(t.sTime, QStringLiteral("yyyyMMddHHmm"));
    const std::optional<Currency> amount = Currency::parse(t.sAmount);
    const std::optional<Currency> principal = Currency::parse(t.sPrincipal);
    const std::optional<Currency> bonus = Currency::parse(t.sBonus);
    bool counterOk = false;
    const int counter = t.sCounter.toInt(&counterOk);
    // The time must be exactly twelve characters, year to minute. The optionals are dereferenced
    // below, so this test has to come first.
    if (t.sTime.size() != 12 || !moment.isValid() || !amount || !principal || !bonus || !counterOk)
        return false;
    Currency paid, left;
    try {
        // The journal row takes the amount without its sign: -12.50 becomes 12.50. What is left is
        // principal plus bonus, so 80.00 and 20.00 give 100.00. A result out of range rejects the
        // record.
        paid = *amount < Currency() ? -*amount : *amount;
        left = *principal + *bonus;
    } catch (const std::overflow_error&) {
        return false;
    }
    row = TtCst_CardExchangeRec{};
    row.sCardNo = t.sCardNo;
    // A record without a card number skips the lookup and gets type 0.
    row.nCardType = t.sCardNo.isEmpty() ? 0 : Exchanges.GetCardType(t.sCardNo);
    row.cCashPay = paid;
    row.sDocNo = QString::number(t.nSeq);
    row.dtYmd = moment;
    row.sEmployee = operatorId;
    row.nFlag = FlagOfKind(t.cKind);
    row.cLeftAmt = left;
    row.sNewShopNo = ShopNo;
    row.sShopNo = ShopNo;
    row.nPos = PosNo;
    row.cCashAfter = *principal;
    row.cFreeAfter = *bonus;
    row.nTermCount = counter;
    return true;
}

TMCImport::ReadResult TMCImport::PreRead(int port, int baud, const QString& operatorId, const QDateTime& now,
                                         const std::function<void(int, int)>& progress)
{
    // Everything from an earlier read goes first, so an early return cannot leave old rows or
    // totals behind, nor let Import clear a card on the strength of that read.
    Exchanges.ClearRecords();
    CardRead = false;
    readImage_.clear();
    RecordCount = 0;
    CardTotalConsume.clear();
    CardTotalIncome.clear();
    CashTotalConsume.clear();
    ReadMoment = now;

    const TCardLayout& layout = InitCardLayout();
    QByteArray countBytes;
    if (!ReadCardBlock(port, baud, at24c64::kCountAddress, countBytes, 2))
        return ReadResult::Failed;
    const int count = static_cast<int>(BytesToNumber(countBytes));
    // The count comes from the card and drives both the loop and the record addresses, so it is
    // held to the layout's maximum before use.
    if (count > at24c64::MaxRecords()) {
        ui::messageBox(QStringLiteral("提示"), QStringLiteral("存储卡内有错误数据"));
        return ReadResult::Failed;
    }
    if (count == 0) {
        tell("该卡没有数据");
        return ReadResult::Empty;
    }

    // From here on the rows and the image may be half filled. This drops both, and an empty
    // readImage_ makes CardUnchanged answer false.
    auto fail = [&] {
        Exchanges.ClearRecords();
        readImage_.clear();
        RecordCount = 0;
        return ReadResult::Failed;
    };
    // The count bytes take index 0, so record n sits at index n; CardUnchanged derives each
    // record's address from that.
    readImage_.push_back(countBytes);
    bool ok1 = false, ok2 = false, ok3 = false;
    // Each total is read only if the one before it succeeded, so ok3 alone tells whether all three
    // were read.
    CardTotalConsume = ReadCardField(port, baud, QStringLiteral("CardTotalConsume"), layout.HeaderAddress(0), &ok1);
    if (ok1)
        CardTotalIncome = ReadCardField(port, baud, QStringLiteral("CardTotalIncome"), layout.HeaderAddress(1), &ok2);
    if (ok2)
        CashTotalConsume = ReadCardField(port, baud, QStringLiteral("CashTotalConsume"), layout.HeaderAddress(2), &ok3);
    if (!ok3)
        return fail();
    RecordCount = count;

    try {
        for (int n = 1; n <= count; ++n) {
            QByteArray record;
            if (!ReadCardBlock(port, baud, layout.RecordAddress(n), record, layout.RecordLength))
                return fail();
            readImage_.push_back(record);
            auto row = std::make_unique<TtCst_CardExchangeRec>();
            if (!MakeRow(record, operatorId, *row)) {
                tell("读卡失败99");
                return fail();
            }
            Exchanges.Records.push_back(std::move(row));
            if (progress)
                progress(n, count);
        }
    } catch (const std::exception&) {
        // An exception while a record is read, converted or reported to progress ends like a
        // failed read, with an empty set.
        tell("读卡失败99");
        return fail();
    }
    CardRead = true;
    return ReadResult::Done;
}

// Reads the count and the records again and compares the raw bytes; the header totals are not part
// of the image. A read error counts as changed, so the card is then left uncleared.
bool TMCImport::CardUnchanged(int port, int baud)
{
    if (readImage_.empty())
        return false;
    const TCardLayout& layout = InitCardLayout();
    QByteArray bytes;
    if (!ReadCardBlock(port, baud, at24c64::kCountAddress, bytes, 2) || bytes != readImage_.front())
        return false;
    for (std::size_t n = 1; n < readImage_.size(); ++n)
        if (!ReadCardBlock(port, baud, layout.RecordAddress(static_cast<int>(n)), bytes, layout.RecordLength) ||
            bytes != readImage_[n])
            return false;
    return true;
}

namespace {
// A payment (4) or top-up (3) on the terminal moves its card; cash (5) none.
bool movesCard(const TtCst_CardExchangeRec& r) { return r.nFlag == 3 || r.nFlag == 4; }
} // namespace

bool TMCImport::lockCards(TTerminalCards& cards)
{
    Cards.SetShop(ShopNo, PosNo);
    std::vector<QString> cardNos;
    // Cash rows are left out; a card with several rows is listed once for each of them.
    for (const auto& r : Exchanges.Records)
        if (movesCard(*r))
            cardNos.push_back(r->sCardNo);
    return cards.Lock(cardNos);
}

std::vector<TMCImport::TBalanceChange> TMCImport::PlanBalanceChanges()
{
    // Read as the import will write: under the same locks and checks, in a
    // transaction that is never committed.
    db::Transaction look(Exchanges.Connection);
    TTerminalCards cards(Cards);
    lockCards(cards);
    std::vector<TBalanceChange> changes;
    std::map<QString, std::size_t> changed;
    for (const auto& r : Exchanges.Records) {
        TTerminalTake t = cards.Take(Exchanges, *r, movesCard(*r));
        if (!t.card)
            continue;
        TtCst_CardRec& card = *t.card;
        // A copy, because ApplyTerminalRecord changes the card through the reference.
        const TtCst_CardRec before = card;
        if (t.skip || !ApplyTerminalRecord(card, t.row, TTerminalSource::MemoryCard, t.lost))
            continue;
        // The first change to a card fixes its before values, later ones overwrite only the after
        // values: rows taking a card from 100 to 70 and then to 50 show as 100 → 50. The map holds
        // indexes because push_back may move the elements.
        auto at = changed.find(card.sCardNo);
        if (at == changed.end()) {
            TBalanceChange c;
            c.sCardNo = card.sCardNo;
            c.principalBefore = before.cInputCash;
            c.bonusBefore = before.cFreeCost;
            c.counterBefore = before.nExchCount;
            at = changed.emplace(card.sCardNo, changes.size()).first;
            changes.push_back(c);
        }
        TBalanceChange& c = changes[at->second];
        c.principalAfter = card.cInputCash;
        c.bonusAfter = card.cFreeCost;
        c.counterAfter = card.nExchCount;
    }
    return changes;
}

QString TMCImport::BalanceChangeText(const std::vector<TBalanceChange>& changes)
{
    QString text = QStringLiteral("存储卡上的会员卡余额未经验证，导入将按手持机数据更改以下会员卡：\n");
    auto money = [](Currency v) { return QString::number(v.toDouble(), 'f', 2); };
    for (const TBalanceChange& c : changes)
        text += QStringLiteral("\n%1  本金 %2 → %3  赠送 %4 → %5")
                    .arg(c.sCardNo, money(c.principalBefore), money(c.principalAfter), money(c.bonusBefore),
                         money(c.bonusAfter));
    text += QStringLiteral("\n\n是否确认导入？");
    return text;
}

bool TMCImport::writeRows(const QString& operatorId, const QDateTime& now, int& skipped, bool& again)
{
    db::Connection& c = Exchanges.Connection;
    db::Transaction t(c);
    // Every card the batch charges, read under its lock before the
    // journal's numbers are taken (the lock order), in number order.
    TTerminalCards cards(Cards);
    if (!lockCards(cards)) {
        // Nothing has been written yet, so the whole try can be repeated; again tells this case
        // from a failed write.
        again = true;
        return false;
    }
    TtCst_TermRefused refused(c);
    for (const auto& r : Exchanges.Records) {
        TTerminalTake take = cards.Take(Exchanges, *r, movesCard(*r));
        if (take.skip) {
            ++skipped;
            continue;
        }
        // Kept at the shop before the memory card is emptied.
        if (!take.refusal.isEmpty()) {
            if (!refused.Keep(*r, TtCst_TermRefused::kMemoryCard, take.refusal, operatorId, now))
                return false;
            continue;
        }
        // A reference, so the changes below reach WriteTaken through take. The importing operator
        // replaces the one set by the pre-read or the row dialog.
        TtCst_CardExchangeRec& row = take.row;
        row.sEmployee = operatorId;
        row.sShopNo = ShopNo;
        // The row dialog leaves -1 here, since its card number may have been typed in.
        if (row.nCardType < 0)
            row.nCardType = Exchanges.GetCardType(row.sCardNo);
        if (!cards.WriteTaken(Exchanges, take, TTerminalSource::MemoryCard, ShopNo, now))
            return false;
    }
    if (!t.commit())
        return false;
    Notes = cards.Notes();
    return true;
}

TMCImport::ImportResult TMCImport::Import(int port, int baud, const QString& operatorId, const QDateTime& now,
                                          const std::function<bool(const std::vector<TBalanceChange>&)>& confirm)
{
    Notes.clear();
    if (Exchanges.Records.empty()) {
        tell("没有数据");
        return ImportResult::NoData;
    }
    db::Connection& c = Exchanges.Connection;
    // Taken now because the set is cleared before the closing message is built.
    const int total = Exchanges.Count();
    int skipped = 0;
    bool imported = false;
    QString cause; // the database's reason when the import failed
    try {
        // The planning transaction ends with this call, so it holds no lock while the operator
        // decides. A missing confirm counts as a refusal. After a refusal the rows and CardRead
        // stay as they are.
        const std::vector<TBalanceChange> changes = PlanBalanceChanges();
        if (!changes.empty() && !(confirm && confirm(changes)))
            return ImportResult::Declined;
        // A try the server gave up for a lock conflict runs once more; the
        // operator is not asked again.
        imported = RunTerminalImport(
            c,
            [&](bool& again) {
                // Each try counts afresh, otherwise a repeated one would count its skipped rows
                // twice.
                skipped = 0;
                return writeRows(operatorId, now, skipped, again);
            },
            cause);
    } catch (const db::Error& e) {
        cause = e.text();
    } catch (const std::exception& e) {
        cause = QString::fromUtf8(e.what());
    }
    if (!imported) {
        if (c.inTransaction())
            c.rollbackTransaction();
        // Told once the transaction is over, so the box holds no lock.
        ui::showMessage(db::failureMessage(QStringLiteral("导入失败"), cause));
        // The rows, CardRead and readImage_ are kept, so the import can be started again without
        // another pre-read.
        return ImportResult::Failed;
    }
    Exchanges.ClearRecords();
    // Notes may also hold records given to a re-issue's new card; they have no refusal and count
    // as imported. With 10 rows, 2 skipped and 1 refused, the message says 7.
    const auto refused = std::count_if(Notes.begin(), Notes.end(), [](const TTerminalNote& n) {
        return !n.refusal.isEmpty();
    });
    QString done = QStringLiteral("导入成功，共导入%1条记录").arg(total - skipped - refused);
    if (skipped > 0)
        done += QStringLiteral("，%1条已导入过的记录未重复导入").arg(skipped);
    if (CardRead) {
        // Reset whatever happens to the card below, so a later import of rows added by hand does
        // not clear a card again.
        CardRead = false;
        // Only the card that was read is emptied: another card put in the
        // reader since then keeps records that were never imported.
        if (!CardUnchanged(port, baud))
            done += QStringLiteral("。读卡器中的存储卡已不是预读的卡，未清空");
        else if (!ClearCardCounter(port, baud, at24c64::kCountAddress))
            done += QStringLiteral("。存储卡未能清空，请插入采集卡后清卡");
        readImage_.clear();
    }
    if (const QString notes = TerminalNotesText(Notes); !notes.isEmpty())
        done += QStringLiteral("\n") + notes;
    ui::showMessage(done);
    return ImportResult::Done;
}

} // namespace counter
