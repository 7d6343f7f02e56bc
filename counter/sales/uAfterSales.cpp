#include "counter/sales/uAfterSales.h"

#include "counter/core/uRights.h"
#include "counter/sales/uGarmentState.h"
#include "counter/sales/uSal_TakeClothesSave.h"
#include "counter/tables/LockConflict.h"
#include "counter/tables/uSystSal_CancelMast.h"
#include "counter/tables/uSystSal_MoneyBox.h"
#include "counter/tables/uSystSal_Record.h"
#include "counter/tables/uSystSal_ReWashDetl.h"
#include "counter/tables/uSystSal_ReWashMast.h"
#include "counter/tables/uSystSal_RefundDetl.h"
#include "counter/tables/uSystSal_RefundMast.h"
#include "counter/tables/uSystSys_Employee.h"

#include <QSqlQuery>

using namespace counter;

namespace aftersales {

namespace {

// Thrown inside a transaction to end it with a refusal or a failure.
struct Stop {
    QString refusal;
    QString error;
};

[[noreturn]] void fail(const QString& why) { throw Stop{{}, why}; }
[[noreturn]] void refuse(const QString& text) { throw Stop{text, {}}; }

db::Where byDocNo(const QString& docNo) { return {QStringLiteral(" where sDocNo=:keyDocNo"), {{"keyDocNo", docNo}}}; }

// The order as stored, its row locked until the transaction ends.
TtSal_RecMastRec lockedOrder(db::Connection& c, const QString& docNo)
{
    TtSal_RecMastRec r;
    if (!TtSal_RecMast(c).LockRecord(docNo, r))
        refuse(QStringLiteral("单据不存在"));
    return r;
}

// Runs body in one transaction with the moment it stamps, taken first of its
// locks (after a shift close running then); a Stop or a database error rolls
// it back. A transaction the server gave up for a lock conflict runs once
// more; body starts from what it reads under its locks.
template <class Body>
TOutcome run(db::Connection& c, Body body)
{
    return tables::RunOnceMoreOnLockConflict(c, [&] {
        TOutcome out;
        try {
            db::Transaction tx(c);
            body(out, TtSal_Record::MomentAfterCloses(c));
            if (!tx.commit())
                fail(QStringLiteral("commit failed"));
            out.done = true;
        } catch (const Stop& s) {
            out.refusal = s.refusal;
            out.error = s.error.isEmpty() ? s.refusal : s.error;
        } catch (const std::exception& e) {
            out.error = QString::fromUtf8(e.what());
        }
        if (!out.done)
            out.cause = c.transactionFailure();
        return out;
    });
}

// The order line's re-wash count as stored, the line and its garment locked
// until the transaction ends (they follow their order's header in the lock
// order). Refused when the line is gone.
int lockedReWashCount(db::Connection& c, const QString& docNo, const QString& seqNo)
{
    const db::Params key{{"sDocNo", docNo}, {"sSeqNo", seqNo}};
    int count = -1;
    c.selectForUpdate(QStringLiteral("select nFreeFlag from tSal_RecDetl where sDocNo=:sDocNo and sSeqNo=:sSeqNo"),
                      key, [&](const QSqlQuery& q) { count = db::Connection::readInt(q.value(0)); });
    c.selectForUpdate(QStringLiteral("select sSeqNo from tSal_Clothes where sDocNo=:sDocNo and sSeqNo=:sSeqNo"), key,
                      [](const QSqlQuery&) {});
    if (count < 0)
        refuse(flow::GarmentChangedText(seqNo));
    return count;
}

// The fields every after-sales document carries.
template <class Rec>
void stamp(Rec& r, const QString& salNo, const QString& reason, const TActor& who)
{
    r.sSalNo = salNo;
    r.sRemarks = reason;
    r.nPosNo = who.posNo;
    r.sEmployeeID = who.operatorId;
    r.sPermiter = who.permiterId;
}

// The caller's order takes the stored values once the action committed; the
// change given stays the caller's.
void adopt(const TOutcome& out, TtSal_RecMastRec& order, TtSal_RecMastRec& stored)
{
    if (!out.done)
        return;
    stored.cChange = order.cChange;
    order = std::move(stored);
}

void takeFromDrawer(db::Connection& c, int posNo, Currency cash, Currency ticket, const QString& operatorId)
{
    TtSal_MoneyBox box(c);
    if (!box.AddAmounts(posNo, -cash, -ticket, operatorId))
        fail(QStringLiteral("drawer"));
}

} // namespace

TApproverCheck CheckApprover(db::Connection& c, const TtSys_EmployeeRec* approver, const QString& password,
                             int functionId)
{
    if (!approver)
        return TApproverCheck::NotChosen;
    if (!HasRight(c, approver->nRoleID, functionId))
        return TApproverCheck::NoRight;
    if (!TtSys_Employee(c).CheckPassword(approver->sEmployeeID, password))
        return TApproverCheck::WrongPassword;
    return TApproverCheck::Ok;
}

TOutcome SaveReWash(db::Connection& c, TtSal_RecMastRec& order, std::vector<TtSal_RecDetlRec>& lines,
                    std::vector<TtSal_ClothesRec>& garments, const std::vector<int>& ticked, const QString& reason,
                    const TActor& who)
{
    std::vector<TtSal_RecDetlRec> newLines;
    std::vector<TtSal_ClothesRec> newGarments;
    TtSal_RecMastRec newOrder;
    TOutcome out = run(c, [&](TOutcome& o, const QDateTime& now) {
        newLines = lines;
        newGarments = garments;
        // Locks in the one order: the order and its re-wash number, its
        // lines and garments, their hooks.
        newOrder = lockedOrder(c, order.sDocNo);
        if (newOrder.nIsClose == -1)
            refuse(QStringLiteral("该单据已经撤单，无法返洗"));
        TtSal_ReWashMast mast(c);
        o.docNo = mast.NextRefundNo();
        if (o.docNo.isEmpty())
            fail(QStringLiteral("no re-wash number"));
        takeclothes::Hooks hooks;
        for (int i : ticked) {
            TtSal_RecDetlRec& line = newLines.at(size_t(i));
            TtSal_ClothesRec& g = newGarments.at(size_t(i));
            // The re-wash count as stored: a garment another counter
            // re-washed since the window read it is refused, never counted
            // once for two re-washes.
            if (lockedReWashCount(c, g.sDocNo, g.sSeqNo) != line.nFreeFlag)
                refuse(flow::GarmentChangedText(g.sSeqNo));
            line.nFreeFlag += 1;
            // The hook as stored, not as the form read it: another counter
            // may have moved the garment meanwhile.
            for (const auto& h : takeclothes::OrderHooks(c, g.sDocNo, g.sSeqNo))
                hooks.push_back(h);
            // Back at the start of the flow, on no hook, and handed out
            // again after the re-wash, so not handed out now; the garment's
            // other columns stay as stored.
            c.exec(QStringLiteral("update tSal_RecDetl set nFreeFlag=:nFreeFlag,nUpLoad=0 where "
                                  "sDocNo=:keyDocNo and sSeqNo=:keySeqNo"),
                   {{"nFreeFlag", line.nFreeFlag}, {"keyDocNo", g.sDocNo}, {"keySeqNo", g.sSeqNo}});
            c.exec(QStringLiteral("update tSal_Clothes set nSendFlag=0,nHangFlag=0,nHookNo=-1,sStkNo=:sStkNo,"
                                  "nTakeFlag=0,dtTakeDate=:dtTakeDate,nUpLoad=0 where sDocNo=:keyDocNo and "
                                  "sSeqNo=:keySeqNo"),
                   {{"sStkNo", QString()}, {"dtTakeDate", QVariant()}, {"keyDocNo", g.sDocNo}, {"keySeqNo", g.sSeqNo}});
            g.nSendFlag = 0;
            g.nHangFlag = 0;
            g.nHookNo = -1;
            g.sStkNo.clear();
            g.sStkName.clear();
            g.nTakeFlag = 0;
            g.dtTakeDate = QDateTime();
            g.nFreeFlag = line.nFreeFlag;
        }
        // The garment leaves its hook for the washing: the hook is counted
        // again without it, as a pickup would leave it.
        takeclothes::RecountHooks(c, hooks);
        TtSal_ReWashMastRec m;
        m.sDocNo = o.docNo;
        m.dtDate = now;
        stamp(m, newOrder.sDocNo, reason, who);
        if (!mast.InsertRecord(m))
            fail(QStringLiteral("re-wash header"));
        TtSal_ReWashDetl detl(c);
        for (int i : ticked)
            if (!detl.InsertRecord({o.docNo, newLines.at(size_t(i)).sSeqNo, newGarments.at(size_t(i)).sClothesNo}))
                fail(QStringLiteral("re-wash row"));
        newOrder.nIsClose = 0;
        newOrder.sBackNo = o.docNo;
        if (!TtSal_RecMast(c).UpdateRecord(newOrder, byDocNo(newOrder.sDocNo)))
            fail(QStringLiteral("order"));
    });
    if (out.done) {
        lines = std::move(newLines);
        garments = std::move(newGarments);
    }
    adopt(out, order, newOrder);
    return out;
}

TOutcome SaveVoid(db::Connection& c, TtSal_RecMastRec& order, const QString& reason, const TActor& who)
{
    TtSal_RecMastRec newOrder;
    TOutcome out = run(c, [&](TOutcome& o, const QDateTime& now) {
        newOrder = lockedOrder(c, order.sDocNo);
        switch (newOrder.nIsClose) {
        case -1: refuse(QStringLiteral("本单已经撤过，不能再次撤单"));
        case 1: refuse(QStringLiteral("本单已完成，不能撤单"));
        case 3: refuse(QStringLiteral("本单已经退赔，不能撤单"));
        default: break;
        }
        // A re-wash reopens a refunded order; its refund already paid money
        // out, so a void would pay it out a second time.
        if (TtSal_RefundMast(c).RecordExists(newOrder.sDocNo))
            refuse(QStringLiteral("本单已经退赔，不能撤单"));
        // A garment handed out singly has left the shop: a void would pay
        // back what the customer took the garment for. A pickup at another
        // counter locks this header before it marks the garment, so under
        // the lock the garments read here are final.
        if (c.scalar(QStringLiteral("select 1 from tSal_Clothes where sDocNo=:sDocNo and nTakeFlag=1"),
                     {{"sDocNo", newOrder.sDocNo}})
                .isValid())
            refuse(VoidAfterHandOutText());
        newOrder.nIsClose = -1;
        if (!TtSal_RecMast(c).UpdateRecord(newOrder, byDocNo(newOrder.sDocNo)))
            fail(QStringLiteral("order"));
        // Its garments still on their hooks leave them: each hook the order's
        // garments name is counted again without the void order, as a pickup
        // would leave it. Read from the garments alone, so a garment whose
        // service or place left the lists since still gives its hook back.
        takeclothes::RecountHooks(c, takeclothes::OrderHooks(c, newOrder.sDocNo));
        TtSal_CancelMast cancels(c);
        TtSal_CancelMastRec r;
        r.nIndexNo = cancels.NextIndexNo();
        r.dtCancelDate = now;
        r.cAmt = newOrder.cTotalAmt;
        stamp(r, newOrder.sDocNo, reason, who);
        o.docNo = QString::number(r.nIndexNo);
        if (!cancels.InsertRecord(r))
            fail(QStringLiteral("void row"));
        // Exactly what the order's payments put into the drawer.
        if (newOrder.cCash > 0 || newOrder.cTicketCost > 0)
            takeFromDrawer(c, who.posNo, newOrder.cCash, newOrder.cTicketCost, who.operatorId);
    });
    adopt(out, order, newOrder);
    return out;
}

TOutcome SaveRefund(db::Connection& c, TtSal_RecMastRec& order, const std::vector<TtSal_ClothesRec>& garments,
                    const std::vector<int>& ticked, const QString& kind, Currency cash, Currency ticket,
                    const QString& reason, const TActor& who)
{
    if (cash < 0 || ticket < 0) {
        TOutcome refused;
        refused.refusal = QStringLiteral("退赔金额不能小于0");
        return refused;
    }
    TtSal_RecMastRec newOrder;
    TOutcome out = run(c, [&](TOutcome& o, const QDateTime& now) {
        newOrder = lockedOrder(c, order.sDocNo);
        if (newOrder.nIsClose == -1)
            refuse(QStringLiteral("该单据已经撤单，不能退赔"));
        TtSal_RefundMast mast(c);
        if (newOrder.nIsClose != 1)
            refuse(QStringLiteral("该单据没有完成，无法退赔"));
        if (mast.RecordExists(newOrder.sDocNo))
            refuse(QStringLiteral("该交易单已填过退赔单，不能再次退赔"));
        o.docNo = mast.NextRefundNo();
        if (o.docNo.isEmpty())
            fail(QStringLiteral("no refund number"));
        TtSal_RefundMastRec m;
        m.sDocNo = o.docNo;
        m.dtYmd = now;
        m.sType = kind;
        m.cCash = cash;
        m.cTicket = ticket;
        stamp(m, newOrder.sDocNo, reason, who);
        if (!mast.InsertRecord(m))
            fail(QStringLiteral("refund header"));
        TtSal_RefundDetl detl(c);
        for (int i : ticked) {
            const TtSal_ClothesRec& g = garments.at(size_t(i));
            if (!detl.InsertRecord({o.docNo, g.sDocNo, g.sSeqNo}))
                fail(QStringLiteral("refund row"));
        }
        if (cash > 0)
            takeFromDrawer(c, who.posNo, cash, Currency(), who.operatorId);
        if (ticket > 0)
            takeFromDrawer(c, who.posNo, Currency(), ticket, who.operatorId);
        newOrder.nIsClose = 3;
        if (!TtSal_RecMast(c).UpdateRecord(newOrder, byDocNo(newOrder.sDocNo)))
            fail(QStringLiteral("order"));
    });
    adopt(out, order, newOrder);
    return out;
}

void ReleaseHook(db::Connection& c, const QString& stkNo, int hookNo)
{
    const db::Params p{{"sStkNo", stkNo}, {"nHookNo", hookNo}};
    c.exec(QStringLiteral("Update tBas_HangPoint Set nQty=nQty - 1,nHangFlag=1 "
                          " where sStkNo=:sStkNo and nHookNo=:nHookNo"),
           p);
    c.exec(QStringLiteral("Update tBas_HangPoint Set nQty=0 ,sDocNo=''"
                          " where sStkNo=:sStkNo and nHookNo=:nHookNo and nQty<=0 "),
           p);
}

} // namespace aftersales
