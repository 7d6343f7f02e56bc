// The till's save meeting real trouble on the shop server: a backend that
// stops answering while the till saves, a deadlock with another counter, and
// a backend ended by the administrator. The clerk reads the cause in Chinese,
// nothing of the sale stays, and the next try saves the order whole. A
// COMMIT that got no answer is told as not known, then as what it was.

#include "counter/cards/uCardChip.h"
#include "counter/members/uCardTopUp.h"
#include "counter/sales/uSal_Pay.h"
#include "tests/counter/sales/PayShop.h"
#include "tests/support/EventLoopWatch.h"
#include "tests/support/FakeCardDevice.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/StallingRelay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

constexpr int kWatchdogMs = 1000;
// The watchdog's limit, its grace time after the cancel request, and room for a slow machine.
constexpr int kAnsweredWithinMs = kWatchdogMs + 2000 + 1500;

class PayServerTrouble : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        IsSuperUser = true;
        testsupport::fillPayShop(*dm);
        if (HasFatalFailure())
            return;
        testsupport::openDrawer(db(), 100, 7, 3);
        watchStatementsFor(kWatchdogMs);
        if (HasFatalFailure())
            return;
        observer = shop().openAnother();
    }

    void watchStatementsFor(int ms)
    {
        db::ConnectionSettings s = dm->adoCnn.settings();
        s.watchdogMs = ms;
        ASSERT_TRUE(dm->adoCnn.open(s)) << dm->adoCnn.lastError().toStdString();
    }

    // The backend of the counter's own link.
    int backendPid()
    {
        return db::Connection::readInt(dm->adoCnn.scalar(QStringLiteral("select pg_backend_pid()")));
    }

    // What the sale touches, read on a link of its own.
    QStringList state()
    {
        QStringList s;
        for (const char* t : {"tSal_RecMast order by sDocNo", "tSal_Clothes order by sSeqNo",
                              "tSal_Payment order by sDocNo,nIndexNo", "tCst_CardExchange order by sExchID",
                              "tSal_MoneyBox order by nPosNo", "tCst_Card order by sCardNo",
                              "tBas_HangPoint order by nHookNo", "tSys_DocSet order by nSuffixStart"})
            s << testsupport::rowsOf(*observer, QStringLiteral("select * from ") + QString::fromLatin1(t));
        return s;
    }
    int orders()
    {
        return db::Connection::readInt(observer->scalar(QStringLiteral("select count(*) from tSal_RecMast")));
    }

    testsupport::FixedClock clock{QDateTime(QDate(2026, 5, 10), QTime(9, 30))};
    testsupport::ScriptedDialogs dialogs;
    std::unique_ptr<db::Connection> observer;
};

// The backend stops (as a hung server would) once the till has begun writing
// the order: the window answers again within the watchdog's limit with its
// message, the order is not there after the backend goes on, and 结账 again
// saves it whole on a fresh link.
TEST_P(PayServerTrouble, StoppedBackendDuringTheTillsSave)
{
    PaymentDone = 0;
    const QStringList before = state();
    TfrmSal_Pay pay(nullptr, *dm, TfrmSal_Pay::NewOrder, testsupport::payOrder(2));
    pay.show();

    const int pid = backendPid();
    bool stopped = false;
    bool foreign = false;
    dm->adoCnn.setStatementHook([&](const QString& sql) {
        if (!stopped && sql.contains(QStringLiteral("insert into tSal_RecMast"), Qt::CaseInsensitive)) {
            stopped = true;
            foreign = ::kill(pid, SIGSTOP) != 0;
        }
        return QString();
    });
    qint64 longest = 0;
    qint64 took = 0;
    {
        testsupport::EventLoopWatch watch;
        QElapsedTimer clockOnWall;
        clockOnWall.start();
        // The cash typed pays the order: the till asks "是否结账" (yes) and saves.
        testsupport::typeAmount(&pay, pay.edtCash, QStringLiteral("40"));
        QCoreApplication::processEvents();
        took = clockOnWall.elapsed();
        longest = watch.longestMs();
    }
    dm->adoCnn.setStatementHook({});
    ::kill(pid, SIGCONT);
    if (foreign)
        GTEST_SKIP() << "the server's processes belong to another user";
    ASSERT_TRUE(stopped);
    RecordProperty("longestEventLoopGapMs", std::to_string(longest));

    EXPECT_LT(took, kAnsweredWithinMs);
    EXPECT_LT(longest, kAnsweredWithinMs);
    // The question, the cause (told by the write that met it), and the save's failure.
    const std::vector<QString> texts = dialogs.texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), QStringLiteral("是否结账"));
    EXPECT_TRUE(texts.back().startsWith(QStringLiteral("支付失败："))) << texts.back().toStdString();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const QString& t) { return t.contains(QStringLiteral("没有响应")); }))
        << [&] { QStringList l; for (const QString& t : texts) l << t; return l.join(QStringLiteral(" | ")).toStdString(); }();
    EXPECT_TRUE(pay.btnPay->isEnabled());
    EXPECT_EQ(pay.Till().Due(), Currency()) << "what the clerk typed stays";
    EXPECT_EQ(PaymentDone, 0);
    // The stopped backend, once going on, finds its link cut and keeps nothing.
    QThread::msleep(300);
    EXPECT_EQ(state(), before);

    dialogs.messages.clear();
    pay.btnPay->click();
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("是否结账")});
    EXPECT_EQ(PaymentDone, 1);
    EXPECT_EQ(orders(), 1);
    EXPECT_EQ(testsupport::rowsOf(*observer, QStringLiteral("select count(*) from tSal_Clothes")).value(0), "2");
    EXPECT_EQ(db::Connection::readDouble(observer->scalar(QStringLiteral("select cCash from tSal_MoneyBox"))), 47);
}

// Another counter holds the order numbering while a card sale, already
// holding the card, waits for it; then the other counter either reaches for
// the card (a deadlock the server breaks by ending the sale) or the
// administrator ends the sale's backend. The deadlock costs the clerk
// nothing: the sale runs once more and saves, with no message. The ended
// backend is told in Chinese, nothing of the sale stays, the card is
// untouched, and the same sale then saves whole.
TEST_P(PayServerTrouble, DeadlockAndEndedBackendDuringACardSale)
{
    const struct {
        const char* what;
        const char* cause; // null: the sale saves
        std::function<void(db::Connection& other, db::Connection& admin, int salePid)> strike;
    } cases[] = {
        {"deadlock", nullptr,
         [](db::Connection& other, db::Connection&, int) {
             other.exec(QStringLiteral("update tCst_Card set nUpLoad=nUpLoad where sCardNo='C001'"));
         }},
        {"backend ended", "已断开",
         [](db::Connection&, db::Connection& admin, int salePid) {
             admin.scalar(QStringLiteral("select pg_terminate_backend(:p)"), {{"p", salePid}});
         }},
    };
    // The server looks for a deadlock one second into a wait, the moment the
    // short watchdog above would cancel the same wait: the program's own
    // limit leaves the server time to find it.
    watchStatementsFor(db::ConnectionSettings{}.watchdogMs);
    if (HasFatalFailure())
        return;
    ASSERT_GT(dm->adoCnn.settings().watchdogMs, 3000);
    testsupport::FakeCardDevice device;
    {
        counter::TtCst_Card cards(dm->adoCnn);
        counter::TtCst_CardRec r;
        ASSERT_TRUE(cards.GetRecord(QStringLiteral("C001"), r));
        device.card = r;
    }
    auto cardSale = [&](TSalPaySave& s) {
        testsupport::preparePay(s, testsupport::payOrder(2));
        s.card = *device.card;
        s.cardVerified = true;
        s.amounts.card = money("20"); // the card holds 70: enough for every sale here
        return s.SaveNewOrder();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const counter::TtCst_CardRec cardBefore = *device.card;
        const QStringList before = state();
        const int writesBefore = device.writes;
        const int salePid = backendPid();
        auto other = shop().openAnother();
        auto admin = shop().openAnother();
        try {
            // The sale, waiting first, is the one the server ends.
            other->exec(QStringLiteral("set deadlock_timeout='20s'"));
        } catch (const db::Error&) {
            // Not allowed to this user: the sale still waits first.
        }
        std::promise<void> numberingHeld;
        std::string otherFailure;
        std::thread otherCounter([&] {
            try {
                db::Transaction tx(*other);
                other->scalar(QStringLiteral("select nSuffixStart from tSys_DocSet for update"));
                numberingHeld.set_value();
                // Until the sale, holding the card, waits for the numbering.
                const QString waiting = QStringLiteral("select count(*) from pg_locks where pid=:p and not granted");
                QElapsedTimer waited;
                waited.start();
                while (db::Connection::readInt(admin->scalar(waiting, {{"p", salePid}})) == 0) {
                    if (waited.elapsed() > 10000)
                        throw db::Error(QStringLiteral("the sale never waited for the numbering"));
                    QThread::msleep(20);
                }
                c.strike(*other, *admin, salePid);
                tx.rollback();
            } catch (const db::Error& e) {
                otherFailure = e.text().toStdString();
            }
        });
        numberingHeld.get_future().wait();
        dialogs.messages.clear();
        TSalPaySave s(*dm);
        const bool saved = cardSale(s);
        otherCounter.join();
        EXPECT_TRUE(otherFailure.empty()) << otherFailure;
        if (!c.cause) {
            EXPECT_TRUE(saved);
            EXPECT_TRUE(dialogs.messages.empty()) << dialogs.texts().front().toStdString();
            EXPECT_EQ(orders(), 1);
            EXPECT_EQ(device.writes - writesBefore, 1) << "the chip is written once, by the try that saved";
            EXPECT_EQ(device.card->cInputCash + device.card->cFreeCost,
                      cardBefore.cInputCash + cardBefore.cFreeCost - money("20"));
            continue;
        }
        EXPECT_FALSE(saved);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        const QString text = dialogs.messages[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("支付失败："))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.cause))) << text.toStdString();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(device.card->cInputCash, cardBefore.cInputCash);
        EXPECT_EQ(device.card->cFreeCost, cardBefore.cFreeCost);
    }
    TSalPaySave s(*dm);
    EXPECT_TRUE(cardSale(s)) << dialogs.texts().back().toStdString();
    EXPECT_EQ(orders(), 2);
}

// Counter A's link goes half open at a COMMIT (cable gone without a reset:
// the relay passes nothing either way and closes nothing) while A holds the
// order numbers. On a server whose settings nobody changed, the server ends
// A's silent session by itself, and counter B's new order, with the
// program's own limits, waits for the numbers and is saved instead of being
// refused for as long as the server would keep a dead session.
TEST_P(PayServerTrouble, ASilentCounterHoldsNobodyUp)
{
    watchStatementsFor(db::ConnectionSettings{}.watchdogMs);
    if (HasFatalFailure())
        return;
    testsupport::StallingRelay relay(shop().settings().host, shop().settings().port);
    ASSERT_TRUE(relay.listening());
    const db::ConnectionSettings viaRelay = relay.through(shop().settings());
    std::promise<bool> atTheCommit;
    std::thread counterA([&] {
        db::Connection a;
        if (!a.open(viaRelay)) {
            atTheCommit.set_value(false);
            return;
        }
        a.setStatementHook([&](const QString& sql) {
            if (sql == QStringLiteral("COMMIT")) {
                relay.stall();
                atTheCommit.set_value(true);
            }
            return QString();
        });
        bool took = false;
        try {
            db::Transaction tx(a);
            took = !counter::TtSal_RecMast(a).TakeDocNo().isEmpty();
            if (took)
                (void)tx.commit(); // never reaches the server; A's watchdog gives its link up
        } catch (const db::Error&) {
        }
        if (!took)
            atTheCommit.set_value(false);
    });
    const bool holding = atTheCommit.get_future().get();
    ASSERT_TRUE(holding) << "counter A took no order number";

    QElapsedTimer took;
    took.start();
    TSalPaySave b(*dm);
    testsupport::preparePay(b, testsupport::payOrder(1));
    b.amounts.cash = Currency::fromInt(20);
    EXPECT_TRUE(b.SaveNewOrder()) << dialogs.joined();
    RecordProperty("newOrderBesideASilentCounterMs", std::to_string(took.elapsed()));
    EXPECT_EQ(orders(), 1);
    counterA.join();
    relay.goOn();
}

// A save whose COMMIT the server received but never answered: the backend
// stops just after the COMMIT reached it, the watchdog gives the link up,
// and the backend commits once it goes on. The clerk is never told that such
// a save failed: first that its outcome is not known yet (naming the document
// to look for), and once the server tells, that it was saved, in a box of
// its own; a retry at any point saves nothing twice. The payment window,
// trying its save again, goes on as after that save; the same top-up tried
// again is refused once; other work (another customer's order) is saved and
// not told that it was.
TEST_P(PayServerTrouble, CommitWithoutAnswerIsToldUnknownThenSavedAndNeverSavedTwice)
{
    testsupport::FakeCardDevice device;
    {
        counter::TtCst_CardRec r;
        ASSERT_TRUE(counter::TtCst_Card(dm->adoCnn).GetRecord(QStringLiteral("C001"), r));
        device.card = r;
    }
    TSalPaySave till(*dm); // one window's save, tried again
    testsupport::preparePay(till, testsupport::payOrder(2));
    till.amounts.cash = Currency::fromInt(40);
    const auto topUp = [&](const char* amount) {
        auto cards = cardchip::NewCardObject(*dm);
        TCardTopUpInput in;
        in.card = *device.card;
        in.deposit = *Currency::parse(QString::fromLatin1(amount));
        in.cashPart = in.deposit;
        return TCardTopUp(*dm, *cards).TopUp(in);
    };
    const auto anotherOrder = [&] {
        TSalPaySave s(*dm);
        testsupport::preparePay(s, testsupport::payOrder(1));
        s.typedName = QStringLiteral("李四");
        s.amounts.cash = Currency::fromInt(20);
        return s.SaveNewOrder();
    };
    const auto saved = [](const QString& subject) { return db::savedLaterText(subject); };
    const auto refusedAsSaved = [](const QString& subject) { return db::savedBeforeText(subject); };
    const struct {
        const char* name;
        std::function<bool()> save;
        const char* savedRows; // rows the action adds once
        const char* subject;   // what the clerk is told to look for
        const char* failedHead;
        std::function<bool()> then;                             // once the server tells
        bool thenDone;                                          // what it returns
        std::function<std::vector<QString>(const QString&)> told; // by the subject as told
        int thenRows;                                           // savedRows after it
    } actions[] = {
        {"order save, the same window again", [&] { return till.SaveNewOrder(); }, "select count(*) from tSal_RecMast",
         "订单 A0001", "支付失败", [&] { return till.SaveNewOrder(); }, true,
         [&](const QString& s) { return std::vector<QString>{saved(s)}; }, 1},
        {"top-up, the same again", [&] { return topUp("187.92"); },
         "select count(*) from tCst_CardExchange where nFlag=1", "卡 C001 的充值(流水号", "充值失败",
         [&] { return topUp("187.92"); }, false,
         [&](const QString& s) { return std::vector<QString>{saved(s), refusedAsSaved(s)}; }, 1},
        {"top-up, then another customer's order", [&] { return topUp("20"); },
         "select count(*) from tCst_CardExchange where nFlag=1", "卡 C001 的充值(流水号", "充值失败", anotherOrder,
         true, [&](const QString& s) { return std::vector<QString>{saved(s)}; }, 1},
    };
    // The backend stops as the next COMMIT reaches it, and goes on when told.
    int stoppedPid = 0;
    const auto stopAtTheCommit = [&] {
        // The stopped backend keeps its transaction until it goes on, not
        // for the server's idle limit only.
        dm->adoCnn.exec(QStringLiteral("set idle_in_transaction_session_timeout = 0"));
        const int pid = backendPid();
        dm->adoCnn.setStatementHook([&stoppedPid, pid](const QString& sql) {
            if (stoppedPid == 0 && sql == QStringLiteral("COMMIT") && ::kill(pid, SIGSTOP) == 0)
                stoppedPid = pid;
            return QString();
        });
    };
    const auto goOn = [&] {
        dm->adoCnn.setStatementHook({});
        ::kill(stoppedPid, SIGCONT);
        stoppedPid = 0;
    };
    const std::unique_ptr<int, std::function<void(int*)>> resumed(&stoppedPid, [](int* pid) {
        if (*pid > 0)
            ::kill(*pid, SIGCONT);
    });
    const auto count = [&](const char* sql) {
        return db::Connection::readInt(observer->scalar(QString::fromLatin1(sql)));
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.name);
        const int before = count(a.savedRows);
        const QString subject = QString::fromUtf8(a.subject);
        stopAtTheCommit();
        dialogs.messages.clear();
        EXPECT_FALSE(a.save());
        if (stoppedPid <= 0)
            GTEST_SKIP() << "the server's processes belong to another user";
        ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
        const QString unknown = dialogs.messages[0].text;
        EXPECT_TRUE(unknown.contains(QStringLiteral("还不知道")) && unknown.contains(subject)) << unknown.toStdString();
        EXPECT_FALSE(unknown.contains(QString::fromUtf8(a.failedHead)) || unknown.contains(QStringLiteral("取消")))
            << unknown.toStdString();
        const QString toldSubject = unknown.section(u',', 1).section(QStringLiteral("是否已保存"), 0, 0);

        // Tried again while the backend still stands: refused, nothing written.
        dialogs.messages.clear();
        EXPECT_FALSE(a.save());
        ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
        EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("还不知道"))) << dialogs.joined();

        goOn();
        QElapsedTimer waited;
        waited.start();
        while (count(a.savedRows) == before && waited.elapsed() < 10000)
            QThread::msleep(20);
        ASSERT_EQ(count(a.savedRows), before + 1) << "the received commit was kept";

        // Once the server tells: the outcome on its own, then what comes next.
        dialogs.messages.clear();
        EXPECT_EQ(a.then(), a.thenDone);
        EXPECT_EQ(dialogs.texts(), a.told(toldSubject)) << dialogs.joined();
        EXPECT_EQ(count(a.savedRows), before + a.thenRows);
        EXPECT_FALSE(dm->adoCnn.commitInDoubt());
    }
    // The window goes on with the order as saved; drawer and card agree with
    // what was saved once each: 7 + 40 + 187.92 + 20 + 20 cash, and the chip
    // holds the top-ups the card row holds.
    EXPECT_EQ(till.order.header.sDocNo, QStringLiteral("A0001"));
    EXPECT_EQ(count("select count(*) from tSal_RecMast"), 2);
    EXPECT_EQ(testsupport::rowsOf(*observer, QStringLiteral("select cCash from tSal_MoneyBox")).value(0), "274.92");
    EXPECT_EQ(Currency::fromDouble(db::Connection::readDouble(
                  observer->scalar(QStringLiteral("select cInputCash from tCst_Card where sCardNo='C001'")))),
              device.card->cInputCash);
}

INSTANTIATE_TEST_SUITE_P(Server, PayServerTrouble, ::testing::Values(db::Engine::PostgreSQL),
                         testsupport::engineName);

} // namespace
