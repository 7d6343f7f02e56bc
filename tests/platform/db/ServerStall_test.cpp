// A server that stops answering as a whole (a paused machine, a hung server
// whose network still stands) and a link that is gone: no statement and no
// reopening holds the caller longer than the watchdog's limit and its grace,
// and the clerk reads what happened, not the driver's words about the cut.

#include "platform/db/CommitOutcome.h"
#include "platform/db/Connection.h"
#include "tests/support/ShopDb.h"
#include "tests/support/StallingRelay.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using db::Engine;

namespace {

constexpr int kWatchdogMs = 1000;
constexpr int kGraceMs = 2000;
// The limit and the grace, and room for a machine busy with other work; what
// it guards against holds for as long as the server stands still (kStallMs).
constexpr auto kHeldAtMost = std::chrono::milliseconds(kWatchdogMs + kGraceMs + 3000);
constexpr auto kStallMs = std::chrono::milliseconds(20000);

using Clock = std::chrono::steady_clock;

class ServerStall : public ::testing::Test {
protected:
    void SetUp() override
    {
        shop = testsupport::requireServerShop(false);
        if (!shop)
            return;
        shop->conn().exec(QStringLiteral("create table tT (sKey varchar(10) primary key, nQty integer)"));
        shop->conn().exec(QStringLiteral("insert into tT values('A', 1)"));
        relay = std::make_unique<testsupport::StallingRelay>(shop->settings().host, shop->settings().port);
        ASSERT_TRUE(relay->listening());
        db::ConnectionSettings viaRelay = relay->through(shop->settings());
        viaRelay.watchdogMs = kWatchdogMs;
        ASSERT_TRUE(c.open(viaRelay)) << c.lastError().toStdString();
    }
    void TearDown() override
    {
        goOn();
        c.close();
        relay.reset();
    }

    // Stands still until goOn, or kStallMs at the longest, so that a fault
    // ends the test instead of holding it.
    void stall()
    {
        relay->stall();
        waker = std::thread([this] {
            std::unique_lock lock(m);
            if (!cv.wait_for(lock, kStallMs, [this] { return woken; }))
                relay->goOn();
        });
    }
    void goOn()
    {
        if (!waker.joinable())
            return;
        {
            std::lock_guard lock(m);
            woken = true;
        }
        cv.notify_all();
        waker.join();
        relay->goOn();
        woken = false;
    }

    // How long the action held its caller, and the message it failed with.
    std::pair<Clock::duration, QString> held(const std::function<void()>& action)
    {
        const auto started = Clock::now();
        QString text;
        try {
            action();
            ADD_FAILURE() << "a server standing still answered";
        } catch (const db::Error& e) {
            text = e.text();
        }
        return {Clock::now() - started, text};
    }
    int rows() { return db::Connection::readInt(c.scalar(QStringLiteral("select sum(nQty) from tT"))); }

    std::unique_ptr<testsupport::ShopDb> shop;
    std::unique_ptr<testsupport::StallingRelay> relay;
    db::Connection c;
    std::thread waker;
    std::mutex m;
    std::condition_variable cv;
    bool woken = false;
};

// The whole server stands still during a statement: the watchdog's cancel
// request gets no answer either, and the link is cut at the limit and the
// grace all the same. The message says the server did not answer, without
// the driver's words; once the server goes on, the next statement runs.
TEST_F(ServerStall, StatementIsGivenUpWithinTheLimitWhenTheWholeServerStands)
{
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "save" : "lookup");
        std::optional<db::Transaction> tx;
        if (write) {
            tx.emplace(c);
            c.exec(QStringLiteral("update tT set nQty=nQty+1"));
        }
        stall();
        const auto [took, text] = held([&] {
            if (write)
                c.exec(QStringLiteral("update tT set nQty=nQty+10"));
            else
                rows();
        });
        goOn();
        EXPECT_LT(took, kHeldAtMost);
        EXPECT_TRUE(text.contains(QStringLiteral("没有响应"))) << text.toStdString();
        EXPECT_FALSE(text.contains(u'(')) << "the driver's text about the cut: " << text.toStdString();
        if (tx) {
            EXPECT_FALSE(tx->commit());
        }
        EXPECT_EQ(rows(), 1);
    }
}

// The link is gone and the server stands still: the read that finds the link
// gone opens a fresh one, which waits a few seconds at most, not the long
// time a first start may wait.
TEST_F(ServerStall, GoneLinkIsNotWaitedForLongerThanTheLimit)
{
    relay->dropLinks();
    stall();
    const auto [took, text] = held([&] { rows(); });
    goOn();
    EXPECT_LT(took, kHeldAtMost);
    EXPECT_TRUE(text.startsWith(QStringLiteral("数据库连接已断开"))) << text.toStdString();
    EXPECT_EQ(rows(), 1);
}

// A row another counter holds is waited for a little less than the
// watchdog's limit and told as that, not as a server that did not answer.
TEST_F(ServerStall, RowHeldByAnotherCounterIsToldAsThat)
{
    auto other = shop->openAnother();
    db::Transaction holder(*other);
    other->exec(QStringLiteral("update tT set nQty=5"));
    const auto [took, text] = held([&] { c.exec(QStringLiteral("update tT set nQty=7")); });
    // The cause alone: nothing of the server's words about the statement.
    EXPECT_EQ(text, QStringLiteral("等待其他收银台释放数据超时。请稍后重试"));
    holder.rollback();
    EXPECT_EQ(rows(), 1);
}

// A COMMIT whose answer never came is asked about, never told as failed
// unless known so, and never done twice: an answer lost after the server
// committed is a commit; a COMMIT stuck on its way while the server stands
// is not known, every transaction meanwhile is refused, and once the server
// has dropped it the work is done again, once.
TEST_F(ServerStall, CommitWithoutAnswerIsAskedAboutAndNeverDoneTwice)
{
    const auto save = [&] {
        db::Transaction tx(c);
        c.exec(QStringLiteral("update tT set nQty=nQty+1"));
        return tx.commit();
    };
    const auto atTheCommit = [&](std::function<void()> strike) {
        c.setStatementHook([strike](const QString& sql) {
            if (sql == QStringLiteral("COMMIT"))
                strike();
            return QString();
        });
    };
    {
        SCOPED_TRACE("answer lost");
        atTheCommit([&] { relay->loseNextAnswer(); });
        EXPECT_TRUE(save());
        c.setStatementHook({});
        EXPECT_FALSE(c.commitInDoubt());
        EXPECT_EQ(rows(), 2);
    }
    {
        SCOPED_TRACE("commit stuck on its way");
        atTheCommit([&] { stall(); });
        db::Transaction tx(c);
        c.exec(QStringLiteral("update tT set nQty=nQty+1"));
        EXPECT_FALSE(tx.commit());
        c.setStatementHook({});
        EXPECT_TRUE(c.commitInDoubt());
        EXPECT_TRUE(tx.failure().contains(QStringLiteral("还不知道"))) << tx.failure().toStdString();
        try {
            save();
            ADD_FAILURE() << "a transaction began while an earlier commit was not known";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.nativeCode(), QString::fromLatin1(db::kCommitInDoubt));
        }
        relay->dropLinks();
        goOn();
        // Until the server has ended the dropped backend's transaction.
        bool saved = false;
        for (int tries = 0; tries < 250 && !saved; ++tries) {
            try {
                saved = save();
            } catch (const db::Error& e) {
                ASSERT_EQ(e.nativeCode(), QString::fromLatin1(db::kCommitInDoubt)) << e.text().toStdString();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        EXPECT_TRUE(saved);
        EXPECT_EQ(rows(), 3);
    }
}

} // namespace
