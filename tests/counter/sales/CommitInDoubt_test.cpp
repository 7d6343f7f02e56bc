// A save whose COMMIT the server received but never answered: the shop's
// backend stops just after the COMMIT reached it, the watchdog gives the link
// up, and the backend commits once it goes on. The clerk is never told that
// such a save failed: first that its outcome is not known yet (naming the
// document to look for), and once the server tells, that it was saved; a
// retry at any point saves nothing twice. For the order save and the top-up.

#include "counter/members/uCardTopUp.h"
#include "counter/sales/uCardChip.h"
#include "tests/counter/sales/PayShop.h"
#include "tests/support/FakeCardDevice.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"

#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <functional>

namespace {

constexpr int kWatchdogMs = 1000;

class CommitInDoubt : public testsupport::LoggedInShopTest {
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
        db::ConnectionSettings s = dm->adoCnn.settings();
        s.watchdogMs = kWatchdogMs;
        ASSERT_TRUE(dm->adoCnn.open(s)) << dm->adoCnn.lastError().toStdString();
        observer = shop().openAnother();
        counter::TtCst_CardRec r;
        ASSERT_TRUE(counter::TtCst_Card(dm->adoCnn).GetRecord(QStringLiteral("C001"), r));
        device.card = r;
    }
    void TearDown() override
    {
        if (stoppedPid > 0)
            ::kill(stoppedPid, SIGCONT);
        LoggedInShopTest::TearDown();
    }

    // Stops the counter's backend as the next COMMIT reaches it.
    void stopAtTheCommit()
    {
        const int pid = db::Connection::readInt(dm->adoCnn.scalar(QStringLiteral("select pg_backend_pid()")));
        dm->adoCnn.setStatementHook([this, pid](const QString& sql) {
            if (stoppedPid == 0 && sql == QStringLiteral("COMMIT") && ::kill(pid, SIGSTOP) == 0)
                stoppedPid = pid;
            return QString();
        });
    }
    void goOn()
    {
        dm->adoCnn.setStatementHook({});
        ::kill(stoppedPid, SIGCONT);
        stoppedPid = 0;
    }
    int count(const QString& sql) { return db::Connection::readInt(observer->scalar(sql)); }
    // Until the resumed backend's commit shows, at most a few seconds.
    bool waitFor(const std::function<bool()>& shows)
    {
        QElapsedTimer waited;
        waited.start();
        while (!shows()) {
            if (waited.elapsed() > 10000)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    testsupport::FixedClock clock{QDateTime(QDate(2026, 5, 10), QTime(9, 30))};
    testsupport::ScriptedDialogs dialogs;
    testsupport::FakeCardDevice device;
    std::unique_ptr<db::Connection> observer;
    int stoppedPid = 0;
};

TEST_P(CommitInDoubt, SaveIsToldUnknownThenSavedAndNeverSavedTwice)
{
    const struct {
        const char* name;
        std::function<bool(TdmDatabase&, testsupport::FakeCardDevice&)> save;
        const char* savedRows; // rows the action adds once
        const char* subject;   // what the clerk is told to look for
        const char* failedHead;
    } actions[] = {
        {"order save",
         [](TdmDatabase& dm, testsupport::FakeCardDevice&) {
             TSalPaySave s(dm);
             testsupport::preparePay(s, testsupport::payOrder(2));
             s.amounts.cash = Currency::fromInt(40);
             return s.SaveNewOrder();
         },
         "select count(*) from tSal_RecMast", "订单 A0001", "支付失败"},
        {"top-up",
         [](TdmDatabase& dm, testsupport::FakeCardDevice& device) {
             auto cards = cardchip::NewCardObject(dm);
             TCardTopUpInput in;
             in.card = *device.card;
             in.deposit = *Currency::parse(QStringLiteral("187.92"));
             in.cashPart = in.deposit;
             return TCardTopUp(dm, *cards).TopUp(in);
         },
         "select count(*) from tCst_CardExchange where nFlag=1", "卡 C001 的充值(流水号", "充值失败"},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.name);
        const QString savedRows = QString::fromLatin1(a.savedRows);
        const int before = count(savedRows);
        const QString subject = QString::fromUtf8(a.subject);
        stopAtTheCommit();
        dialogs.messages.clear();
        EXPECT_FALSE(a.save(*dm, device));
        if (stoppedPid <= 0)
            GTEST_SKIP() << "the server's processes belong to another user";
        ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
        const QString unknown = dialogs.messages[0].text;
        EXPECT_TRUE(unknown.contains(QStringLiteral("还不知道")) && unknown.contains(subject)) << unknown.toStdString();
        EXPECT_FALSE(unknown.contains(QString::fromUtf8(a.failedHead)) || unknown.contains(QStringLiteral("取消")))
            << unknown.toStdString();

        // Tried again while the backend still stands: refused, nothing written.
        dialogs.messages.clear();
        EXPECT_FALSE(a.save(*dm, device));
        ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
        EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("还不知道"))) << dialogs.joined();

        goOn();
        ASSERT_TRUE(waitFor([&] { return count(savedRows) == before + 1; })) << "the received commit was kept";

        // Tried again once the server tells: saved, and not saved again.
        dialogs.messages.clear();
        EXPECT_FALSE(a.save(*dm, device));
        ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
        const QString saved = dialogs.messages[0].text;
        EXPECT_TRUE(saved.contains(subject) && saved.contains(QStringLiteral("已保存")) &&
                    !saved.contains(QStringLiteral("还不知道")))
            << saved.toStdString();
        EXPECT_FALSE(saved.contains(QString::fromUtf8(a.failedHead))) << saved.toStdString();
        EXPECT_EQ(count(savedRows), before + 1);
        EXPECT_FALSE(dm->adoCnn.commitInDoubt());
    }
    // Drawer and card agree with what was saved once each: 7 + 40 + 187.92 cash,
    // and the chip holds the top-up the card row holds.
    EXPECT_EQ(testsupport::rowsOf(*observer, QStringLiteral("select cCash from tSal_MoneyBox")).value(0), "234.92");
    EXPECT_EQ(Currency::fromDouble(db::Connection::readDouble(
                  observer->scalar(QStringLiteral("select cInputCash from tCst_Card where sCardNo='C001'")))),
              device.card->cInputCash);
}

INSTANTIATE_TEST_SUITE_P(Server, CommitInDoubt, ::testing::Values(db::Engine::PostgreSQL), testsupport::engineName);

} // namespace
