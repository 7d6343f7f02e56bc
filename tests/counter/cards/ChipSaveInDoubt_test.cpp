// A card save whose COMMIT never reached the server: the chip was written
// before the COMMIT, the link went with it, and the server, which kept the
// transaction open a while, then rolls it back. Whoever learns so first (the
// same window trying again, a new window reading the card, the program's
// own watch, a save of something else) puts the chip back, or refuses the
// card until it is on the reader: afterwards chip, card row and journal
// agree, the drawer holds its payments, and a shop without the card's row
// takes in only what the card really holds.

#include "counter/cards/uCardChip.h"
#include "counter/members/uCardTopUp.h"
#include "counter/tables/uRolledBackChips.h"
#include "tests/counter/sales/PayShop.h"
#include "tests/support/EventsUntil.h"
#include "tests/support/FakeCardDevice.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/StallingRelay.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <functional>

namespace {

using counter::TtCst_CardRec;

Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

// Long enough for any machine; the waits end as soon as what they wait for holds.
constexpr int kWaitMs = 60000;

class ChipSaveInDoubt : public testsupport::PayShopTest {
protected:
    void SetUp() override
    {
        PayShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        relay = std::make_unique<testsupport::StallingRelay>(shop().settings().host, shop().settings().port);
        ASSERT_TRUE(relay->listening());
        ASSERT_TRUE(dm->adoCnn.open(relay->through(shop().settings()))) << dm->adoCnn.lastError().toStdString();
        observer = shop().openAnother();
        TtCst_CardRec r;
        ASSERT_TRUE(counter::TtCst_Card(dm->adoCnn).GetRecord(QStringLiteral("C001"), r));
        device.card = r; // on the contact reader
        cards = cardchip::NewCardObject(*dm);
    }
    void TearDown() override
    {
        cards.reset();
        relay.reset();
        PayShopTest::TearDown();
    }

    // The card as a window reads it from the reader.
    TtCst_CardRec readChip()
    {
        TtCst_CardRec r;
        EXPECT_EQ(cards->ReadCard(dm->nICCom, dm->nICRate, r), 5);
        return r;
    }
    bool topUp(const TtCst_CardRec& seen, const char* deposit = "50")
    {
        TCardTopUpInput in;
        in.card = seen;
        in.deposit = in.cashPart = money(deposit);
        return TCardTopUp(*dm, *cards).TopUp(in);
    }
    void preparePayment(TSalPaySave& till)
    {
        testsupport::preparePay(till, testsupport::payOrder(1));
        till.card = readChip();
        till.cardVerified = true;
        till.amounts.card = money("20");
    }
    bool pay()
    {
        TSalPaySave till(*dm);
        preparePayment(till);
        return till.SaveNewOrder();
    }

    // The save runs with its COMMIT going nowhere: told that its outcome is
    // not known yet, with the card to stay on the reader; then the server
    // lets the transaction go and rolls it back.
    void rolledBackInDoubt(const std::function<bool()>& save)
    {
        // The session keeps its transaction until the test lets it go, not
        // for the server's idle limit only.
        dm->adoCnn.exec(QStringLiteral("set idle_in_transaction_session_timeout = 0"));
        const int pid = db::Connection::readInt(dm->adoCnn.scalar(QStringLiteral("select pg_backend_pid()")));
        dialogs.messages.clear();
        relay->swallowNextCommit();
        EXPECT_FALSE(save());
        ASSERT_TRUE(dm->adoCnn.commitInDoubt()) << dialogs.joined();
        ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
        const QString told = dialogs.messages[0].text;
        EXPECT_TRUE(told.contains(QStringLiteral("还不知道")) && told.contains(QStringLiteral("请把卡留在读卡器上")))
            << told.toStdString();
        EXPECT_NE(device.card->nExchCount, row().nExchCount) << "the chip holds what the save wrote";
        relay->releaseHeld();
        // Waited for without the event loop: nothing of the program learns
        // the outcome meanwhile.
        QElapsedTimer waited;
        waited.start();
        while (db::Connection::readInt(observer->scalar(
                   QStringLiteral("select count(*) from pg_stat_activity where pid=:p"), {{"p", pid}})) > 0) {
            ASSERT_LT(waited.elapsed(), kWaitMs) << "the server kept the transaction";
            QThread::msleep(20);
        }
        dialogs.messages.clear();
    }
    // A message that holds every one of the texts.
    bool told(std::initializer_list<QString> parts) const
    {
        return std::any_of(dialogs.messages.begin(), dialogs.messages.end(), [&](const testsupport::ShownMessage& m) {
            return std::all_of(parts.begin(), parts.end(), [&](const QString& p) { return m.text.contains(p); });
        });
    }

    TtCst_CardRec row()
    {
        TtCst_CardRec r;
        counter::TtCst_Card(*observer).GetRecord(QStringLiteral("C001"), r);
        return r;
    }
    Currency sumOf(const QString& sql)
    {
        return db::Connection::readCurrency(observer->scalar(sql));
    }
    // Chip = row = journal (from the opening 70), and the drawer holds its
    // payments: what no save took can be nowhere.
    void expectBooksAgree()
    {
        const TtCst_CardRec r = row();
        ASSERT_TRUE(device.card);
        EXPECT_EQ(device.card->cInputCash, r.cInputCash);
        EXPECT_EQ(device.card->cFreeCost, r.cFreeCost);
        EXPECT_EQ(device.card->nExchCount, r.nExchCount);
        const Currency journal = sumOf(QStringLiteral(
            "select coalesce(sum(case when nFlag in (2,4) then -(cCashPay+cFreeCost) else cCashPay+cFreeCost end),0) "
            "from tCst_CardExchange where sCardNo='C001'"));
        EXPECT_EQ(r.cInputCash + r.cFreeCost, money("70") + journal);
        const Currency drawer = sumOf(QStringLiteral("select cCash from tSal_MoneyBox where nPosNo=1"));
        const Currency taken =
            sumOf(QStringLiteral("select coalesce(sum(cAmt),0) from tSal_Payment where nPayType=2")) +
            sumOf(QStringLiteral("select coalesce(sum(cCash),0) from tCst_CardExchange where nFlag=1"));
        EXPECT_EQ(drawer, money("7") + taken);
    }
    int orders() { return db::Connection::readInt(observer->scalar(QStringLiteral("select count(*) from tSal_RecMast"))); }
    int topUps()
    {
        return db::Connection::readInt(
            observer->scalar(QStringLiteral("select count(*) from tCst_CardExchange where nFlag=1")));
    }

    testsupport::FixedClock clock{QDateTime(QDate(2026, 5, 10), QTime(9, 30))};
    testsupport::ScriptedDialogs dialogs;
    testsupport::FakeCardDevice device;
    std::unique_ptr<testsupport::StallingRelay> relay;
    std::unique_ptr<db::Connection> observer;
    std::unique_ptr<counter::TtCst_Card> cards;
};

// The save rolled back in doubt, then done again as the clerk would: the
// same pay window trying again, or a new window that reads the card. The
// first to learn puts the chip back and tells the clerk in a box of its
// own; the save is then done once. A shop that holds no row of the card
// takes in what the card holds, nothing of the rolled-back save.
TEST_P(ChipSaveInDoubt, RolledBackSaveDoneAgainLeavesNoMoneyOnTheChip)
{
    TSalPaySave sameWindow(*dm);
    const struct {
        const char* name;
        std::function<bool()> save, again;
        std::function<int()> count;
    } cases[] = {
        {"top-up, done again after reading the card", [&] { return topUp(readChip()); },
         [&] { return topUp(readChip()); }, [&] { return topUps(); }},
        {"card payment, in a new pay window", [&] { return pay(); }, [&] { return pay(); }, [&] { return orders(); }},
        {"card payment, the same pay window again",
         [&] {
             preparePayment(sameWindow);
             return sameWindow.SaveNewOrder();
         },
         [&] { return sameWindow.SaveNewOrder(); }, [&] { return orders(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TtCst_CardRec before = *device.card;
        const int saved = c.count();
        rolledBackInDoubt(c.save);
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(c.again()) << dialogs.joined();
        EXPECT_TRUE(told({QStringLiteral("未保存"), QStringLiteral("卡 C001 已恢复为保存前的内容")})) << dialogs.joined();
        EXPECT_EQ(c.count(), saved + 1) << "done once";
        EXPECT_EQ(device.card->nExchCount, before.nExchCount + 1);
        expectBooksAgree();
    }

    // Another shop, which holds no row of the card, takes it in from its chip.
    const TtCst_CardRec here = row();
    testsupport::ShopDb otherShop(db::Engine::SQLite);
    TdmDatabase other(otherShop.folder());
    ASSERT_TRUE(other.adoCnn.open(otherShop.settings()));
    testsupport::fillPayShop(other);
    testsupport::openDrawer(other.adoCnn, 100, 0, 0);
    other.adoCnn.exec(QStringLiteral("delete from tCst_Card"));
    other.ShopNo = QStringLiteral("0002");
    auto otherCards = cardchip::NewCardObject(other);
    TCardTopUpInput in;
    ASSERT_EQ(otherCards->ReadCard(other.nICCom, other.nICRate, in.card), 5);
    in.deposit = in.cashPart = money("10");
    ASSERT_TRUE(TCardTopUp(other, *otherCards).TopUp(in)) << dialogs.joined();
    TtCst_CardRec there;
    ASSERT_TRUE(counter::TtCst_Card(other.adoCnn).GetRecord(QStringLiteral("C001"), there));
    EXPECT_EQ(there.cInputCash + there.cFreeCost, here.cInputCash + here.cFreeCost + money("10"));
}

// Nobody saves anything after the doubt: the program's own watch asks the
// server, puts the chip back while the card is still on the reader and
// tells the clerk.
TEST_P(ChipSaveInDoubt, TheWatchPutsTheChipBackAsSoonAsTheServerTells)
{
    const TtCst_CardRec before = *device.card;
    rolledBackInDoubt([&] { return topUp(readChip()); });
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(testsupport::eventsUntil([&] { return !dm->adoCnn.commitInDoubt(); }, kWaitMs));
    EXPECT_EQ(device.card->nExchCount, before.nExchCount);
    EXPECT_EQ(device.card->cInputCash, before.cInputCash);
    EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
    EXPECT_TRUE(told({QStringLiteral("未保存"), QStringLiteral("卡 C001 已恢复为保存前的内容")})) << dialogs.joined();
    expectBooksAgree();
}

// The card left the reader before the server told: the clerk is told to put
// it back, and the window that still shows what the rolled-back save wrote
// is refused until it is; back on the reader, the next read puts the chip
// back and the top-up is done once.
TEST_P(ChipSaveInDoubt, ACardAwayFromTheReaderIsRefusedUntilItIsBack)
{
    const TtCst_CardRec before = *device.card;
    rolledBackInDoubt([&] { return topUp(readChip()); });
    if (HasFatalFailure())
        return;
    const TtCst_CardRec written = *device.card;
    const TtCst_CardRec shown = written; // what the window read before the card left
    device.card.reset();
    // A cash order of another customer learns the outcome and is saved.
    TSalPaySave cashOrder(*dm);
    testsupport::preparePay(cashOrder, testsupport::payOrder(1));
    cashOrder.amounts.cash = money("20");
    EXPECT_TRUE(cashOrder.SaveNewOrder()) << dialogs.joined();
    EXPECT_TRUE(told({QStringLiteral("卡 C001 未能恢复"), counter::ChipNotPutBackText()})) << dialogs.joined();

    dialogs.messages.clear();
    EXPECT_FALSE(topUp(shown));
    EXPECT_TRUE(dialogs.shown(QStringLiteral("充值失败：") + counter::ChipNotPutBackText())) << dialogs.joined();

    device.card = written; // back on the reader
    dialogs.messages.clear();
    EXPECT_FALSE(topUp(shown)) << "the window's figures are the rolled-back ones";
    EXPECT_TRUE(dialogs.shown(QStringLiteral("充值失败：") + counter::ChipPutBackText())) << dialogs.joined();
    EXPECT_EQ(device.card->nExchCount, before.nExchCount);

    EXPECT_TRUE(topUp(readChip())) << dialogs.joined();
    EXPECT_EQ(topUps(), 1);
    expectBooksAgree();
}

INSTANTIATE_TEST_SUITE_P(Server, ChipSaveInDoubt, ::testing::Values(db::Engine::PostgreSQL), testsupport::engineName);

} // namespace
