/*
 * Works out storage fees and writes hand-outs, closings and lost-ticket reports, giving each
 * write's result as an Outcome. TakeGarment, CloseOrder and ReportLost run their steps through
 * inTransaction and lock the order header before they change anything. The first two end by
 * recounting the hooks concerned, which has to come after the garments are marked taken because
 * the count reads nTakeFlag. LockOrderForPayment and RecountHook begin no transaction of their own
 * and depend on the caller's to hold their locks.
 */
#include "counter/sales/uSal_TakeClothesSave.h"

#include "counter/tables/LockConflict.h"
#include "counter/tables/RowLocks.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "platform/db/Connection.h"
#include "platform/db/Failure.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace takeclothes {

using counter::TtSal_ClothesRec;
using counter::TtSal_RecMastRec;

// With a planned date of 1 March, today 12 March and 3 free days, a garment hung on 5 March adds 7
// - 3 = 4 days and one never hung adds 11 - 3 = 8, so the order is charged 12. The free days come
// off per garment, not once per order.
int StorageDays(const std::vector<TtSal_ClothesRec>& garments, const QDateTime& planDate, const QDate& today,
                int freeDays)
{
    int days = 0;
    for (const TtSal_ClothesRec& g : garments) {
        QDate from = planDate.isValid() ? planDate.date() : QDate();
        if (g.dtHangDate.isValid() && (!from.isValid() || g.dtHangDate.date() > from))
            from = g.dtHangDate.date();
        // With neither date there is no starting day, so the garment adds nothing.
        if (!from.isValid())
            continue;
        // Clamped per garment, so one still within its free days cannot lower what the others add.
        days += std::max<qint64>(0, from.daysTo(today) - freeDays);
    }
    return days;
}

Currency StorageFee(int days, Currency pricePerDay) { return pricePerDay * days; }

QString CloseRefusal(const TtSal_RecMastRec& order, bool hasOrder)
{
    if (!hasOrder)
        return QStringLiteral("请选择要结单的单据");
    // Only 1, -1 and 3 refuse; any other status goes on. LockOrderForPayment is stricter and
    // accepts 0 alone.
    switch (order.nIsClose) {
    case 1: return QStringLiteral("该单据已结");
    case -1: return QStringLiteral("该单据已作废，不能结单");
    case 3: return QStringLiteral("该单据已退赔，不能结单");
    default: return {};
    }
}

// A paid order with cKeepCost 4.00 needs the till when the fee is now 6.00, but not when it is
// still 4.00.
bool NeedsPayment(const TtSal_RecMastRec& order, Currency fee)
{
    // Tested first, so payment time 2 skips the till even for an unpaid order.
    if (order.nPayTime == 2)
        return false;
    if (order.nPayFlag != 1)
        return true;
    // The fee already taken is on the order: only more than that is owed.
    return fee > order.cKeepCost;
}

// On a refusal `stored` may already hold the row just read, so the returned text has to be checked
// before `stored` is used.
QString LockOrderForPayment(db::Connection& c, const TtSal_RecMastRec& seen, bool extra, TtSal_RecMastRec& stored)
{
    const QString changed = tables::OrderChangedText();
    if (!counter::TtSal_RecMast(c).LockRecord(seen.sDocNo, stored))
        return QStringLiteral("单号不存在");
    // The amounts are compared as well as the flag, since a changed amount can leave the flag as
    // it was.
    const bool paymentAsSeen = stored.nPayFlag == seen.nPayFlag && stored.cCash == seen.cCash &&
                               stored.cCardPay == seen.cCardPay && stored.cTicketCost == seen.cTicketCost &&
                               stored.cCredit == seen.cCredit && stored.cPDAPay == seen.cPDAPay;
    // A first payment needs an order still unpaid and an extra one needs it paid, so a first
    // payment that finds nPayFlag at 1 is refused instead of being taken twice.
    if (stored.nIsClose != 0 || !paymentAsSeen || (stored.nPayFlag == 1) != extra)
        return changed;
    // Only these four values come from the window; the rest of `stored` stays as locked, so stale
    // fields of `seen` are not carried along.
    stored.nKeepDays = seen.nKeepDays;
    stored.cKeepCost = seen.cKeepCost;
    stored.sDiscountName = seen.sDiscountName;
    stored.cChange = seen.cChange;
    return {};
}

HookLoad CountHookGarments(db::Connection& c, const QString& stkNo, int hookNo)
{
    HookLoad load;
    c.select(QStringLiteral("select m.sDocNo,sum(1) as qty from tSal_Clothes c inner join tSal_RecMast m on "
                            "m.sDocNo = c.sDocNo where c.sStkNo=:sStkNo and c.nHookNo=:nHookNo and m.nIsClose = 0 "
                            "and c.nTakeFlag =0 group by m.sDocNo order by m.sDocNo"),
             {{"sStkNo", stkNo}, {"nHookNo", hookNo}}, [&](const QSqlQuery& q) {
                 // One row per order, in ascending order number: quantities add up while docNo is
                 // overwritten. Two garments of order A and one of order B give qty 3 and docNo B.
                 load.docNo = db::Connection::readText(q.value(0));
                 load.qty += db::Connection::readInt(q.value(1));
             });
    if (load.qty < 1)
        load.docNo.clear();
    return load;
}

// The count is taken afresh rather than reduced by one, so recounting a hook twice does no harm
// and a wrong nQty is put right.
void RecountHook(db::Connection& c, const QString& stkNo, int hookNo)
{
    const db::Params key{{"sStkNo", stkNo}, {"nHookNo", hookNo}};
    // Inside the caller's transaction: hold the hook until it ends.
    c.select(QStringLiteral("select nQty from tBas_HangPoint where sStkNo=:sStkNo and nHookNo=:nHookNo") +
                 c.dialect().lockForUpdate(),
             key, [](const QSqlQuery&) {});
    // Has to follow the lock; counted earlier, the number could miss a hand-out that another
    // counter commits while this one waits.
    const HookLoad load = CountHookGarments(c, stkNo, hookNo);
    c.exec(QStringLiteral("Update tBas_HangPoint Set nQty=:nQty,nHangFlag=1,sDocNo=:sDocNo where sStkNo=:sStkNo and "
                          "nHookNo=:nHookNo"),
           {{"nQty", std::max(load.qty, 0)},
            {"sDocNo", load.docNo.isEmpty() ? QStringLiteral("") : load.docNo}, // a free hook holds '', not NULL
            {"sStkNo", stkNo},
            {"nHookNo", hookNo}});
}

Hooks OrderHooks(db::Connection& c, const QString& docNo, const QString& seqNo)
{
    Hooks hooks;
    std::set<std::pair<QString, int>> seen;
    QString sql = QStringLiteral("select sStkNo,nHookNo from tSal_Clothes where sDocNo=:sDocNo and nHookNo>0");
    db::Params p{{"sDocNo", docNo}};
    if (!seqNo.isEmpty()) {
        sql += QStringLiteral(" and sSeqNo=:sSeqNo");
        p.push_back({"sSeqNo", seqNo});
    }
    c.select(sql + QStringLiteral(" order by sSeqNo"), p, [&](const QSqlQuery& q) {
        std::pair<QString, int> h{db::Connection::readText(q.value(0)), db::Connection::readInt(q.value(1))};
        // The set drops repeats while the vector keeps tag order: garments on hooks 7, 7 and 9 of
        // one store give 7, 9. The same number in another store is a different hook.
        if (seen.insert(h).second)
            hooks.push_back(h);
    });
    return hooks;
}

void RecountHooks(db::Connection& c, const Hooks& hooks)
{
    for (const auto& [stkNo, hookNo] : hooks)
        RecountHook(c, stkNo, hookNo);
}

namespace {

// Frees the hooks; a failure names itself and fails the whole hand-out.
Outcome recountHooks(db::Connection& c, const Hooks& hooks)
{
    try {
        RecountHooks(c, hooks);
    } catch (const db::Error& e) {
        // Returned as Failed rather than thrown, so inTransaction leaves without committing and
        // the clerk still reads that the hooks were the cause.
        return {Outcome::Failed, QStringLiteral("释放挂衣号失败:") + e.text()};
    }
    return {};
}

// Runs the steps in one transaction; a database error or a failed commit
// rolls all of it back and reports failureText. A transaction the server
// gave up for a lock conflict runs once more.
template <class Steps>
Outcome inTransaction(db::Connection& c, const QString& failureText, Steps&& steps)
{
    // The steps may run twice, so they must not carry anything over from the first run.
    return tables::RunOnceMoreOnLockConflict(c, [&]() -> Outcome {
        try {
            db::Transaction tx(c);
            Outcome o = steps();
            if (!o.ok())
                return o; // the guard rolls back what was begun
            if (!tx.commit())
                return {Outcome::Failed, db::failureMessage(failureText, tx.failure())};
            return o;
        } catch (const db::Error& e) {
            return {Outcome::Failed, db::failureMessage(failureText, e)};
        }
    });
}

// The order's header under its lock, first of an action on its garments (the
// lock order): a refusal when it is gone, or void or closed since the window
// showed it (another counter voided it or handed it out), else empty.
QString lockOpenOrder(db::Connection& c, const QString& docNo)
{
    TtSal_RecMastRec state;
    if (!counter::TtSal_RecMast(c).LockRecord(docNo, state))
        return QStringLiteral("单号不存在");
    if (state.nIsClose == -1 || state.nIsClose == 1)
        return tables::OrderChangedText();
    return {};
}

} // namespace

Outcome TakeGarment(db::Connection& c, const QString& docNo, const QString& seqNo, const QDateTime& now)
{
    const QString failed = QStringLiteral("数据保存失败");
    return inTransaction(c, failed, [&]() -> Outcome {
        if (const QString refusal = lockOpenOrder(c, docNo); !refusal.isEmpty())
            return {Outcome::Refused, refusal};
        // The nTakeFlag=0 condition decides who hands the garment out: the second counter changes
        // 0 rows and cannot overwrite the first one's dtTakeDate.
        const int taken = c.exec(QStringLiteral("update tSal_Clothes set nTakeFlag=1,dtTakeDate=:dtTakeDate,nUpLoad=0 "
                                                "where sDocNo=:sDocNo and sSeqNo=:sSeqNo and nTakeFlag=0"),
                                 {{"dtTakeDate", now}, {"sDocNo", docNo}, {"sSeqNo", seqNo}});
        if (taken == 0)
            return {Outcome::Refused, QStringLiteral("该衣服已经取走")};
        // The update leaves sStkNo and nHookNo on the garment, so its hook is still found here.
        // Taking the last garment does not close the order; that is left to CloseOrder.
        return recountHooks(c, OrderHooks(c, docNo, seqNo));
    });
}

Outcome CloseOrder(db::Connection& c, const QString& docNo, const QDateTime& now)
{
    const QString failed = QStringLiteral("结单失败");
    return inTransaction(c, failed, [&]() -> Outcome {
        TtSal_RecMastRec state;
        if (!counter::TtSal_RecMast(c).LockRecord(docNo, state))
            return {Outcome::Refused, QStringLiteral("单号不存在")};
        if (const QString refusal = CloseRefusal(state, true); !refusal.isEmpty())
            return {Outcome::Refused, refusal};
        // Garments handed out one by one keep the moment they were taken.
        c.exec(QStringLiteral("update tSal_Clothes set nTakeFlag=1,dtTakeDate=:dtTakeDate,nUpLoad=0 where "
                              "sDocNo=:sDocNo and nTakeFlag=0"),
               {{"dtTakeDate", now}, {"sDocNo", docNo}});
        c.exec(QStringLiteral("update tSal_RecMast set nIsClose=1,dtRecvDate=:dtRecvDate,dtCloseDate=:dtCloseDate,"
                              "nUpLoad=0 where sDocNo=:sDocNo"),
               {{"dtRecvDate", now}, {"dtCloseDate", now}, {"sDocNo", docNo}});
        // Hooks of garments taken earlier are included too; recounting them only writes their
        // present count.
        return recountHooks(c, OrderHooks(c, docNo));
    });
}

Outcome ReportLost(db::Connection& c, const QString& docNo)
{
    const QString failed = QStringLiteral("保存数据失败");
    return inTransaction(c, failed, [&]() -> Outcome {
        if (const QString refusal = lockOpenOrder(c, docNo); !refusal.isEmpty())
            return {Outcome::Refused, refusal};
        // Only the header changes; garments, hooks and nIsClose stay, so the order can still be
        // picked up.
        c.exec(QStringLiteral("update tSal_RecMast set nLoseFlag=1,nUpLoad=0 where sDocNo=:sDocNo"),
               {{"sDocNo", docNo}});
        return {};
    });
}

} // namespace takeclothes
