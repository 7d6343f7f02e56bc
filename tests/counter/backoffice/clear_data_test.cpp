// Data clearing: the range takes whole days, child rows go with their
// documents, and a failure anywhere leaves every table as it was.

#include "counter/backoffice/uSys_ClearData.h"
#include "counter/core/uMain.h"
#include "platform/types/Clock.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/DataModuleFixture.h"
#include "tests/support/BetweenReadAndSave.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/ShopDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using testsupport::EngineTest;

QDateTime at(int day, int h, int m) { return QDateTime(QDate(2024, 5, day), QTime(h, m)); }

class ClearData : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fill();
    }
    void fill()
    {
        // Orders, their lines and garments, cards and card transactions
        // stamped around a range of 2 to 3 May.
        const std::pair<const char*, QDateTime> stamps[] = {
            {"A1", at(1, 23, 59)}, {"A2", at(2, 0, 0)}, {"A3", at(3, 23, 59)}, {"A4", at(4, 0, 0)}};
        for (const auto& [no, when] : stamps) {
            const QString doc = QString::fromLatin1(no);
            db().exec(QStringLiteral("insert into tSal_RecMast(sDocNo, dtYmd, nIsClose, nUpLoad) values(:d, :t, 1, 1)"),
                      {{":d", doc}, {":t", when}});
            db().exec(QStringLiteral("insert into tSal_RecDetl(sDocNo, sSeqNo, nUpLoad) values(:d, :s, 1)"),
                      {{":d", doc}, {":s", doc + QStringLiteral("-1")}});
            db().exec(QStringLiteral("insert into tSal_Clothes(sDocNo, sSeqNo, nTakeFlag, nUpLoad) values(:d, :s, 1, 1)"),
                      {{":d", doc}, {":s", doc + QStringLiteral("-1")}});
            db().exec(QStringLiteral("insert into tCst_Card(sCardNo, dtRegDate, nUpLoad) values(:c, :t, 1)"),
                      {{":c", doc}, {":t", when}});
            db().exec(QStringLiteral("insert into tCst_CardExchange(sCardNo, nFlag, cCashPay, dtYmd, nUpLoad) "
                                     "values(:c, 1, 10, :t, 1)"),
                      {{":c", doc}, {":t", when}});
        }
        db().exec(QStringLiteral("insert into tSal_MoneyBox(nPosNo, cBakAmt, cCash, cTicket) values(1, 5, 100, 20)"));
    }
    QStringList left(const char* table, const char* column)
    {
        QStringList v;
        db().select(QStringLiteral("select %1 from %2 order by %1").arg(QLatin1String(column), QLatin1String(table)),
                    {}, [&](const QSqlQuery& q) { v << q.value(0).toString(); });
        return v;
    }
    // Another counter's change meets the clearing: committed just before
    // the clearing's transaction begins, or still under way (its transaction
    // open, what it changed held) while the clearing runs. What the clearing
    // returned.
    QString clearingMeets(bool underWay, const std::function<void(db::Connection&)>& change,
                          const std::function<QString()>& clearing)
    {
        auto other = shop().openAnother();
        if (!underWay) {
            testsupport::BetweenReadAndSave before(db(), [&] {
                db::Transaction tx(*other);
                change(*other);
                EXPECT_TRUE(tx.commit());
            });
            const QString failed = clearing();
            EXPECT_TRUE(before.fired());
            return failed;
        }
        std::atomic<bool> held{false};
        std::thread counter([&] {
            db::Transaction tx(*other);
            change(*other);
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the clearing runs meanwhile
            EXPECT_TRUE(tx.commit());
        });
        while (!held)
            std::this_thread::yield();
        const QString failed = clearing();
        counter.join();
        return failed;
    }
    // 数据清空 of the chosen groups, at a shop that sends to a centre unless said.
    TClearReport clear(const TClearRange& range, bool sale, bool member, bool exchange, bool withMoney = false,
                       bool keepUnsent = true, const TClearProgress& progress = {}, int batch = 500)
    {
        TClearChoice choice;
        choice.range = range;
        choice.sale = sale;
        choice.member = member;
        choice.exchange = exchange;
        choice.cardsWithMoney = withMoney;
        choice.keepUnsent = keepUnsent;
        return RunDataClearing(db(), choice, progress, batch);
    }
    const QStringList tables{QStringLiteral("tSal_RecMast"),      QStringLiteral("tSal_RecDetl"),
                             QStringLiteral("tSal_Clothes"),      QStringLiteral("tCst_Card"),
                             QStringLiteral("tCst_CardExchange"), QStringLiteral("tSal_MoneyBox")};
};

TEST_P(ClearData, RangeTakesWholeDaysAndChildRowsGoWithTheirOrders)
{
    struct Case {
        const char* name;
        TClearRange range;
        QStringList ordersLeft;
    };
    const Case cases[] = {
        {"both bounds", {QDate(2024, 5, 2), QDate(2024, 5, 3)}, {"A1", "A4"}},
        {"start only", {QDate(2024, 5, 2), QDate()}, {"A1"}},
        {"end only", {QDate(), QDate(2024, 5, 3)}, {"A4"}},
        {"neither", {QDate(), QDate()}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::Transaction tx(db()); // each case starts from the fixture's rows
        ASSERT_EQ(clear(c.range, true, true, true).failed, QString());
        EXPECT_EQ(left("tSal_RecMast", "sDocNo"), c.ordersLeft);
        QStringList lines;
        for (const QString& d : c.ordersLeft)
            lines << d + QStringLiteral("-1");
        EXPECT_EQ(left("tSal_RecDetl", "sSeqNo"), lines);
        EXPECT_EQ(left("tSal_Clothes", "sSeqNo"), lines);
        EXPECT_EQ(left("tCst_Card", "sCardNo"), c.ordersLeft);
        EXPECT_EQ(left("tCst_CardExchange", "sCardNo"), c.ordersLeft);
        // The drawer is emptied whatever the range.
        EXPECT_EQ(db().scalar(QStringLiteral("select cCash + cBakAmt + cTicket from tSal_MoneyBox")).toDouble(), 0.0);
        tx.rollback();
    }
}

TEST_P(ClearData, OnlyTheChosenGroupsRun)
{
    db().exec(QStringLiteral("delete from tCst_Card where sCardNo in ('A1', 'A2')"));
    ASSERT_EQ(clear({}, false, false, true).failed, QString());
    EXPECT_EQ(left("tCst_CardExchange", "sCardNo"), (QStringList{"A3", "A4"})) << "the journal of the cards kept";
    EXPECT_EQ(left("tCst_Card", "sCardNo").size(), 2);
    EXPECT_EQ(left("tSal_RecMast", "sDocNo").size(), 4);
    EXPECT_EQ(db().scalar(QStringLiteral("select cCash from tSal_MoneyBox")).toDouble(), 100.0);
}

// Orders the shop still holds stay whatever their date, with their garments,
// payments and hooks, and a day outside the range keeps its takings.
TEST_P(ClearData, KeepsWhatTheShopStillHoldsAndEveryKeptDaysTakings)
{
    struct Held {
        const char* doc;
        int isClose;
        int takeFlag;
        int hookQty;
        QDateTime paid;
    };
    const Held held[] = {
        {"B1", 0, 0, 2, at(2, 10, 0)},   // open, garment on its hook
        {"B2", 1, 0, 0, at(2, 10, 0)},   // closed but a garment not taken back
        {"B3", 1, 1, 1, at(2, 10, 0)},   // its hook still counts a garment
        {"B4", 1, 1, 0, at(5, 9, 30)},   // picked up and paid after the range
        {"B5", 1, 1, 0, at(3, 18, 0)},   // whole and paid in the range: goes
        {"B6", -1, 0, 0, at(2, 11, 0)},  // cancelled: its garments are no longer held
    };
    for (const Held& h : held) {
        const QString doc = QString::fromLatin1(h.doc);
        db().exec(QStringLiteral("insert into tSal_RecMast(sDocNo, dtYmd, nIsClose, nUpLoad) values(:d, :t, :c, 1)"),
                  {{":d", doc}, {":t", at(2, 9, 0)}, {":c", h.isClose}});
        db().exec(QStringLiteral("insert into tSal_Clothes(sDocNo, sSeqNo, nTakeFlag, nUpLoad) values(:d, :s, :f, 1)"),
                  {{":d", doc}, {":s", doc + QStringLiteral("-1")}, {":f", h.takeFlag}});
        db().exec(QStringLiteral("insert into tSal_Payment(sDocNo, nIndexNo, cAmt, dtPayDate, nUpLoad) values(:d, 1, 25, :t, 1)"),
                  {{":d", doc}, {":t", h.paid}});
        db().exec(QStringLiteral("insert into tBas_HangPoint(sStkNo, nHookNo, nQty, nHangFlag, sDocNo) "
                                 "values('A', :n, :q, 1, :d)"),
                  {{":n", int(&h - held) + 1}, {":q", h.hookQty}, {":d", doc}});
    }
    const auto takingsOf = [&](int day) {
        return db()
            .scalar(QStringLiteral("select coalesce(sum(cAmt), 0) from tSal_Payment "
                                   "where dtPayDate >= :a and dtPayDate < :b"),
                    {{":a", at(day, 0, 0)}, {":b", at(day + 1, 0, 0)}})
            .toDouble();
    };
    const double fifth = takingsOf(5);
    ASSERT_EQ(fifth, 25.0);
    std::vector<std::pair<int, int>> told;
    const TClearReport report =
        clear({QDate(2024, 5, 2), QDate(2024, 5, 3)}, true, false, false, false, true,
              [&](int done, int total) { told.emplace_back(done, total); }, 1);
    ASSERT_EQ(report.failed, QString());
    // Said: how many went, and each kept order with why.
    EXPECT_EQ(report.Cleared(QStringLiteral("订单")), 4); // A2, A3, B5, B6
    const struct {
        const char* why;
        int orders;
    } whys[] = {{"未结单或衣物未取走", 2}, {"衣物仍在挂衣号上", 1}, {"在清空范围外还有付款", 1}, {"中心尚未接收", 0}};
    for (const auto& w : whys)
        EXPECT_EQ(report.Kept(QStringLiteral("订单"), QString::fromUtf8(w.why)), w.orders) << w.why;
    EXPECT_TRUE(report.Text().contains(QStringLiteral("订单 4"))) << report.Text().toStdString();
    EXPECT_TRUE(report.Text().contains(QStringLiteral("订单 1：衣物仍在挂衣号上"))) << report.Text().toStdString();
    const QStringList kept{"A1", "A4", "B1", "B2", "B3", "B4"};
    EXPECT_EQ(left("tSal_RecMast", "sDocNo"), kept);
    EXPECT_EQ(left("tSal_Clothes", "sDocNo"), kept);
    EXPECT_EQ(left("tSal_Payment", "sDocNo"), (QStringList{"B1", "B2", "B3", "B4"}));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from tBas_HangPoint where nQty > 0")).toInt(), 2);
    EXPECT_EQ(takingsOf(5), fifth);
    // One step per batch of one order, from none to all eight of the range.
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), std::make_pair(0, 8));
    EXPECT_EQ(told.back(), std::make_pair(8, 8));
    EXPECT_GE(told.size(), 9u);
}

// At a shop's size the search for a batch's orders reads far more orders
// than it finds (those the shop still holds stay): it runs before the batch
// takes the write lock, so another counter's sale is never kept waiting by it.
TEST_P(ClearData, AnotherCounterWritesWhileABatchIsSearchedFor)
{
    for (int i = 0; i < 6; ++i)
        db().exec(QStringLiteral("insert into tSal_RecMast(sDocNo, dtYmd, nIsClose) values(:d, :t, 0)"),
                  {{":d", QStringLiteral("H%1").arg(i)}, {":t", at(2, 10, i)}});
    auto other = shop().openAnother();
    if (other->engine() == db::Engine::SQLite)
        other->scalar(QStringLiteral("PRAGMA busy_timeout = 0"));
    QStringList refused; // why the other counter's write failed, per search
    int searches = 0;
    db().setStatementHook([&](const QString& sql) {
        // The search over the range; the orders found are then read again by name.
        if (sql.contains(QStringLiteral("order by m.dtYmd, m.sDocNo"))) {
            ++searches;
            try {
                other->exec(QStringLiteral("insert into tSal_RecMast(sDocNo, dtYmd, nIsClose) values(:d, :t, 0)"),
                            {{":d", QStringLiteral("S%1").arg(searches)}, {":t", at(10, 9, 0)}});
            } catch (const db::Error& e) {
                refused << e.text();
            }
        }
        return QString();
    });
    const QString failed = clear({QDate(2024, 5, 2), QDate(2024, 5, 3)}, true, false, false).failed;
    db().setStatementHook({});
    EXPECT_EQ(failed, QString());
    EXPECT_GE(searches, 1);
    EXPECT_EQ(refused, QStringList());
    QStringList kept{"A1", "A4", "H0", "H1", "H2", "H3", "H4", "H5"};
    for (int i = 1; i <= searches; ++i)
        kept << QStringLiteral("S%1").arg(i);
    EXPECT_EQ(left("tSal_RecMast", "sDocNo"), kept);
}

// Each batch is its own transaction: a failure at any statement reports the
// group and leaves every order whole, either all there or all gone.
TEST_P(ClearData, AFailureAnywhereKeepsEveryOrderWhole)
{
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        for (const QString& t : tables) // each run starts from the fixture's rows
            db().exec(QStringLiteral("delete from ") + t);
        fill();
        QString failed;
        bool fired = false;
        {
            testsupport::FailNthStatement fault(db(), n);
            failed = clear({QDate(2024, 5, 2), QDate(2024, 5, 3)}, true, true, true).failed;
            fired = fault.fired();
        }
        if (fired)
            EXPECT_TRUE(failed.startsWith(QStringLiteral("清空"))) << failed.toStdString();
        else
            EXPECT_EQ(failed, QString());
        const QStringList orders = left("tSal_RecMast", "sDocNo");
        QStringList lines;
        for (const QString& d : orders)
            lines << d + QStringLiteral("-1");
        EXPECT_EQ(left("tSal_RecDetl", "sSeqNo"), lines);
        EXPECT_EQ(left("tSal_Clothes", "sSeqNo"), lines);
        EXPECT_FALSE(db().inTransaction());
        if (!fired)
            break;
    }
}

// Another counter changes an order of the range while the clearing runs: its
// change commits just before a batch begins, or is still under way (its
// transaction open, the order's rows held) when a batch reads the orders.
// The order stays whole with what the change wrote; the rest of the range goes.
TEST_P(ClearData, AnOrderAnotherCounterChangesMeanwhileStaysWhole)
{
    using Change = std::function<void(db::Connection&)>;
    const auto lockOrder = [](db::Connection& c) {
        c.select(QStringLiteral("select sDocNo from tSal_RecMast where sDocNo='C1'") + c.dialect().lockForUpdate(), {},
                 [](const QSqlQuery&) {});
    };
    struct Case {
        const char* name;
        int isClose; // the order's state and its garment's before the change
        int taken;
        Change change;
        const char* hook; // hook 1 after it
        int payments;     // the order's payments after it
    };
    const Case cases[] = {
        {"pickup payment and hand-out", 0, 0,
         [&](db::Connection& c) {
             lockOrder(c);
             c.exec(QStringLiteral("update tSal_RecMast set nPayFlag=1,nIsClose=1 where sDocNo='C1'"));
             c.exec(QStringLiteral("update tSal_Clothes set nTakeFlag=1 where sDocNo='C1'"));
             c.exec(QStringLiteral("insert into tSal_Payment(sDocNo,nIndexNo,cAmt,dtPayDate) values('C1',1,25,:t)"),
                    {{":t", at(5, 9, 30)}});
         },
         "0|", 1},
        {"garment hung", 0, 0,
         [&](db::Connection& c) {
             c.lockTableForWrite(QStringLiteral("tBas_HangPoint"));
             lockOrder(c);
             c.exec(QStringLiteral("update tSal_Clothes set sStkNo='A',nHookNo=1,nHangFlag=1 where sDocNo='C1'"));
             c.exec(QStringLiteral("update tBas_HangPoint set nQty=1,sDocNo='C1' where nHookNo=1"));
         },
         "1|C1", 0},
        {"re-wash of a closed order", 1, 1,
         [&](db::Connection& c) {
             lockOrder(c);
             c.exec(QStringLiteral("update tSal_RecMast set nIsClose=0 where sDocNo='C1'"));
             c.exec(QStringLiteral("update tSal_Clothes set nTakeFlag=0,nHookNo=-1 where sDocNo='C1'"));
         },
         "0|", 0},
    };
    const TClearRange range{QDate(2024, 5, 2), QDate(2024, 5, 3)};
    for (const Case& k : cases) {
        for (const bool underWay : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (underWay ? ", under way" : ", just before a batch"));
            for (const QString& t : tables)
                db().exec(QStringLiteral("delete from ") + t);
            db().exec(QStringLiteral("delete from tSal_Payment"));
            db().exec(QStringLiteral("delete from tBas_HangPoint"));
            fill();
            db().exec(QStringLiteral("insert into tSal_RecMast(sDocNo, dtYmd, nIsClose, nUpLoad) values('C1', :t, :c, 1)"),
                      {{":t", at(2, 9, 0)}, {":c", k.isClose}});
            db().exec(QStringLiteral("insert into tSal_RecDetl(sDocNo, sSeqNo, nUpLoad) values('C1', 'C1-1', 1)"));
            db().exec(QStringLiteral("insert into tSal_Clothes(sDocNo, sSeqNo, nTakeFlag, nUpLoad) values('C1', 'C1-1', :f, 1)"),
                      {{":f", k.taken}});
            db().exec(QStringLiteral("insert into tBas_HangPoint(sStkNo, nHookNo, nQty, nHangFlag, sDocNo) "
                                     "values('A', 1, 0, 1, '')"));
            const QString failed = clearingMeets(underWay, k.change, [&] {
                return clear(range, true, false, false).failed;
            });
            EXPECT_EQ(failed, QString());
            EXPECT_EQ(left("tSal_RecMast", "sDocNo"), (QStringList{"A1", "A4", "C1"}));
            EXPECT_EQ(left("tSal_RecDetl", "sSeqNo"), (QStringList{"A1-1", "A4-1", "C1-1"}));
            EXPECT_EQ(left("tSal_Clothes", "sSeqNo"), (QStringList{"A1-1", "A4-1", "C1-1"}));
            EXPECT_EQ(left("tSal_Payment", "sDocNo"), QStringList(k.payments, QStringLiteral("C1")));
            QStringList hook;
            db().select(QStringLiteral("select nQty, sDocNo from tBas_HangPoint where nHookNo=1"), {},
                        [&](const QSqlQuery& q) {
                            hook << q.value(0).toString() + u'|' + db::Connection::readText(q.value(1));
                        });
            EXPECT_EQ(hook, QStringList{QString::fromLatin1(k.hook)});
        }
    }
}

// Members and cards of the range holding customers' money stay unless that
// is asked for, and a chip card whose chip may hold money stays always (no
// chip was read): in use, or lost and not re-issued. A member stays with a
// card that stays, of the range or not; what holds nothing goes.
TEST_P(ClearData, CardsWithMoneyAndChipCardsAndTheirMembersStay)
{
    struct Holder {
        const char* member;
        QDateTime registered;
        const char* card;
        QDateTime issued;
        double principal, bonus;
        int chip, valid;
        bool reissued;
    };
    const Holder holders[] = {
        {"M1", at(2, 9, 0), "K1", at(2, 9, 0), 900, 88.5, 0, 1, false}, // both of the range, money on the card
        {"M2", at(3, 9, 0), "K2", at(1, 9, 0), 0, 12, 0, 1, false},     // the card older than the range
        {"M3", at(3, 9, 0), "K3", at(3, 9, 0), 0, 0, 0, 1, false},      // an empty card
        {"M4", at(1, 9, 0), "K4", at(4, 9, 0), 50, 0, 0, 1, false},     // neither in the range
        {"M5", at(2, 9, 0), "C5", at(2, 9, 0), 0, 0, 1, 1, false},      // a chip card in use, its row empty
        {"M6", at(2, 9, 0), "C6", at(2, 9, 0), 30, 0, 2, 1, false},     // a Mifare card with money
        {"M7", at(2, 9, 0), "C7", at(2, 9, 0), 0, 0, 1, 0, false},      // a chip card lost, not re-issued
        {"M8", at(2, 9, 0), "C8", at(2, 9, 0), 0, 0, 1, 0, true},       // a chip card lost and re-issued
    };
    for (const Holder& h : holders) {
        db().exec(QStringLiteral("insert into tCst_Customer(sNo, sName, dtRegDate, nUpLoad) values(:n, '会员', :t, 1)"),
                  {{":n", QString::fromLatin1(h.member)}, {":t", h.registered}});
        db().exec(QStringLiteral("insert into tCst_Card(sCardNo, sCstNo, dtRegDate, cInputCash, cFreeCost, nICCard, "
                                 "nValid, nUpLoad) values(:c, :n, :t, :p, :b, :m, :v, 1)"),
                  {{":c", QString::fromLatin1(h.card)},
                   {":n", QString::fromLatin1(h.member)},
                   {":t", h.issued},
                   {":p", QVariant::fromValue(Currency::fromDouble(h.principal))},
                   {":b", QVariant::fromValue(Currency::fromDouble(h.bonus))},
                   {":m", h.chip},
                   {":v", h.valid}});
        if (h.reissued)
            db().exec(QStringLiteral("insert into tCst_IssueCard(sCardNo1, sCardNo2, dtYmd, nID, nUpLoad) "
                                     "values(:c, 'X1', :t, 1, 1)"),
                      {{":c", QString::fromLatin1(h.card)}, {":t", at(9, 9, 0)}});
    }
    const TClearRange range{QDate(2024, 5, 2), QDate(2024, 5, 3)};
    const TCardsWithMoney m = CountCardsWithMoney(db(), range);
    EXPECT_EQ(m.cards, 1);
    EXPECT_EQ(m.amount, Currency::fromDouble(988.5));
    EXPECT_EQ(m.chipCards, 3);
    EXPECT_EQ(CardsWithMoneyText(m), QStringLiteral("1张卡仍有余额 988.50元"));

    const QStringList chipsAndOld{"A1", "A4", "C5", "C6", "C7", "K2", "K4"};
    {
        db::Transaction tx(db());
        const TClearReport report = clear(range, true, true, true);
        ASSERT_EQ(report.failed, QString());
        EXPECT_EQ(left("tCst_Customer", "sNo"), (QStringList{"M1", "M2", "M4", "M5", "M6", "M7"}));
        EXPECT_EQ(left("tCst_Card", "sCardNo"), (QStringList{"A1", "A4", "C5", "C6", "C7", "K1", "K2", "K4"}));
        EXPECT_EQ(report.Cleared(QStringLiteral("会员卡")), 4); // A2, A3, K3, C8
        EXPECT_EQ(report.Kept(QStringLiteral("会员卡"), QStringLiteral("仍有余额")), 1);
        EXPECT_EQ(report.Kept(QStringLiteral("会员卡"), ChipCardKeptText()), 3);
        EXPECT_EQ(report.Kept(QStringLiteral("会员"), QStringLiteral("仍有保留的会员卡")), 5); // M1 M2 M5 M6 M7
        tx.rollback();
    }
    // Ticked, the money of cards without a chip goes too; a chip card's never.
    ASSERT_EQ(clear(range, false, true, false, true).failed, QString());
    EXPECT_EQ(left("tCst_Customer", "sNo"), (QStringList{"M2", "M4", "M5", "M6", "M7"}));
    EXPECT_EQ(left("tCst_Card", "sCardNo"), chipsAndOld);
    EXPECT_EQ(CountCardsWithMoney(db(), range).cards, 0);
}

// At a shop that sends to a centre nothing the centre has not received is
// cleared: a row the upload still has to send (nUpLoad not 1) stays, a
// document stays whole while one of its rows does, a member stays with a card
// that stays, and the journal of every card that keeps its row stays whole,
// since that card's money is its journal. A shop without a centre has nothing
// waiting to be sent: it clears all but what it holds itself.
TEST_P(ClearData, KeepsEveryRowTheCentreHasNotReceivedAtAShopWithACentre)
{
    const QDateTime when = at(2, 10, 0);
    const char* const rows[] = {
        // cards, their members and journals
        "insert into tCst_Card(sCardNo, sCstNo, dtRegDate, cInputCash, nUpLoad) values('K1', 'M1', :t, 0, 1)",
        "insert into tCst_Card(sCardNo, sCstNo, dtRegDate, cInputCash, nUpLoad) values('K2', 'M2', :t, 0, 1)",
        "insert into tCst_Card(sCardNo, sCstNo, dtRegDate, cInputCash, nUpLoad) values('K3', 'M3', :t, 50, 1)",
        "insert into tCst_Card(sCardNo, sCstNo, dtRegDate, cInputCash, nUpLoad) values('K4', 'M4', :t, 0, 0)",
        "insert into tCst_Customer(sNo, sName, dtRegDate, nUpLoad) values('M1', 'a', :t, 1)",
        "insert into tCst_Customer(sNo, sName, dtRegDate, nUpLoad) values('M2', 'b', :t, 0)",
        "insert into tCst_Customer(sNo, sName, dtRegDate, nUpLoad) values('M4', 'd', :t, 1)",
        "insert into tCst_CardExchange(sCardNo, nFlag, cCashPay, dtYmd, nUpLoad) values('K1', 1, 10, :t, 1)",
        "insert into tCst_CardExchange(sCardNo, nFlag, cCashPay, dtYmd, nUpLoad) values('K2', 1, 10, :t, 0)",
        "insert into tCst_CardExchange(sCardNo, nFlag, cCashPay, dtYmd, nUpLoad) values('K3', 1, 50, :t, 1)",
        "insert into tCst_CardExchange(sCardNo, nFlag, cCashPay, dtYmd, nUpLoad) values('K9', 1, 10, :t, 2)",
        "insert into tCst_IssueCard(sCardNo1, sCardNo2, dtYmd, nID, nUpLoad) values('I1', 'I2', :t, 1, 1)",
        "insert into tCst_IssueCard(sCardNo1, sCardNo2, dtYmd, nID, nUpLoad) values('I3', 'I4', :t, 2, 0)",
        "insert into tCst_ClearCard(sCardNo, dtYmd, nID, nUpLoad) values('L1', :t, 1, 1)",
        "insert into tCst_ClearCard(sCardNo, dtYmd, nID, nUpLoad) values('L2', :t, 2, 0)",
        // orders: O2's payment line and O3's header not sent yet
        "insert into tSal_RecMast(sDocNo, dtYmd, nIsClose, nUpLoad) values('O1', :t, 1, 1)",
        "insert into tSal_RecMast(sDocNo, dtYmd, nIsClose, nUpLoad) values('O2', :t, 1, 1)",
        "insert into tSal_RecMast(sDocNo, dtYmd, nIsClose, nUpLoad) values('O3', :t, 1, 0)",
        "insert into tSal_Payment(sDocNo, nIndexNo, cAmt, dtPayDate, nUpLoad) values('O1', 1, 5, :t, 1)",
        "insert into tSal_Payment(sDocNo, nIndexNo, cAmt, dtPayDate, nUpLoad) values('O2', 1, 5, :t, 0)",
        "insert into tSal_Payment(sDocNo, nIndexNo, cAmt, dtPayDate, nUpLoad) values('O3', 1, 5, :t, 1)",
        // refunds: F2's detail not sent yet
        "insert into tSal_RefundMast(sDocNo, sSalNo, dtYmd, nUpLoad) values('F1', 'A1', :t, 1)",
        "insert into tSal_RefundMast(sDocNo, sSalNo, dtYmd, nUpLoad) values('F2', 'A1', :t, 1)",
        "insert into tSal_RefundDetl(sDocNo, sSalNo, sClothesNo, nUpLoad) values('F1', 'A1', '0101', 1)",
        "insert into tSal_RefundDetl(sDocNo, sSalNo, sClothesNo, nUpLoad) values('F2', 'A1', '0101', 0)",
        // shift records, voids and voucher sales
        "insert into tSal_Record(nDocNo, dtStart, nUpLoad) values(1, :t, 1)",
        "insert into tSal_Record(nDocNo, dtStart, nUpLoad) values(2, :t, 0)",
        "insert into tSal_CancelMast(nIndexNo, sSalNo, dtCancelDate, nUpLoad) values(1, 'V1', :t, 1)",
        "insert into tSal_CancelMast(nIndexNo, sSalNo, dtCancelDate, nUpLoad) values(2, 'V2', :t, 0)",
        "insert into tSal_TicketSale(sDocNo, dtYmd, nUpLoad) values('T1', :t, 1)",
        "insert into tSal_TicketSale(sDocNo, dtYmd, nUpLoad) values('T2', :t, null)",
    };
    for (const char* sql : rows)
        db().exec(QString::fromLatin1(sql), {{":t", when}});
    const struct {
        const char* table;
        const char* key;
        QStringList withCentre, without;
    } expected[] = {
        {"tCst_Card", "sCardNo", {"A1", "A4", "K3", "K4"}, {"A1", "A4", "K3"}},
        {"tCst_Customer", "sNo", {"M2", "M4"}, {}},
        {"tCst_CardExchange", "sCardNo", {"A1", "A4", "K2", "K3", "K9"}, {"A1", "A4", "K3"}},
        {"tCst_IssueCard", "sCardNo1", {"I3"}, {}},
        {"tCst_ClearCard", "sCardNo", {"L2"}, {}},
        {"tSal_RecMast", "sDocNo", {"A1", "A4", "O2", "O3"}, {"A1", "A4"}},
        {"tSal_Payment", "sDocNo", {"O2", "O3"}, {}},
        {"tSal_RefundMast", "sDocNo", {"F2"}, {}},
        {"tSal_RefundDetl", "sDocNo", {"F2"}, {}},
        {"tSal_Record", "nDocNo", {"2"}, {}},
        {"tSal_CancelMast", "sSalNo", {"V2"}, {}},
        {"tSal_TicketSale", "sDocNo", {"T2"}, {}},
    };
    for (const bool centre : {true, false}) {
        SCOPED_TRACE(centre ? "a shop with a centre" : "a shop without a centre");
        db::Transaction tx(db());
        const TClearReport report = clear({QDate(2024, 5, 2), QDate(2024, 5, 3)}, true, true, true, false, centre);
        ASSERT_EQ(report.failed, QString());
        for (const auto& e : expected)
            EXPECT_EQ(left(e.table, e.key), centre ? e.withCentre : e.without) << e.table;
        // What stayed for the centre is said, each kind with its rows.
        const struct {
            const char* what;
            int rows;
        } forCentre[] = {{"订单", 2},   {"会员卡", 1},   {"会员", 1},     {"会员卡交易记录", 2}, {"补卡记录", 1},
                         {"清卡记录", 1}, {"退赔单", 1}, {"交班记录", 1}, {"撤单记录", 1},       {"售券记录", 1}};
        for (const auto& k : forCentre)
            EXPECT_EQ(report.Kept(QString::fromUtf8(k.what), QStringLiteral("中心尚未接收")), centre ? k.rows : 0)
                << k.what;
        EXPECT_EQ(report.Kept(QStringLiteral("会员卡"), QStringLiteral("仍有余额")), 1); // K3, either way
        tx.rollback();
    }
}

// Whether a shop sends to a centre: its counter's or its upload program's
// settings name one, or a row was ever sent; else it has none.
TEST_P(ClearData, AShopSendsToACentreWhenItsSettingsNameOneOrARowWasSent)
{
    const QString folder = shop().folder();
    const auto write = [&](const char* file, const QByteArray& text) {
        QFile f(QDir(folder).filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    struct Case {
        const char* name;
        QByteArray poscfg, config;
        bool sent, centre;
    } cases[] = {
        {"nothing set, nothing sent", "", "", false, false},
        {"the counter reaches the centre's server", "[MSSERVER]\r\nHost=centre.example\r\n", "", false, true},
        {"the counter reaches the centre's database",
         "[CENTER]\r\nConnectType=1\r\nData Source=centre.example\r\n", "", false, true},
        {"a direct centre set but the server mode chosen", "[CENTER]\r\nData Source=centre.example\r\n", "", false,
         false},
        {"the upload program sends", "", "[CENTER]\r\nData Source=centre.example\r\n", false, true},
        {"a row was sent", "", "", true, true},
    };
    for (const char* table : {"tCst_Card", "tCst_CardExchange", "tSal_RecMast"})
        db().exec(QStringLiteral("update %1 set nUpLoad=0").arg(QLatin1String(table)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("poscfg.ini", c.poscfg);
        write("config.ini", c.config);
        db().exec(QStringLiteral("update tSal_RecMast set nUpLoad=:n where sDocNo='A1'"), {{":n", c.sent ? 1 : 0}});
        EXPECT_EQ(ShopSendsToCentre(db(), folder), c.centre);
    }
}

// A card of the range that holds nothing and was sent gets a top-up at
// another counter while the clearing runs: saved just before the clearing
// begins, or still under way (its transaction open, the card's row held).
// The card stays with its money and its whole journal, old rows and new.
TEST_P(ClearData, ACardToppedUpMeanwhileKeepsItsWholeJournal)
{
    const TClearRange range{QDate(2024, 5, 2), QDate(2024, 5, 3)};
    const auto topUp = [](db::Connection& c) {
        c.select(QStringLiteral("select sCardNo from tCst_Card where sCardNo='A2'") + c.dialect().lockForUpdate(), {},
                 [](const QSqlQuery&) {});
        c.exec(QStringLiteral("update tCst_Card set cInputCash=cInputCash+50, nUpLoad=0 where sCardNo='A2'"));
        c.exec(QStringLiteral("insert into tCst_CardExchange(sCardNo, nFlag, cCashPay, dtYmd, nUpLoad) "
                              "values('A2', 1, 50, :t, 0)"),
               {{":t", at(5, 9, 0)}});
    };
    for (const bool underWay : {false, true}) {
        SCOPED_TRACE(underWay ? "under way" : "just before");
        for (const QString& t : tables)
            db().exec(QStringLiteral("delete from ") + t);
        fill();
        // A2 holds nothing, as its journal says.
        db().exec(QStringLiteral("update tCst_Card set cInputCash=0, cFreeCost=0 where sCardNo='A2'"));
        db().exec(QStringLiteral("update tCst_CardExchange set cCashPay=0 where sCardNo='A2'"));
        const QString failed =
            clearingMeets(underWay, topUp, [&] { return clear(range, false, true, true).failed; });
        EXPECT_EQ(failed, QString());
        EXPECT_EQ(left("tCst_Card", "sCardNo"), (QStringList{"A1", "A2", "A4"}));
        EXPECT_EQ(left("tCst_CardExchange", "sCardNo"), (QStringList{"A1", "A2", "A2", "A4"}));
        EXPECT_EQ(db().scalar(QStringLiteral("select sum(cCashPay) from tCst_CardExchange where sCardNo='A2'")).toDouble(),
                  db().scalar(QStringLiteral("select cInputCash from tCst_Card where sCardNo='A2'")).toDouble());
    }
}

RUN_ON_BOTH_ENGINES(ClearData);

// The form with the program's own boxes: it asks first, and No clears nothing.
class ClearDataForm : public testsupport::LoggedInShopTest {};

TEST_P(ClearDataForm, AsksFirstThenClearsAndSaysSo)
{
    dm->adoCnn.exec(QStringLiteral("insert into tCst_CardExchange(sCardNo, nFlag, dtYmd, nUpLoad) values('C1', 1, :t, 1)"),
                    {{":t", QDateTime(QDate(2024, 5, 2), QTime(12, 0))}});
    TfrmSys_ClearData form;
    form.show();
    form.chkSale->setChecked(false);
    form.chkCard->setChecked(false);
    form.dtpStart->setDate(QDate(2024, 5, 2));
    form.dtpEnd->setDate(QDate(2024, 5, 2));
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        QStringList shown;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown << box->text();
                if (QAbstractButton* b = box->button(answer))
                    b->click();
                else
                    box->accept();
            }
        });
        closer.start(20);
        form.btnOK->click();
        closer.stop();
        const int left = dm->adoCnn.scalar(QStringLiteral("select count(*) from tCst_CardExchange")).toInt();
        if (answer == QMessageBox::No) {
            EXPECT_EQ(shown.size(), 1);
            EXPECT_EQ(left, 1);
            EXPECT_TRUE(form.isVisible());
        } else {
            ASSERT_EQ(shown.size(), 2);
            EXPECT_TRUE(shown[1].startsWith(QStringLiteral("清空数据成功\n已清空：会员卡交易记录 1")))
                << shown[1].toStdString();
            EXPECT_EQ(left, 0);
            EXPECT_FALSE(form.isVisible());
        }
    }
}

// With the window's own defaults (both days, every group) a member of today
// holding money keeps the card and the member; the money is told in the
// question. Ticked, the question says they go too, and they go; the main
// window beneath no longer shows the member.
TEST_P(ClearDataForm, CustomersMoneyGoesOnlyWhenTickedAfterItIsShown)
{
    const QDateTime now = QDateTime(Clock::today(), QTime(9, 0));
    dm->adoCnn.exec(QStringLiteral("insert into tCst_Customer(sNo, sName, dtRegDate, nUpLoad) values('M1', '张三', :t, 1)"),
                    {{":t", now}});
    dm->adoCnn.exec(QStringLiteral("insert into tCst_Card(sCardNo, sCstNo, sCstName, nCardType, dtRegDate, "
                                   "cInputCash, cFreeCost, nUpLoad) values('K1', 'M1', '张三', 1, :t, 900, 88.5, 1)"),
                    {{":t", now}});
    const auto cardsLeft = [&] {
        return dm->adoCnn.scalar(QStringLiteral("select count(*) from tCst_Card where sCardNo='K1'")).toInt() +
               dm->adoCnn.scalar(QStringLiteral("select count(*) from tCst_Customer where sNo='M1'")).toInt();
    };
    TfrmMain main(*dm);
    main.ShowMember(QStringLiteral("K1"));
    ASSERT_EQ(main.memberLabels.value(QStringLiteral("卡号："))->text(), QStringLiteral("K1"));
    const QString told = QStringLiteral("1张卡仍有余额 988.50元");
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked);
        TfrmSys_ClearData form(&main);
        EXPECT_TRUE(form.lblCardMoney->text().startsWith(told)) << form.lblCardMoney->text().toStdString();
        EXPECT_FALSE(form.chkCardMoney->isChecked());
        form.chkCardMoney->setChecked(ticked);
        testsupport::ScriptedDialogs scripted;
        form.btnOK->click();
        ASSERT_FALSE(scripted.messages.empty());
        const testsupport::ShownMessage& question = scripted.messages.front();
        EXPECT_EQ(question.buttons, ui::Buttons::YesNoDefaultNo);
        EXPECT_TRUE(question.text.startsWith(told)) << question.text.toStdString();
        EXPECT_EQ(question.text.contains(QStringLiteral("一并清空")), ticked);
        EXPECT_TRUE(QString::fromStdString(scripted.joined()).contains(QStringLiteral("清空数据成功\n已清空："))) << scripted.joined();
        EXPECT_EQ(cardsLeft(), ticked ? 0 : 2);
        EXPECT_EQ(main.memberLabels.value(QStringLiteral("卡号："))->text(), ticked ? QString() : QStringLiteral("K1"));
    }
}

RUN_ON_BOTH_ENGINES(ClearDataForm);

} // namespace
