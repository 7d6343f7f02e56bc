// Two counters on one order or one drawer at the same moment, on both
// engines: a third connection holds the row's write lock (on the shop file the
// whole file) while both counters start their action and reach it; then it
// lets go and both finish. Afterwards the drawer equals its payments, each
// order is paid once and no void order is paid. A shift close at another
// counter during any money action leaves the action in exactly one shift.

#include "tests/counter/sales/PayShop.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"

#include "counter/cards/uCardChip.h"
#include "counter/members/uCardIssue.h"
#include "counter/members/uCardTopUp.h"
#include "counter/sales/uAfterSales.h"
#include "counter/sales/uSal_ShiftClose.h"
#include "counter/sales/uSal_TakeClothesSave.h"
#include "counter/tables/RowLocks.h"
#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "counter/tables/uSystSal_RecMast.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace {

Currency money(int v) { return Currency::fromInt(v); }

using Action = std::function<bool(TdmDatabase&)>;

class OrderTwoCounters : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        testsupport::fillPayShop(*dm);
        if (HasFatalFailure())
            return;
        testsupport::addShiftCounter(db(), 6, at(9));
    }

    static QDateTime at(int hour) { return QDateTime(QDate(2026, 5, 10), QTime(hour, 0)); }
    QString one(const QString& sql) { return testsupport::rowsOf(db(), sql).value(0); }

    QString unpaidOrder()
    {
        TSalPaySave s(*dm);
        testsupport::preparePay(s, testsupport::payOrder(2));
        EXPECT_TRUE(s.SaveUnpaidOrder());
        return s.order.header.sDocNo;
    }
    counter::TtSal_RecMastRec header(const QString& docNo)
    {
        counter::TtSal_RecMastRec h;
        EXPECT_TRUE(counter::TtSal_RecMast(db()).GetRecord(docNo, h));
        return h;
    }
    // A pickup payment of 40 in cash from a window that read the order as `seen`.
    static bool payAtPickup(TdmDatabase& dm, const counter::TtSal_RecMastRec& seen)
    {
        TSalPaySave s(dm);
        TPayOrder o = testsupport::payOrder(2);
        o.header = seen;
        testsupport::preparePay(s, o);
        s.amounts.cash = money(40);
        return s.SavePickupPayment();
    }
    static bool voidOrder(TdmDatabase& dm, const counter::TtSal_RecMastRec& seen)
    {
        counter::TtSal_RecMastRec order = seen;
        const aftersales::TActor who{dm.PosNo, dm.OperatorID, dm.OperatorID};
        return aftersales::SaveVoid(dm.adoCnn, order, {}, who).done;
    }

    // A second counter on the shop, at the same POS and with the same clerk.
    std::unique_ptr<TdmDatabase> anotherCounter()
    {
        auto other = std::make_unique<TdmDatabase>(shop().folder());
        if (!other->adoCnn.open(shop().settings()))
            throw db::Error(other->adoCnn.lastError());
        if (other->adoCnn.engine() == db::Engine::PostgreSQL)
            other->adoCnn.exec(QStringLiteral("set lock_timeout = '20s'"));
        other->PosNo = dm->PosNo;
        other->ShopNo = dm->ShopNo;
        other->OperatorID = dm->OperatorID;
        other->cCostValue = dm->cCostValue;
        return other;
    }
    static bool sellForCash(TdmDatabase& dm)
    {
        TSalPaySave s(dm);
        testsupport::preparePay(s, testsupport::payOrder(1));
        s.amounts.cash = money(20);
        return s.SaveNewOrder();
    }
    static bool closeShift(TdmDatabase& dm) { return TShiftClose(dm).Run(TShiftCloseMode::PosAndEmployee, 1); }

    // Runs both actions at once behind the lock of the row `lockSql` selects;
    // `beforeRelease` runs while both wait. What each action returned.
    std::pair<bool, bool> atOnce(const QString& lockSql, const db::Params& params, const Action& first,
                                 const Action& second, const std::function<void()>& beforeRelease = {})
    {
        auto holder = shop().openAnother();
        std::optional<db::Transaction> hold;
        hold.emplace(*holder);
        holder->select(lockSql + holder->dialect().lockForUpdate(), params, [](const QSqlQuery&) {});
        std::atomic<int> finished{0};
        std::mutex errorsLock;
        QStringList errors;
        auto counter = [&](const Action& action, bool& result) {
            try {
                result = action(*anotherCounter());
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> g(errorsLock);
                errors << QString::fromUtf8(e.what());
            }
            ++finished;
        };
        bool r1 = false, r2 = false;
        std::thread a([&] { counter(first, r1); });
        std::thread b([&] { counter(second, r2); });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(finished.load(), 0) << "a counter did not wait for the row";
        if (beforeRelease)
            beforeRelease();
        EXPECT_TRUE(hold->commit());
        hold.reset();
        a.join();
        b.join();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        return {r1, r2};
    }

    // Money is neither lost nor made: the drawer holds the cash of every
    // payment less what voids gave back and what the saved shifts counted.
    void expectDrawerEqualsPayments()
    {
        const double paid = one("select coalesce(sum(cAmt),0) from tSal_Payment where nPayType=2").toDouble();
        const double given = one("select coalesce(sum(m.cCash),0) from tSal_CancelMast v inner join tSal_RecMast m "
                                 "on m.sDocNo=v.sSalNo")
                                 .toDouble();
        const double counted = one("select coalesce(sum(cTotalCash),0) from tSal_Record").toDouble();
        EXPECT_DOUBLE_EQ(one("select cCash from tSal_MoneyBox where nPosNo=1").toDouble(), paid - given - counted);
    }

    testsupport::FixedClock clock{at(10)};
    testsupport::ScriptedDialogs dialogs;
};

const char* const kOrderRow = "select sDocNo from tSal_RecMast where sDocNo=:d";

// Two pickup windows hold one unpaid order; both take its money at once.
TEST_P(OrderTwoCounters, PickupPaymentIsTakenOnce)
{
    const QString docNo = unpaidOrder();
    const counter::TtSal_RecMastRec seen = header(docNo);
    const auto [a, b] = atOnce(kOrderRow, {{"d", docNo}}, [&](TdmDatabase& dm) { return payAtPickup(dm, seen); },
                               [&](TdmDatabase& dm) { return payAtPickup(dm, seen); });
    EXPECT_NE(a, b) << "exactly one counter takes the money";
    EXPECT_EQ(one("select count(*) from tSal_Payment"), "1");
    EXPECT_EQ(one("select nPayFlag,cCash from tSal_RecMast"), "1|40");
    EXPECT_TRUE(dialogs.shown(QStringLiteral("支付失败：该单据已被其他收银台修改，请重新查询")));
    expectDrawerEqualsPayments();
}

// The storage fee of a paid order, taken by two windows at once, is taken once
// and added to what the order held.
TEST_P(OrderTwoCounters, ExtraChargesAreTakenOnce)
{
    TSalPaySave paid(*dm);
    testsupport::preparePay(paid, testsupport::payOrder(1));
    paid.amounts.cash = money(20);
    ASSERT_TRUE(paid.SaveNewOrder());
    const TPayOrder seen = paid.order;
    const Action fee = [&](TdmDatabase& dm) {
        TSalPaySave s(dm);
        s.order = seen;
        s.order.header.cKeepCost = Currency::fromInt(4);
        s.amounts.cash = money(4);
        return s.SaveExtraCharges();
    };
    const auto [a, b] = atOnce(kOrderRow, {{"d", seen.header.sDocNo}}, fee, fee);
    EXPECT_NE(a, b);
    EXPECT_EQ(one("select cCash,cKeepCost from tSal_RecMast"), "24|4");
    EXPECT_EQ(one("select count(*) from tSal_Payment"), "2");
    expectDrawerEqualsPayments();
}

// A void and a pickup payment of one order at once, and a pickup window that
// still shows the order another counter voided: the void order stays void
// and is never paid after it.
TEST_P(OrderTwoCounters, AVoidOrderIsNeverPaid)
{
    const QString racing = unpaidOrder();
    const counter::TtSal_RecMastRec seenRacing = header(racing);
    atOnce(kOrderRow, {{"d", racing}}, [&](TdmDatabase& dm) { return voidOrder(dm, seenRacing); },
           [&](TdmDatabase& dm) { return payAtPickup(dm, seenRacing); });
    EXPECT_EQ(header(racing).nIsClose, -1);

    const QString stale = unpaidOrder();
    const counter::TtSal_RecMastRec seenStale = header(stale);
    ASSERT_TRUE(voidOrder(*dm, seenStale));
    EXPECT_FALSE(payAtPickup(*dm, seenStale));
    EXPECT_EQ(one(QStringLiteral("select nIsClose,nPayFlag from tSal_RecMast where sDocNo='%1'").arg(stale)), "-1|0");
    EXPECT_EQ(one(QStringLiteral("select count(*) from tSal_Payment where sDocNo='%1'").arg(stale)), "0");
    expectDrawerEqualsPayments();
}

// A shift close zeroing the drawer while its POS sells: the sale is either
// counted by the close or still in the drawer after it.
TEST_P(OrderTwoCounters, ShiftCloseNeverLosesASaleOfItsDrawer)
{
    for (int round = 0; round < 2; ++round) {
        clock.set(at(11 + 2 * round));
        const QDateTime closing = at(12 + 2 * round);
        // The close takes its moment once it holds the drawer, later than
        // the moment of a sale that got the drawer first.
        const Action close = [&](TdmDatabase& dm) {
            dm.adoCnn.setStatementHook([&](const QString& sql) {
                if (sql.contains(QLatin1String("tSal_MoneyBox")))
                    clock.set(closing);
                return QString();
            });
            return closeShift(dm);
        };
        const auto [first, second] =
            atOnce(QStringLiteral("select nPosNo from tSal_MoneyBox where nPosNo=:p"), {{"p", 1}},
                   round == 0 ? Action(sellForCash) : close, round == 0 ? close : Action(sellForCash));
        EXPECT_TRUE(first && second);
        expectDrawerEqualsPayments();
    }
}

// A shift close of the POS at another counter while a money action is under
// way: the action falls in exactly one shift, as the close of the next shift
// shows: the shifts counted all the cash that moved, and the drawer held
// just what they had not counted yet. The close runs just before the action's transaction begins, or
// starts while the action is about to change the drawer (and waits for it if
// it can). Each action has business of the shift the racing close ends.
TEST_P(OrderTwoCounters, EveryMoneyActionFallsInOneShift)
{
    db().exec(QStringLiteral("insert into tCst_Card(sCardNo,nCardType,cCardCost,cInputCash,cFreeCost,nICCard,sCstNo,"
                             "sShopNo,nValid,nUpLoad,cSumCost,cSumInput,nExchCount,cCashValue,cInputValue,nValue) "
                             "values('N001',1,0,0,0,0,'','0001',1,0,0,0,0,0,0,0)"));
    int issued = 0;
    // What the action's shift had before it (the order it works on), the
    // action, and the cash both moved.
    struct Kind {
        const char* name;
        std::function<QString()> before;
        std::function<bool(TdmDatabase&, const QString&)> action;
        int cash;
    };
    const auto soldOrder = [&] {
        EXPECT_TRUE(sellForCash(*dm));
        return one("select max(sDocNo) from tSal_RecMast");
    };
    const Kind kinds[] = {
        {"a cash sale", [&] { return QString(); }, [](TdmDatabase& at, const QString&) { return sellForCash(at); }, 20},
        {"a void of a cash sale", soldOrder,
         [&](TdmDatabase& at, const QString& docNo) { return voidOrder(at, header(docNo)); }, 0},
        {"a refund of a handed-out order",
         [&] {
             const QString docNo = soldOrder();
             EXPECT_TRUE(takeclothes::CloseOrder(db(), docNo, Clock::now()).ok());
             return docNo;
         },
         [&](TdmDatabase& at, const QString& docNo) {
             counter::TtSal_RecMastRec o = header(docNo);
             counter::TtSal_ClothesRec g;
             g.sDocNo = docNo;
             g.sSeqNo = QStringLiteral("P-001");
             const aftersales::TActor who{at.PosNo, at.OperatorID, at.OperatorID};
             return aftersales::SaveRefund(at.adoCnn, o, {g}, {0}, QStringLiteral("退款"), money(5), Currency(), {}, who).done;
         },
         20 - 5},
        {"a card top-up", [&] { return QString(); },
         [&](TdmDatabase& at, const QString&) {
             TCardTopUpInput in;
             EXPECT_TRUE(counter::TtCst_Card(at.adoCnn).GetRecord(QStringLiteral("N001"), in.card));
             in.deposit = in.cashPart = money(30);
             auto cards = cardchip::NewCardObject(at);
             return TCardTopUp(at, *cards).TopUp(in);
         },
         30},
        {"a card issue", [&] { return QString(); },
         [&](TdmDatabase& at, const QString&) {
             TCardIssueInput in;
             in.card.sCardNo = QStringLiteral("M%1").arg(++issued);
             in.card.nCardType = 1;
             in.customer.sName = QStringLiteral("李四");
             in.deposit = in.cashPart = money(50);
             auto cards = cardchip::NewCardObject(at);
             return TCardIssue(at, *cards).Issue(in);
         },
         50},
    };
    const char* const closeBefore[] = {"BEGIN", "update tSal_MoneyBox"}; // the action's statement
    QDateTime moment = at(10);
    auto next = [&] { return moment = moment.addSecs(10 * 60); };
    double whole = 0;
    for (const Kind& kind : kinds) {
        for (const char* statement : closeBefore) {
            SCOPED_TRACE(std::string(kind.name) + ", the close before " + statement);
            clock.set(next());
            const QString subject = kind.before();
            clock.set(next());
            std::unique_ptr<TdmDatabase> other = anotherCounter();
            std::thread closing;
            std::atomic<bool> closed{false};
            dm->adoCnn.setStatementHook([&](const QString& sql) {
                if (!closing.joinable() && sql.startsWith(QLatin1String(statement), Qt::CaseInsensitive)) {
                    clock.set(next());
                    closing = std::thread([&] { closed = closeShift(*other); });
                    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the close runs or waits
                }
                return QString();
            });
            const bool done = kind.action(*dm, subject);
            dm->adoCnn.setStatementHook({});
            ASSERT_TRUE(closing.joinable());
            closing.join();
            EXPECT_TRUE(done && closed) << (dialogs.texts().empty() ? "" : dialogs.texts().back().toStdString());
            whole += kind.cash;
            EXPECT_DOUBLE_EQ(one("select cCash from tSal_MoneyBox where nPosNo=1").toDouble(),
                             whole - one("select sum(cTotalCash) from tSal_Record").toDouble())
                << "the drawer holds what no close counted yet";
            clock.set(next());
            ASSERT_TRUE(closeShift(*dm));
            EXPECT_DOUBLE_EQ(one("select sum(cTotalCash) from tSal_Record").toDouble(), whole)
                << "the shifts counted all the cash that moved";
        }
    }
}

// A pickup window that showed an open order hands out one of its garments,
// or reports its ticket lost, after another counter voided or closed the
// order: refused with the order-changed text (the customer has the money
// back, or the garments already), and nothing is handed out or marked.
TEST_P(OrderTwoCounters, AGarmentOfAVoidOrClosedOrderIsNotHandedOutNorItsTicketReportedLost)
{
    const struct {
        const char* what;
        std::function<bool(TdmDatabase&, const QString&)> meanwhile;
    } others[] = {
        {"voided", [&](TdmDatabase& at, const QString& docNo) { return voidOrder(at, header(docNo)); }},
        {"closed",
         [](TdmDatabase& at, const QString& docNo) {
             return takeclothes::CloseOrder(at.adoCnn, docNo, Clock::now()).ok();
         }},
    };
    const struct {
        const char* what;
        std::function<takeclothes::Outcome(db::Connection&, const QString&)> action;
    } stale[] = {
        {"single pickup",
         [&](db::Connection& c, const QString& docNo) {
             const QString tag = one(QStringLiteral("select min(sSeqNo) from tSal_Clothes where sDocNo='%1'").arg(docNo));
             return takeclothes::TakeGarment(c, docNo, tag, Clock::now());
         }},
        {"lost ticket", [](db::Connection& c, const QString& docNo) { return takeclothes::ReportLost(c, docNo); }},
    };
    for (const auto& other : others) {
        for (const auto& action : stale) {
            SCOPED_TRACE(std::string(action.what) + " of an order " + other.what + " meanwhile");
            ASSERT_TRUE(sellForCash(*dm));
            const QString docNo = one("select max(sDocNo) from tSal_RecMast");
            ASSERT_TRUE(other.meanwhile(*anotherCounter(), docNo));
            const QString garments =
                one(QStringLiteral("select sum(nTakeFlag) from tSal_Clothes where sDocNo='%1'").arg(docNo));
            const takeclothes::Outcome out = action.action(dm->adoCnn, docNo);
            EXPECT_EQ(out.kind, takeclothes::Outcome::Refused);
            EXPECT_EQ(out.text, tables::OrderChangedText());
            EXPECT_EQ(one(QStringLiteral("select sum(nTakeFlag) from tSal_Clothes where sDocNo='%1'").arg(docNo)),
                      garments);
            EXPECT_EQ(one(QStringLiteral("select nLoseFlag from tSal_RecMast where sDocNo='%1'").arg(docNo)), "0");
        }
    }
    expectDrawerEqualsPayments();
}

// A void and the hand-out of one of the order's garments at once, in both
// orders: whichever takes the order's row first goes through. A garment out
// of the shop refuses the void (the customer keeps the garment: a void would
// pay back what it was paid for); a void order hands nothing out.
TEST_P(OrderTwoCounters, AVoidAndASingleGarmentOutAtOnceLeaveOneOfThem)
{
    for (const bool voidFirst : {true, false}) {
        SCOPED_TRACE(voidFirst ? "the void first" : "the hand-out first");
        ASSERT_TRUE(sellForCash(*dm));
        const QString docNo = one("select max(sDocNo) from tSal_RecMast");
        const counter::TtSal_RecMastRec seen = header(docNo);
        const QString tag = one(QStringLiteral("select min(sSeqNo) from tSal_Clothes where sDocNo='%1'").arg(docNo));
        aftersales::TOutcome voided;
        takeclothes::Outcome handedOut;
        const Action cancel = [&](TdmDatabase& at) {
            counter::TtSal_RecMastRec o = seen;
            voided = aftersales::SaveVoid(at.adoCnn, o, {}, {at.PosNo, at.OperatorID, at.OperatorID});
            return voided.done;
        };
        const Action takeOne = [&](TdmDatabase& at) {
            handedOut = takeclothes::TakeGarment(at.adoCnn, docNo, tag, Clock::now());
            return handedOut.ok();
        };
        const auto [a, b] = voidFirst ? atOnce(kOrderRow, {{"d", docNo}}, cancel, takeOne)
                                      : atOnce(kOrderRow, {{"d", docNo}}, takeOne, cancel);
        EXPECT_NE(a, b) << "exactly one of them";
        const QString state =
            one(QStringLiteral("select m.nIsClose || '|' || c.nTakeFlag from tSal_RecMast m inner join tSal_Clothes c "
                               "on c.sDocNo=m.sDocNo where m.sDocNo='%1'")
                    .arg(docNo));
        if (voided.done) {
            EXPECT_EQ(state, "-1|0");
            EXPECT_EQ(handedOut.text, tables::OrderChangedText());
        } else {
            EXPECT_EQ(state, "0|1");
            EXPECT_EQ(voided.refusal, QStringLiteral("该单已有衣物取走，不能撤单；如需退款，请先结单，再退赔"));
        }
    }
    expectDrawerEqualsPayments();
}

// Two re-wash windows showing one closed order re-wash the same garment at
// once: one re-washes it, the other is refused (the garment changed), so the
// line counts one re-wash for one re-wash row.
TEST_P(OrderTwoCounters, OneGarmentReWashedAtTwoCountersIsReWashedOnce)
{
    ASSERT_TRUE(sellForCash(*dm));
    const QString docNo = one("select max(sDocNo) from tSal_RecMast");
    ASSERT_TRUE(takeclothes::CloseOrder(db(), docNo, Clock::now()).ok());
    db().exec(QStringLiteral("insert into tBas_Service(sServiceNo,sServiceName) values('01','干洗')"));
    counter::TtSal_Clothes garmentTable(db());
    garmentTable.LoadRecords({QStringLiteral(" where c.sDocNo=:d order by c.sDocNo, c.sSeqNo"), {{"d", docNo}}});
    counter::TtSal_RecDetl lineTable(db());
    lineTable.LoadRecords({QStringLiteral(" where d.sDocNo=:d order by d.sDocNo, d.sSeqNo"), {{"d", docNo}}});
    ASSERT_EQ(garmentTable.Count(), 1);
    ASSERT_EQ(lineTable.Count(), 1);
    const counter::TtSal_RecMastRec seen = header(docNo);
    const counter::TtSal_ClothesRec garment = garmentTable.Record(0);
    const counter::TtSal_RecDetlRec line = lineTable.Record(0);
    QStringList refusals;
    std::mutex refusalsLock;
    const Action reWash = [&](TdmDatabase& at) {
        counter::TtSal_RecMastRec order = seen;
        std::vector<counter::TtSal_RecDetlRec> lines{line};
        std::vector<counter::TtSal_ClothesRec> garments{garment};
        const aftersales::TOutcome out = aftersales::SaveReWash(at.adoCnn, order, lines, garments, {0}, {},
                                                               {at.PosNo, at.OperatorID, at.OperatorID});
        std::lock_guard<std::mutex> g(refusalsLock);
        if (!out.refusal.isEmpty())
            refusals << out.refusal;
        return out.done;
    };
    const auto [a, b] = atOnce(kOrderRow, {{"d", docNo}}, reWash, reWash);
    EXPECT_NE(a, b);
    EXPECT_EQ(refusals, QStringList{QStringLiteral("衣物状态已改变，请重新查询：") + garment.sSeqNo});
    EXPECT_EQ(one("select count(*) from tSal_ReWashMast"), "1");
    EXPECT_EQ(one("select count(*) from tSal_ReWashDetl"), "1");
    EXPECT_EQ(one(QStringLiteral("select nFreeFlag from tSal_RecDetl where sDocNo='%1'").arg(docNo)), "1");
    EXPECT_EQ(one(QStringLiteral("select nTakeFlag,nHookNo from tSal_Clothes where sDocNo='%1'").arg(docNo)), "0|-1");
}

// The tag range a sale takes its numbers from is held from its read to its
// write: another counter that changes the range's end meanwhile waits, and
// neither write undoes the other (the sale writes the range's next number
// alone).
TEST_P(OrderTwoCounters, ARangeChangedWhileASaleTakesItsTagsKeepsBothChanges)
{
    db().exec("update tSys_DocSet set nClotherType=1,sClothesPrefix='B',nClothesSuff=4");
    db().exec("insert into tBas_BarcodeSet(nPosNo,nSeqNo,nStartNo,nEndNo) values(1,1,100,199)");
    std::unique_ptr<TdmDatabase> settings = anotherCounter();
    std::thread changing;
    std::atomic<bool> changed{false};
    dm->adoCnn.setStatementHook([&](const QString& sql) {
        if (!changing.joinable() && sql.startsWith(QLatin1String("update tBas_BarcodeSet"), Qt::CaseInsensitive)) {
            changing = std::thread([&] {
                changed = settings->adoCnn.exec(QStringLiteral("update tBas_BarcodeSet set nEndNo=299 where "
                                                               "nPosNo=1 and nSeqNo=1")) == 1;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the change reaches the range
        }
        return QString();
    });
    const bool sold = sellForCash(*dm);
    dm->adoCnn.setStatementHook({});
    ASSERT_TRUE(changing.joinable());
    changing.join();
    EXPECT_TRUE(sold);
    EXPECT_TRUE(changed);
    EXPECT_EQ(one("select nStartNo,nEndNo from tBas_BarcodeSet"), "101|299");
    EXPECT_EQ(one("select sSeqNo from tSal_Clothes"), "B0100");
}

RUN_ON_BOTH_ENGINES(OrderTwoCounters);

} // namespace
