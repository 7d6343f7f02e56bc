// Pickup's arithmetic and writes: storage fees, the rules that refuse a close
// or an after-sales form, handing out single garments and closing orders with
// their hooks freed (both engines), every statement of a hand-out failing in
// turn, and two counters handing out the same order at once.

#include "counter/sales/uSal_TakeClothes.h"
#include "counter/sales/uSal_TakeClothesSave.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "tests/counter/sales/PayShop.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/Money.h"

#include <QSqlRecord>
#include <thread>

using counter::TtSal_ClothesRec;
using counter::TtSal_RecMastRec;
using takeclothes::Outcome;

namespace {

// Two layers of checks. The fee, rule and hook-list functions are called on records built in
// memory, with no database. The PickupSave fixture then saves two paid orders through TSalPaySave,
// calls the pickup functions and reads the tables back as text rows joined with a bar. Its
// asserted starting state is the base for the later hook strings, so a change to the set-up shifts
// many expectations. The pickup functions return an Outcome instead of showing a box, and they
// take the moment as an argument.
Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

// Counts back from 20 May 2026, the same day the fee table uses as today, at 15:00. A negative
// count lies ahead: -4 gives 24 May.
QDateTime daysAgo(int n) { return QDateTime(QDate(2026, 5, 20).addDays(-n), QTime(15, 0)); }

// Only the hanging date is filled. A default record, without one, serves the cases as a garment
// never hung.
TtSal_ClothesRec hungAt(const QDateTime& when)
{
    TtSal_ClothesRec g;
    g.dtHangDate = when;
    return g;
}

// Each garment is cut off at zero before the days are added up. In the first case the garment hung
// 10 days ago counts from the planned date, 5 - 3 = 2 days, and the one hung 2 days ago gives 2 -
// 3, so 0. The total is 2, not 1, and the fee 2 x 2 = 4.
TEST(StorageFee, DaysFromTheLaterOfHangingAndPlannedDateLessTheFreeDays)
{
    const QDate today(2026, 5, 20);
    struct Case {
        const char* name;
        std::vector<TtSal_ClothesRec> garments;
        QDateTime planned;
        int freeDays;
        Currency pricePerDay;
        int days;
        Currency fee;
    } const cases[] = {
        {"hung 10 and 2 days ago, planned 5 days ago",
         {hungAt(daysAgo(10)), hungAt(daysAgo(2))},
         daysAgo(5),
         3,
         2_cy,
         2,
         4_cy},
        {"planned 8 days ago", {hungAt(daysAgo(10)), hungAt(daysAgo(2))}, daysAgo(8), 3, 2_cy, 5, 10_cy},
        {"never hung counts from the planned date", {TtSal_ClothesRec()}, daysAgo(6), 3, 1.5_cy, 3, 4.5_cy},
        {"within the free days", {hungAt(daysAgo(3)), TtSal_ClothesRec()}, daysAgo(1), 3, 2_cy, 0, 0_cy},
        {"planned for today", {TtSal_ClothesRec()}, QDateTime(today, QTime(23, 59)), 0, 2_cy, 0, 0_cy},
        {"planned in the future", {TtSal_ClothesRec()}, daysAgo(-4), 0, 2_cy, 0, 0_cy},
        {"time of day does not matter", {hungAt(QDateTime(today.addDays(-1), QTime(23, 59)))}, daysAgo(30), 0, 1_cy, 1, 1_cy},
        {"four-decimal price", {TtSal_ClothesRec()}, daysAgo(3), 0, 0.1235_cy, 3, 0.3705_cy},
        {"no garments", {}, daysAgo(30), 0, 2_cy, 0, 0_cy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fee is worked out from the returned days, not the expected ones, so a wrong day
        // count shows up in both checks.
        const int days = takeclothes::StorageDays(c.garments, c.planned, today, c.freeDays);
        EXPECT_EQ(days, c.days);
        EXPECT_EQ(takeclothes::StorageFee(days, c.pricePerDay), c.fee);
    }
}

TEST(PickupRules, CloseAndPaymentAndAfterSales)
{
    // The defaults describe a paid order with no storage fee taken yet. The refusal texts below
    // show the values of nIsClose: 0 open, 1 closed, -1 void, 3 refunded.
    auto order = [](int isClose, int payFlag = 1, int payTime = 0, Currency keepCost = {}) {
        TtSal_RecMastRec o;
        o.sDocNo = QStringLiteral("A0001");
        o.nIsClose = isClose;
        o.nPayFlag = payFlag;
        o.nPayTime = payTime;
        o.cKeepCost = keepCost;
        return o;
    };
    // The second argument says whether an order is chosen. The record itself is open and could be
    // closed, so the refusal comes from that argument alone.
    EXPECT_EQ(takeclothes::CloseRefusal(order(0), false), QStringLiteral("请选择要结单的单据"));
    EXPECT_EQ(takeclothes::CloseRefusal(order(1), true), QStringLiteral("该单据已结"));
    EXPECT_EQ(takeclothes::CloseRefusal(order(-1), true), QStringLiteral("该单据已作废，不能结单"));
    EXPECT_EQ(takeclothes::CloseRefusal(order(3), true), QStringLiteral("该单据已退赔，不能结单"));
    // An empty string means the close may go ahead.
    EXPECT_EQ(takeclothes::CloseRefusal(order(0), true), QString());

    struct Pay {
        const char* name;
        TtSal_RecMastRec order;
        Currency fee;
        bool opens;
    } const pays[] = {
        {"paid, no fee", order(0, 1), 0_cy, false},
        {"paid, fee", order(0, 1), 4_cy, true},
        {"unpaid, no fee", order(0, 0), 0_cy, true},
        {"payment time 2 whatever the fee", order(0, 0, 2), 10_cy, false},
        {"fee already taken", order(0, 1, 0, 4_cy), 4_cy, false},
        {"fee grown since it was taken", order(0, 1, 0, 4_cy), 6_cy, true},
    };
    for (const Pay& p : pays) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(takeclothes::NeedsPayment(p.order, p.fee), p.opens);
    }

    // The fourth argument stands for an earlier refund form. It refuses although the order is
    // closed, the state a refund otherwise needs.
    EXPECT_EQ(AfterSalesRefusal(TAfterSales::Refund, order(1), true, true),
              QStringLiteral("该交易单已填过退赔单，不能再次退赔"));
    EXPECT_EQ(AfterSalesRefusal(TAfterSales::Refund, order(0), true, false),
              QStringLiteral("该单据没有完成，无法退赔"));
    // Refund and void want opposite states: a closed order passes here, and the same record is
    // refused for a void on the next check.
    EXPECT_EQ(AfterSalesRefusal(TAfterSales::Refund, order(1), true, false), QString());
    EXPECT_EQ(AfterSalesRefusal(TAfterSales::Void, order(1), true, false), QStringLiteral("本单已完成，不能撤单"));
    EXPECT_EQ(AfterSalesRefusal(TAfterSales::Void, order(-1), true, false),
              QStringLiteral("本单已经撤过，不能再次撤单"));
    // The last argument says a garment has already been taken. It blocks a void even though the
    // order is still open.
    EXPECT_EQ(AfterSalesRefusal(TAfterSales::Void, order(0), true, false, true),
              QStringLiteral("该单已有衣物取走，不能撤单；如需退款，请先结单，再退赔"));
    EXPECT_EQ(AfterSalesRefusal(TAfterSales::ReWash, order(-1), true, false),
              QStringLiteral("该单据已经撤单，无法返洗"));
    // With no order chosen, a re-wash asks for a number before it looks at the order's state.
    EXPECT_EQ(AfterSalesRefusal(TAfterSales::ReWash, order(0), false, false), QStringLiteral("请输入要返洗的单号"));
}

// The first argument picks the layout: 1 is the wide list with one line for a garment, 0 the
// narrow one with two, and 2 gives no lines at all.
TEST(PickupRules, HookListInBothStyles)
{
    TtSal_ClothesRec g;
    g.sSeqNo = QStringLiteral("A0001-001");
    // Longer than the wide column on purpose: eight characters come out as the first four there,
    // while the narrow list prints them in full.
    g.sClothesName = QStringLiteral("羊绒大衣外套长款");
    g.sColorName = QStringLiteral("藏青色");
    g.nHookNo = 12;
    const QDateTime now(QDate(2026, 5, 20), QTime(9, 5));
    const QStringList wide = HookListLines(1, {g}, now, QStringLiteral("0001"));
    EXPECT_EQ(wide, QStringList({"打印时间:2026-05-20 09:05", QString(42, u'-'), " 编号        名称      颜色   挂衣号",
                                 "A0001-001  羊绒大衣  藏青色 12", QString(42, u'-'), "共计1件衣物  ", "店号:0001"}));
    // Skips the first two lines and takes the heading and the garment's pair. The narrow list cuts
    // the colour to two characters and puts it with the hook number on the second line.
    const QStringList narrow = HookListLines(0, {g}, now, QStringLiteral("0001"));
    EXPECT_EQ(narrow.mid(2, 3),
              QStringList({" 编号 名称  颜色    挂衣号", "A0001-001  羊绒大衣外套长款", "            藏青  12    "}));
    EXPECT_TRUE(HookListLines(2, {g}, now, QStringLiteral("0001")).isEmpty());
}

// A shop with two paid orders: A0001 with two garments on hook 1, A0002 with
// one garment on hook 2.
class PickupSave : public testsupport::LoggedInShopTest {
protected:
    // A skip or fatal failure inside a called helper only leaves that helper, so it is checked for
    // after each one, before the next step relies on its result.
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        testsupport::fillPayShop(*dm);
        if (HasFatalFailure())
            return;
        // The order of saving matters: the two-garment order goes first and so becomes A0001 on
        // hook 1, the other A0002 on hook 2.
        for (int garments : {2, 1}) {
            TSalPaySave s(*dm);
            testsupport::preparePay(s, testsupport::payOrder(garments));
            s.amounts.cash = money("40");
            ASSERT_TRUE(s.SaveNewOrder());
        }
        // Columns are hook, garments on it, nHangFlag and order number. A free hook, like 3, has
        // quantity 0 and an empty order number; its nHangFlag is 1 just like that of a used hook.
        ASSERT_EQ(hooks(), QStringList({"1|2|1|A0001", "2|1|1|A0002", "3|0|1|"}));
    }
    QStringList rows(const QString& sql) { return testsupport::rowsOf(db(), sql); }
    QStringList hooks()
    {
        return rows("select nHookNo,nQty,nHangFlag,sDocNo from tBas_HangPoint where nHookNo<=3 "
                    "order by nHookNo");
    }
    // Sorted by order and tag, so index 2 is the garment of A0002.
    QStringList taken() { return rows("select sSeqNo,nTakeFlag from tSal_Clothes order by sDocNo,sSeqNo"); }
    // Returns nIsClose and nLoseFlag joined by a bar, or an empty string when there is no such
    // order.
    QString state(const char* docNo)
    {
        return rows(QStringLiteral("select nIsClose,nLoseFlag from tSal_RecMast where sDocNo='%1'")
                        .arg(QString::fromLatin1(docNo)))
            .value(0);
    }
    // The tables compared before and after a refused or failing call to show that nothing was
    // written.
    const QStringList tables{"tSal_Clothes", "tSal_RecMast", "tBas_HangPoint"};

    // A member, so it is in place before SetUp saves the orders. The hand-outs and closes do not
    // depend on it, as each is given its own moment.
    testsupport::FixedClock clock{QDateTime(QDate(2026, 5, 10), QTime(9, 30))};
    testsupport::ScriptedDialogs dialogs;
};

TEST_P(PickupSave, PartialPickupThenCloseFreesTheHooks)
{
    const QDateTime first(QDate(2026, 5, 12), QTime(10, 0));
    EXPECT_TRUE(takeclothes::TakeGarment(db(), "A0001", "A0001-001", first).ok());
    EXPECT_EQ(hooks().value(0), "1|1|1|A0001") << "one garment still on the hook";
    // The later moment matters: if the refused call still wrote, the check of dtTakeDate further
    // down would find 10:01 instead of 10:00.
    const Outcome again = takeclothes::TakeGarment(db(), "A0001", "A0001-001", first.addSecs(60));
    EXPECT_EQ(again.kind, Outcome::Refused);
    EXPECT_EQ(again.text, QStringLiteral("该衣服已经取走"));

    const QDateTime closing(QDate(2026, 5, 13), QTime(11, 0));
    ASSERT_TRUE(takeclothes::CloseOrder(db(), "A0001", closing).ok());
    EXPECT_EQ(state("A0001"), "1|0");
    EXPECT_EQ(hooks(), QStringList({"1|0|1|", "2|1|1|A0002", "3|0|1|"}));
    // Asks for NULL directly, since hooks() only yields joined text.
    EXPECT_EQ(rows("select nHookNo from tBas_HangPoint where sDocNo is null"), QStringList()) << "a free hook holds ''";
    // The close hands out the garment still left, A0001-002, and does not touch the other order.
    EXPECT_EQ(taken(), QStringList({"A0001-001|1", "A0001-002|1", "A0002-001|0"}));
    // The garment handed out first keeps its own moment.
    EXPECT_EQ(db::Connection::readDateTime(db().scalar("select dtTakeDate from tSal_Clothes where sSeqNo='A0001-001'")),
              first);
    EXPECT_EQ(db::Connection::readDateTime(db().scalar("select dtCloseDate from tSal_RecMast where sDocNo='A0001'")),
              closing);
    EXPECT_EQ(db::Connection::readInt(db().scalar("select sum(nUpLoad) from tSal_Clothes")), 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

// The last garment of a hook handed out on its own frees the hook in the same
// transaction; the order stays open until it is closed.
TEST_P(PickupSave, HandingOutTheLastGarmentOfAHookFreesIt)
{
    const QDateTime now(QDate(2026, 5, 12), QTime(10, 0));
    ASSERT_TRUE(takeclothes::TakeGarment(db(), "A0001", "A0001-001", now).ok());
    ASSERT_TRUE(takeclothes::TakeGarment(db(), "A0001", "A0001-002", now).ok());
    EXPECT_EQ(hooks(), QStringList({"1|0|1|", "2|1|1|A0002", "3|0|1|"}));
    EXPECT_EQ(state("A0001"), "0|0");
    // No garment is left to hand out, yet the close must succeed, and the hook's quantity must
    // stay 0 and not drop below it.
    ASSERT_TRUE(takeclothes::CloseOrder(db(), "A0001", now.addSecs(60)).ok());
    EXPECT_EQ(hooks().value(0), "1|0|1|");
    EXPECT_EQ(state("A0001"), "1|0");
}

// A pickup the engine refuses, at a statement or at the commit, tells its
// cause in Chinese after what failed, and hands nothing out.
TEST_P(PickupSave, ARefusedPickupTellsItsCauseAndHandsNothingOut)
{
    const struct {
        // Compared with case, so the word must be written as the statement is issued: COMMIT in
        // capitals, update in small letters.
        const char* failing; // the statement's first word
        const char* engineText;
        const char* cause;
    } cases[] = {
        {"COMMIT", "database or disk is full", "磁盘空间已满"},
        {"update", "canceling statement due to statement timeout", "响应超时"},
        {"COMMIT", "server closed the connection unexpectedly", "连接已断开"},
    };
    const QStringList before = testsupport::tableRows(db(), tables);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engineText);
        // A non-empty text makes the statement fail with that text as the engine's message; an
        // empty one lets it run.
        db().setStatementHook([&](const QString& sql) {
            return sql.startsWith(QString::fromLatin1(c.failing)) ? QString::fromLatin1(c.engineText) : QString();
        });
        const Outcome o = takeclothes::TakeGarment(db(), "A0001", "A0001-001", QDateTime(QDate(2026, 5, 12), QTime(10, 0)));
        // Removed before the tables are read and before the loop variable, which the hook holds by
        // reference, goes away.
        db().setStatementHook({});
        EXPECT_EQ(o.kind, Outcome::Failed);
        EXPECT_TRUE(o.text.startsWith(QStringLiteral("数据保存失败\n原因："))) << o.text.toStdString();
        EXPECT_TRUE(o.text.contains(QString::fromUtf8(c.cause))) << o.text.toStdString();
        EXPECT_TRUE(o.text.contains(QString::fromLatin1(c.engineText))) << o.text.toStdString();
        EXPECT_EQ(testsupport::tableRows(db(), tables), before);
    }
}

TEST_P(PickupSave, ClosingLeavesASharedHookToTheOtherOrder)
{
    db().exec("update tSal_Clothes set nHookNo=1 where sDocNo='A0002'");
    // Hook 1 now carries three garments, two of A0001 and one of A0002, and names A0002. Closing
    // A0001 takes off its two, 3 - 2 = 1, and must leave the other order's number standing.
    db().exec("update tBas_HangPoint set nQty=3,sDocNo='A0002' where nHookNo=1");
    ASSERT_TRUE(takeclothes::CloseOrder(db(), "A0001", QDateTime(QDate(2026, 5, 13), QTime(11, 0))).ok());
    EXPECT_EQ(hooks().value(0), "1|1|1|A0002");
}

TEST_P(PickupSave, ClosedVoidAndRefundedOrdersAreNotClosedAgain)
{
    struct Case {
        int isClose;
        QString text;
    } const cases[] = {{1, QStringLiteral("该单据已结")},
                       {-1, QStringLiteral("该单据已作废，不能结单")},
                       {3, QStringLiteral("该单据已退赔，不能结单")}};
    const QStringList before = testsupport::tableRows(db(), tables);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isClose);
        // Sets the state straight in the table, so only nIsClose differs between the rounds.
        db().exec("update tSal_RecMast set nIsClose=:c where sDocNo='A0002'", {{"c", c.isClose}});
        const Outcome o = takeclothes::CloseOrder(db(), "A0002", QDateTime(QDate(2026, 5, 13), QTime(11, 0)));
        EXPECT_EQ(o.kind, Outcome::Refused);
        EXPECT_EQ(o.text, c.text);
        EXPECT_EQ(taken().value(2), "A0002-001|0");
    }
    // An unknown number has a text of its own, given here even with a null moment.
    EXPECT_EQ(takeclothes::CloseOrder(db(), "A9999", QDateTime()).text, QStringLiteral("单号不存在"));
}

// Only the lost flag changes; the order stays open.
TEST_P(PickupSave, LostTicketIsMarked)
{
    ASSERT_TRUE(takeclothes::ReportLost(db(), "A0002").ok());
    EXPECT_EQ(state("A0002"), "0|1");
}

TEST_P(PickupSave, EveryFailingStatementLeavesNothing)
{
    const QDateTime now(QDate(2026, 5, 13), QTime(11, 0));
    // The one text the clerk reads names the failed statement's reason.
    auto saysWhy = [](const Outcome& o) {
        // Passes the result on unchanged, so expectAllOrNothing still sees success or failure, and
        // checks the text of each failure on the way.
        if (!o.ok()) {
            EXPECT_TRUE(o.text.contains(QStringLiteral("injected fault"))) << o.text.toStdString();
        }
        return o.ok();
    };
    testsupport::expectAllOrNothing(db(), tables,
                                    [&] { return saysWhy(takeclothes::TakeGarment(db(), "A0001", "A0001-002", now)); });
    // Starts from what the call above left behind, with A0001-002 already handed out. Hook 1 being
    // free afterwards shows that the close did go through in the end.
    testsupport::expectAllOrNothing(db(), tables, [&] { return saysWhy(takeclothes::CloseOrder(db(), "A0001", now)); });
    EXPECT_EQ(hooks().value(0), "1|0|1|");
    testsupport::expectAllOrNothing(db(), tables, [&] { return saysWhy(takeclothes::ReportLost(db(), "A0002")); });
}

TEST_P(PickupSave, TwoCountersHandingOutTheSameOrderAtOnce)
{
    if (GetParam() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "the shop file takes its write lock at begin";
    const QDateTime now(QDate(2026, 5, 13), QTime(11, 0));
    // The first counter holds its close open while the second tries the same.
    db::Transaction first(db());
    // Runs inside the open outer transaction, so its row locks last until first.commit() and not
    // just until CloseOrder returns.
    ASSERT_TRUE(takeclothes::CloseOrder(db(), "A0001", now).ok());
    Outcome second;
    // Atomic because this thread reads it while the other may write it. The plain Outcome is read
    // only after join.
    std::atomic<bool> done{false};
    const db::ConnectionSettings settings = shop().settings();
    std::thread other([&] {
        db::Connection c;
        if (c.open(settings)) {
            // Bounds the wait, so a lock that is never released ends in an error and join returns.
            c.exec(QStringLiteral("set lock_timeout = '20s'"));
            second = takeclothes::CloseOrder(c, "A0001", now);
        }
        done = true;
    });
    // Gives the second counter time to reach the locked row. If it is done by then, it did not
    // wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(done) << "the second counter did not wait for the first";
    // The commit has to come before join, because the other thread is waiting for the locks it
    // releases.
    ASSERT_TRUE(first.commit());
    other.join();
    EXPECT_EQ(second.kind, Outcome::Refused);
    EXPECT_EQ(second.text, QStringLiteral("该单据已结"));
    EXPECT_EQ(hooks().value(0), "1|0|1|");

    // The same garment handed out from two counters: the second is told.
    db::Transaction again(db());
    ASSERT_TRUE(takeclothes::TakeGarment(db(), "A0002", "A0002-001", now).ok());
    // Reset before the new thread starts. The Outcome still holds the refusal of the close, whose
    // text differs from the one expected below, so a leftover cannot pass for the new result.
    done = false;
    std::thread third([&] {
        db::Connection c;
        if (c.open(settings)) {
            c.exec(QStringLiteral("set lock_timeout = '20s'"));
            second = takeclothes::TakeGarment(c, "A0002", "A0002-001", now);
        }
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(done);
    ASSERT_TRUE(again.commit());
    third.join();
    EXPECT_EQ(second.text, QStringLiteral("该衣服已经取走"));
    // The quantity is 0 and not -1: the garment was taken off the hook once.
    EXPECT_EQ(hooks().value(1), "2|0|1|");
}

// A TEST_P body runs only when its suite is instantiated; here the parameter is the database
// engine.
RUN_ON_BOTH_ENGINES(PickupSave);

} // namespace
