// One member card used at two counters at once, on both engines: every card
// writer starts from the card row as it is when its own transaction reads it
// under the row's lock, so a second counter's payment, top-up or change made
// between the first counter's read and its save is never lost; the card row
// then agrees with its journal. A chip older than its row, a card number too
// long for its chip and a chip write stopped half way are refused or put
// right. On the shop server a payment and a top-up of one card at once both
// go through, one waiting for the other.

#include "tests/counter/members/MemberShop.h"
#include "tests/counter/sales/PayShop.h"
#include "tests/support/BetweenReadAndSave.h"
#include "tests/support/FakeCardDevice.h"

#include "counter/cards/uCardChip.h"
#include "counter/members/uCardHang.h"
#include "counter/members/uCardIssue.h"
#include "counter/members/uCardTopUp.h"
#include "counter/members/uMCImport.h"
#include "counter/members/uCst_Customer.h"
#include "counter/members/uCst_CustomerEdit.h"
#include "counter/members/uCst_ReNewCard.h"
#include "counter/members/uCst_ReturnCard.h"
#include "counter/sales/uSal_PaySave.h"
#include "counter/tables/RowLocks.h"
#include "counter/tables/uCardError.h"

#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

using counter::TtCst_CardRec;
using testsupport::BetweenReadAndSave;
using testsupport::FakeCardDevice;

namespace {

Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

class CardTwoCounters : public testsupport::MemberShopTest {
protected:
    void SetUp() override
    {
        MemberShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        testsupport::fillPayShop(*dm);
        if (HasFatalFailure())
            return;
        dm->nICMk = 0;
        numberCard = addCard(QStringLiteral("N001"), 100, 0, 0);
        numberCard.sShopNo = dm->ShopNo; // a card of this shop pays with all it holds
        db().exec(QStringLiteral("update tCst_Card set sShopNo=:s where sCardNo='N001'"), {{"s", dm->ShopNo}});
        second = std::make_unique<TdmDatabase>(shop().folder());
        ASSERT_TRUE(second->adoCnn.open(shop().settings())) << second->adoCnn.lastError().toStdString();
        second->PosNo = 2;
        second->ShopNo = dm->ShopNo;
        second->OperatorID = QStringLiteral("002");
        second->cCostValue = dm->cCostValue;
    }
    void TearDown() override
    {
        second.reset();
        MemberShopTest::TearDown();
    }

    // A new order of one garment paid by the card on a counter.
    static bool payNewOrder(TdmDatabase& at, const TtCst_CardRec& card, const char* amount)
    {
        TSalPaySave s(at);
        testsupport::preparePay(s, testsupport::payOrder(1));
        s.card = card;
        s.cardVerified = true;
        s.amounts.card = money(amount);
        return s.SaveNewOrder();
    }
    static bool topUp(TdmDatabase& at, const TtCst_CardRec& card, const char* deposit)
    {
        TCardTopUpInput in;
        in.card = card;
        in.deposit = money(deposit);
        in.cashPart = in.deposit;
        auto cards = cardchip::NewCardObject(at);
        return TCardTopUp(at, *cards).TopUp(in);
    }
    TtCst_CardRec row(const QString& cardNo)
    {
        TtCst_CardRec r;
        EXPECT_TRUE(counter::TtCst_Card(db()).GetRecord(cardNo, r));
        return r;
    }
    static QString balance(const TtCst_CardRec& r)
    {
        return (r.cInputCash + r.cFreeCost).toString(2);
    }

    // The card row agrees with its journal: from the opening balance each
    // journal row moves the balance by its amount (a top-up adds, a payment
    // or deduction takes off) to the balance after it that it records, and
    // the last one is what the row holds.
    void expectJournalMatchesRow(const QString& cardNo, const char* opening)
    {
        Currency left = money(opening);
        db().select(QStringLiteral("select nFlag,cCashPay,cFreeCost,cLeftAmt from tCst_CardExchange "
                                   "where sCardNo=:c order by sExchID"),
                    {{"c", cardNo}}, [&](const QSqlQuery& q) {
                        const int flag = db::Connection::readInt(q.value(0));
                        const Currency moved = db::Connection::readCurrency(q.value(1)) + db::Connection::readCurrency(q.value(2));
                        left = flag == 1 ? left + moved : left - moved;
                        EXPECT_EQ(db::Connection::readCurrency(q.value(3)).toString(2), left.toString(2))
                            << "journal row of flag " << flag;
                    });
        EXPECT_EQ(balance(row(cardNo)), left.toString(2)) << "the card row against its journal";
    }

    static bool returnCard(TdmDatabase& at, const TtCst_CardRec& card, const char* refund)
    {
        auto cards = cardchip::NewCardObject(at);
        return counter::ReturnCard(at, *cards, card, money(refund));
    }
    // A card of this shop without a chip, member K001, holding 100.
    TtCst_CardRec numberOnlyCard(const QString& no)
    {
        TtCst_CardRec r = addCard(no, 100, 0, 0);
        db().exec(QStringLiteral("update tCst_Card set sShopNo=:s where sCardNo=:c"), {{"s", dm->ShopNo}, {"c", no}});
        r.sShopNo = dm->ShopNo;
        return r;
    }
    double drawers() { return one("select coalesce(sum(cCash),0) from tSal_MoneyBox").toDouble(); }
    // No card returned here has a row again.
    void expectNoReturnedCardAlive()
    {
        EXPECT_EQ(one("select count(*) from tCst_Card c inner join tCst_CardHanged h on h.sCardNo=c.sCardNo "
                      "where h.nType=1"),
                  "0");
    }

    // Two counters on the card at once: a third connection holds the card's
    // row (the shop file's write lock on SQLite) while the counters start,
    // the one named first a moment before the other, and reach it; then it
    // lets go. What each action returned.
    std::pair<bool, bool> atOnce(const QString& cardNo, const std::function<bool(TdmDatabase&)>& first,
                                 const std::function<bool(TdmDatabase&)>& then)
    {
        return atOnce(
            [&](db::Connection& holder) {
                holder.select(QStringLiteral("select sCardNo from tCst_Card where sCardNo=:c") +
                                  holder.dialect().lockForUpdate(),
                              {{"c", cardNo}}, [](const QSqlQuery&) {});
            },
            first, then);
    }
    // The same behind whatever hold takes in the third connection's transaction.
    std::pair<bool, bool> atOnce(const std::function<void(db::Connection&)>& hold,
                                 const std::function<bool(TdmDatabase&)>& first,
                                 const std::function<bool(TdmDatabase&)>& then)
    {
        const std::vector<bool> r = atOnce(hold, {first, then});
        return {r.at(0), r.at(1)};
    }
    // Counters at once: a third connection, on a thread of its own, takes
    // hold in its transaction; each action then starts at a counter of its
    // own (POS 1, 2, ...), a moment after the one before, and reaches what
    // the third holds. Then the third lets go. onThisThread, when given, runs
    // here meanwhile (a window's action, which waits too); the third lets go
    // while it runs. What each action returned.
    std::vector<bool> atOnce(const std::function<void(db::Connection&)>& hold,
                             const std::vector<std::function<bool(TdmDatabase&)>>& actions,
                             const std::function<void()>& onThisThread = {})
    {
        std::promise<void> held;
        std::promise<void> release;
        std::thread third([&, letGo = release.get_future()] {
            auto holder = shop().openAnother();
            holder->beginTransaction();
            hold(*holder);
            held.set_value();
            letGo.wait();
            EXPECT_TRUE(holder->commitTransaction());
        });
        held.get_future().wait();
        std::atomic<int> done{0};
        QStringList errors;
        std::mutex errorsLock;
        std::vector<char> results(actions.size(), 0);
        auto counterAt = [&](size_t i) {
            try {
                TdmDatabase at(shop().folder());
                if (!at.adoCnn.open(shop().settings()))
                    throw db::Error(at.adoCnn.lastError());
                at.PosNo = int(i) + 1;
                at.ShopNo = dm->ShopNo;
                at.OperatorID = dm->OperatorID;
                at.cCostValue = dm->cCostValue;
                results[i] = actions[i](at) ? 1 : 0;
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> g(errorsLock);
                errors << QString::fromUtf8(e.what());
            }
            ++done;
        };
        std::vector<std::thread> counters;
        for (size_t i = 0; i < actions.size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            counters.emplace_back([&, i] { counterAt(i); });
        }
        if (onThisThread) {
            std::thread releaser([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                release.set_value();
            });
            onThisThread();
            releaser.join();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            EXPECT_EQ(done.load(), 0) << "every counter waits for what the third holds";
            release.set_value();
        }
        for (std::thread& t : counters)
            t.join();
        third.join();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        return {results.begin(), results.end()};
    }
    // No message a clerk read tells of a deadlock.
    void expectNoDeadlockTold()
    {
        for (const QString& text : dialogs.texts())
            EXPECT_FALSE(text.contains(QStringLiteral("死锁")) || text.contains(QLatin1String("deadlock")))
                << text.toStdString();
    }

    TtCst_CardRec numberCard;
    std::unique_ptr<TdmDatabase> second;
};

// A card without a chip returned at one counter while another counter tops
// it up, pays with it or returns it from what it read before: the one that
// saves second finds the card gone, or changed, under the card row's lock and
// is refused. A returned card never comes back (with the money the first
// counter read on it), and every card row left equals its journal.
TEST_P(CardTwoCounters, AReturnedCardNeverComesBack)
{
    using Action = std::function<bool(TdmDatabase&, const TtCst_CardRec&)>;
    const Action topUp50 = [](TdmDatabase& at, const TtCst_CardRec& c) { return topUp(at, c, "50"); };
    const Action pay30 = [](TdmDatabase& at, const TtCst_CardRec& c) { return payNewOrder(at, c, "30"); };
    const Action return100 = [](TdmDatabase& at, const TtCst_CardRec& c) { return returnCard(at, c, "100"); };
    struct Case {
        const char* name;
        Action first;       // read the card, then waited
        Action meanwhile;   // saved at the other counter in between
        const char* refusal;
        const char* balance; // nullptr: the card is returned
        double drawerMoved;  // cash into the drawers
    } cases[] = {
        {"a top-up while the card is returned", topUp50, return100, "充值失败：该卡已经退卡", nullptr, -100},
        {"a payment while the card is returned", pay30, return100, "支付失败：该卡已经退卡", nullptr, -100},
        {"a return while the card is topped up", return100, topUp50, "该卡余额已被其他收银台修改，请重新读卡", "150.00",
         50},
        {"a return while the card pays", return100, pay30, "该卡余额已被其他收银台修改，请重新读卡", "70.00", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString no = QStringLiteral("R%1").arg(++n);
        const TtCst_CardRec seen = numberOnlyCard(no);
        const double drawersBefore = drawers();
        dialogs.messages.clear();
        bool otherSaved = false;
        bool saved = true;
        {
            BetweenReadAndSave meanwhile(dm->adoCnn, [&] { otherSaved = c.meanwhile(*second, seen); });
            saved = c.first(*dm, seen);
            EXPECT_TRUE(meanwhile.fired());
        }
        EXPECT_TRUE(otherSaved);
        EXPECT_FALSE(saved);
        EXPECT_TRUE(dialogs.shown(QString::fromUtf8(c.refusal))) << dialogs.joined();
        if (c.balance) {
            EXPECT_EQ(balance(row(no)), c.balance);
            expectJournalMatchesRow(no, "100");
        } else {
            EXPECT_EQ(one(QStringLiteral("select count(*) from tCst_Card where sCardNo='%1'").arg(no)), "0");
            EXPECT_EQ(one(QStringLiteral("select nFlag from tCst_CardExchange where sCardNo='%1'").arg(no)), "9")
                << "the return's row alone";
        }
        EXPECT_DOUBLE_EQ(drawers() - drawersBefore, c.drawerMoved);
    }
    expectNoReturnedCardAlive();
    EXPECT_EQ(one("select count(*) from tSal_RecMast"), "1") << "only the payment that came first";
}

// The same pairs at once, behind a third connection holding the card's row,
// in both orders: exactly one of the two goes through, whichever gets the
// row first, and the card is returned or equals its journal.
TEST_P(CardTwoCounters, AReturnAndATopUpOrPaymentAtOnceLeaveOneOfThem)
{
    int n = 0;
    for (const bool returnFirst : {true, false}) {
        for (const char* other : {"top-up", "payment"}) {
            SCOPED_TRACE(std::string(returnFirst ? "the return first, then a " : "the return after a ") + other);
            const QString no = QStringLiteral("A%1").arg(++n);
            const TtCst_CardRec seen = numberOnlyCard(no);
            const bool topUpToo = QLatin1String(other) == QLatin1String("top-up");
            const std::function<bool(TdmDatabase&)> giveBack = [&](TdmDatabase& at) {
                return returnCard(at, seen, "100");
            };
            const std::function<bool(TdmDatabase&)> use = [&](TdmDatabase& at) {
                return topUpToo ? topUp(at, seen, "50") : payNewOrder(at, seen, "30");
            };
            const auto [a, b] = returnFirst ? atOnce(no, giveBack, use) : atOnce(no, use, giveBack);
            EXPECT_NE(a, b) << "exactly one of them";
            const bool returned = returnFirst ? a : b;
            if (returned) {
                EXPECT_EQ(one(QStringLiteral("select count(*) from tCst_Card where sCardNo='%1'").arg(no)), "0");
            } else {
                EXPECT_EQ(balance(row(no)), topUpToo ? "150.00" : "70.00");
                expectJournalMatchesRow(no, "100");
            }
        }
    }
    expectNoReturnedCardAlive();
}

// Two counters issuing one new card number at once: one issues it, the other
// is told the number exists, on the server as on the shop file.
TEST_P(CardTwoCounters, ACardNumberIssuedAtTwoCountersAtOnceIsIssuedOnce)
{
    const std::function<bool(TdmDatabase&)> issue = [](TdmDatabase& at) {
        TCardIssueInput in;
        in.customer.sName = QStringLiteral("王五");
        in.card.sCardNo = QStringLiteral("NEW1");
        in.card.nCardType = 1;
        in.deposit = in.cashPart = money("50");
        auto cards = cardchip::NewCardObject(at);
        return TCardIssue(at, *cards).Issue(in);
    };
    const double drawersBefore = drawers();
    const auto [a, b] = atOnce(
        [](db::Connection& holder) { holder.lockNumbering(QStringLiteral("tCst_Customer")); }, issue, issue);
    EXPECT_NE(a, b);
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("发卡失败：该卡号已经存在")});
    EXPECT_EQ(one("select count(*) from tCst_Card where sCardNo='NEW1'"), "1");
    EXPECT_EQ(one("select count(*) from tCst_CardExchange where sCardNo='NEW1'"), "1");
    EXPECT_DOUBLE_EQ(drawers() - drawersBefore, 50);
}

// A card reported lost after the till read it is refused under the lock and
// stays lost: the till never makes a lost card valid again.
TEST_P(CardTwoCounters, ACardReportedLostMeanwhileIsRefusedAndStaysLost)
{
    bool hung = false;
    {
        BetweenReadAndSave meanwhile(dm->adoCnn, [&] {
            hung = counter::HangCard(*second, QStringLiteral("N001"), QStringLiteral("挂失失败"), nullptr);
        });
        EXPECT_FALSE(payNewOrder(*dm, numberCard, "30"));
    }
    ASSERT_TRUE(hung);
    EXPECT_TRUE(dialogs.shown(QStringLiteral("支付失败：") + tables::CardChangedText())) << dialogs.joined();
    EXPECT_EQ(row("N001").nValid, 0);
    EXPECT_EQ(balance(row("N001")), "100.00");
    EXPECT_EQ(one("select count(*) from tSal_RecMast"), "0");
}

TEST_P(CardTwoCounters, PaymentsAtBothCountersBothCount)
{
    bool otherSaved = false;
    {
        BetweenReadAndSave meanwhile(dm->adoCnn, [&] { otherSaved = payNewOrder(*second, numberCard, "20"); });
        ASSERT_TRUE(payNewOrder(*dm, numberCard, "30")) << dialogs.texts().size();
        EXPECT_TRUE(meanwhile.fired());
    }
    ASSERT_TRUE(otherSaved);
    EXPECT_EQ(balance(row("N001")), "50.00");
    EXPECT_EQ(row("N001").nExchCount, 5);
    expectJournalMatchesRow("N001", "100");
    EXPECT_EQ(one("select count(*) from tSal_Payment where sCardNo='N001'"), "2");
}

TEST_P(CardTwoCounters, APaymentNoLongerCoveredIsRefusedAndWritesNothing)
{
    bool otherSaved = false;
    const QString ordersBefore = one("select count(*) from tSal_RecMast");
    {
        BetweenReadAndSave meanwhile(dm->adoCnn, [&] { otherSaved = payNewOrder(*second, numberCard, "90"); });
        EXPECT_FALSE(payNewOrder(*dm, numberCard, "20"));
    }
    ASSERT_TRUE(otherSaved);
    EXPECT_TRUE(dialogs.shown(QStringLiteral("支付失败：") + tables::CardChangedText()));
    EXPECT_EQ(balance(row("N001")), "10.00");
    EXPECT_EQ(one("select count(*) from tSal_RecMast"), QString::number(ordersBefore.toInt() + 1));
    expectJournalMatchesRow("N001", "100");
}

TEST_P(CardTwoCounters, PickupPaymentKeepsATopUpMadeMeanwhile)
{
    {
        TSalPaySave unpaid(*dm);
        testsupport::preparePay(unpaid, testsupport::payOrder(1));
        ASSERT_TRUE(unpaid.SaveUnpaidOrder());
    }
    counter::TtSal_RecMastRec header;
    ASSERT_TRUE(counter::TtSal_RecMast(db()).GetRecord(QStringLiteral("A0001"), header));
    bool otherSaved = false;
    {
        BetweenReadAndSave meanwhile(dm->adoCnn, [&] { otherSaved = topUp(*second, numberCard, "50"); });
        TSalPaySave s(*dm);
        TPayOrder o = testsupport::payOrder(1);
        o.header = header;
        testsupport::preparePay(s, o);
        s.card = numberCard;
        s.cardVerified = true;
        s.amounts.card = money("20");
        ASSERT_TRUE(s.SavePickupPayment());
        EXPECT_EQ(s.CardBalanceAfter().toString(2), "130.00") << "the receipt shows what the card holds";
    }
    ASSERT_TRUE(otherSaved);
    EXPECT_EQ(balance(row("N001")), "130.00");
    expectJournalMatchesRow("N001", "100");
}

TEST_P(CardTwoCounters, TopUpKeepsAPaymentMadeMeanwhile)
{
    bool otherSaved = false;
    {
        BetweenReadAndSave meanwhile(dm->adoCnn, [&] { otherSaved = payNewOrder(*second, numberCard, "30"); });
        ASSERT_TRUE(topUp(*dm, numberCard, "70"));
    }
    ASSERT_TRUE(otherSaved);
    const TtCst_CardRec r = row("N001");
    EXPECT_EQ(balance(r), "140.00");
    EXPECT_EQ(r.cSumInput.toString(2), "70.00");
    EXPECT_EQ(r.cSumCost.toString(2), "30.00");
    expectJournalMatchesRow("N001", "100");
    EXPECT_EQ(db::Connection::readCurrency(drawerCash()).toString(2), "70.00") << "the top-up's cash is in the drawer";
}

TEST_P(CardTwoCounters, MemberChangeKeepsAPaymentMadeMeanwhile)
{
    bool otherSaved = false;
    {
        BetweenReadAndSave meanwhile(dm->adoCnn, [&] { otherSaved = payNewOrder(*second, numberCard, "20"); });
        TtCst_CardRec changed = numberCard;
        changed.sCstName = QStringLiteral("李四");
        changed.sTel = QStringLiteral("13900000001");
        counter::TtCst_CustomerRec member;
        ASSERT_TRUE(counter::TtCst_Customer(db()).GetRecord(QStringLiteral("K001"), member));
        member.sName = changed.sCstName;
        auto cards = cardchip::NewCardObject(*dm);
        ASSERT_TRUE(TCardTopUp(*dm, *cards).UpdateMember(member, numberCard, changed));
    }
    ASSERT_TRUE(otherSaved);
    const TtCst_CardRec r = row("N001");
    EXPECT_EQ(balance(r), "80.00");
    EXPECT_EQ(r.sCstName, "李四");
    EXPECT_EQ(r.sTel, "13900000001");
    expectJournalMatchesRow("N001", "100");
}

// A top-up writes the member's last visit and nothing else of the member: a
// name and telephone another counter changed meanwhile stay.
TEST_P(CardTwoCounters, TopUpKeepsAMemberChangedMeanwhile)
{
    bool changed = false;
    {
        BetweenReadAndSave meanwhile(dm->adoCnn, [&] {
            changed = second->adoCnn.exec(QStringLiteral("update tCst_Customer set sName='李四',sTel1='139' "
                                                         "where sNo='K001'")) == 1;
        });
        ASSERT_TRUE(topUp(*dm, numberCard, "50"));
    }
    ASSERT_TRUE(changed);
    EXPECT_EQ(one("select sName,sTel1 from tCst_Customer where sNo='K001'"), "李四|139");
    EXPECT_EQ(one("select nUpLoad from tCst_Customer where sNo='K001'"), "0") << "the last visit goes up";
}

// A member change written onto the chip counts one more exchange on the chip
// and the row, so that the image written before it is told from the new one.
TEST_P(CardTwoCounters, AMemberChangeOnTheChipCountsOneMoreExchange)
{
    FakeCardDevice device;
    TtCst_CardRec chip = row("C001");
    chip.nICCard = 1;
    device.card = chip;
    TtCst_CardRec changedCard = chip;
    changedCard.sCstName = QStringLiteral("李四");
    counter::TtCst_CustomerRec member;
    member.sNo = QStringLiteral("K001");
    member.sName = QStringLiteral("李四");
    auto cards = cardchip::NewCardObject(*dm);
    ASSERT_TRUE(TCardTopUp(*dm, *cards).UpdateMember(member, chip, changedCard)) << dialogs.joined();
    EXPECT_EQ(row("C001").nExchCount, chip.nExchCount + 1);
    EXPECT_EQ(device.card->nExchCount, chip.nExchCount + 1);
    EXPECT_EQ(device.card->sCstName, "李四");
    // The image from before the change, put back on a card, is an old one.
    device.card = chip;
    EXPECT_FALSE(payNewOrder(*dm, chip, "10"));
    EXPECT_TRUE(dialogs.shown(QStringLiteral("支付失败：") + counter::OldChipImageText())) << dialogs.joined();
}

// The chip at the till is older than its row (another counter charged the
// card by its number since): an old image, refused with nothing written.
TEST_P(CardTwoCounters, AChipOlderThanItsRowIsRefused)
{
    FakeCardDevice device;
    TtCst_CardRec chip = row("C001");
    chip.nICCard = 1;
    device.card = chip;
    second->adoCnn.exec(
        QStringLiteral("update tCst_Card set cInputCash=cInputCash-10,nExchCount=nExchCount+1 where sCardNo='C001'"));
    const QStringList tables = {"tCst_Card order by sCardNo", "tCst_CardExchange order by sExchID",
                                "tSal_RecMast order by sDocNo", "tSal_MoneyBox order by nPosNo"};
    const QStringList before = state(tables);

    EXPECT_FALSE(payNewOrder(*dm, chip, "10"));
    EXPECT_TRUE(dialogs.shown(QStringLiteral("支付失败：") + counter::OldChipImageText()));
    EXPECT_EQ(state(tables), before);
    EXPECT_TRUE(device.written.empty()) << "nothing goes onto the old chip";

    // The same chip brought up to date pays, and row and chip agree.
    device.card = row("C001");
    device.card->nICCard = 1;
    ASSERT_TRUE(payNewOrder(*dm, *device.card, "10"));
    EXPECT_EQ(balance(*device.card), "50.00");
    EXPECT_EQ(balance(row("C001")), "50.00");
    EXPECT_EQ(device.card->nExchCount, row("C001").nExchCount);
}

// A chip write that fails half way has changed the chip: the card's old
// image goes back and the clerk is told whether that worked.
TEST_P(CardTwoCounters, AChipWriteStoppedHalfWayPutsTheOldImageBack)
{
    struct Case {
        const char* name;
        int failWriteAt, failWritesFrom;
        const char* note;
        size_t imagesWritten;
    } cases[] = {
        {"PutBack", 1, 0, "\n卡内金额已恢复为支付前的金额", 1},
        {"CardPulled", 0, 1, "\n卡内金额未能恢复，请重新读卡核对余额", 0},
    };
    TtCst_CardRec chip = row("C001");
    chip.nICCard = 1;
    for (const Case& c : cases) {
        FakeCardDevice device;
        device.card = chip;
        device.failWriteAt = c.failWriteAt;
        device.failWritesFrom = c.failWritesFrom;
        dialogs.messages.clear();
        EXPECT_FALSE(payNewOrder(*dm, chip, "10")) << c.name;
        EXPECT_TRUE(dialogs.shown(QStringLiteral("支付失败：写卡失败") + QString::fromUtf8(c.note)))
            << c.name << ": " << (dialogs.texts().empty() ? "" : dialogs.texts().back().toStdString());
        EXPECT_EQ(device.writes, 2) << c.name << ": the failed write and the putting back";
        EXPECT_EQ(device.written.size(), c.imagesWritten) << c.name;
        if (c.imagesWritten > 0) {
            EXPECT_EQ(balance(device.written.back()), balance(chip)) << c.name;
            EXPECT_EQ(device.written.back().nExchCount, chip.nExchCount) << c.name;
        }
    }
    EXPECT_EQ(balance(row("C001")), "70.00");
    EXPECT_EQ(one("select count(*) from tCst_CardExchange where sCardNo='C001'"), "0");
}

TEST_P(CardTwoCounters, ACardNumberLongerThanItsChipIsRefusedAtIssue)
{
    struct Case {
        const char* number;
        int medium;
        const char* refusal; // empty: issued
    } cases[] = {
        {"123456789012", 1, "卡号不能超过11位"},
        {"12345678901", 2, "卡号不能超过10位"},
        {"12345678901", 1, ""},
        {"1234567890123456", 0, ""}, // no chip: nothing is cut
    };
    for (const Case& c : cases) {
        FakeCardDevice device;
        device.card = FakeCardDevice::blank();
        dialogs.messages.clear();
        TCardIssueInput in;
        in.customer.sName = QStringLiteral("王五");
        in.card.sCardNo = QString::fromLatin1(c.number);
        in.card.nCardType = 1;
        in.card.nICCard = c.medium;
        auto cards = cardchip::NewCardObject(*dm);
        const bool issued = TCardIssue(*dm, *cards).Issue(in);
        const bool refused = *c.refusal != '\0';
        EXPECT_EQ(issued, !refused) << c.number << " on medium " << c.medium;
        if (refused) {
            EXPECT_TRUE(dialogs.shown(QString::fromUtf8(c.refusal))) << c.number;
            EXPECT_TRUE(device.written.empty()) << c.number;
            EXPECT_EQ(one(QStringLiteral("select count(*) from tCst_Card where sCardNo='%1'").arg(c.number)), "0");
        } else if (c.medium != 0) {
            ASSERT_TRUE(device.card);
            EXPECT_EQ(device.card->sCardNo, QString::fromLatin1(c.number)) << "the whole number is on the chip";
        }
    }
}

// The server gives a card action up for a lock conflict (a deadlock is
// injected where it would be found). Before the chip is written the action
// runs once more and saves, with nothing told and nothing written twice; a
// second conflict is told once; a conflict at the commit, after the chip was
// written, is not run again: the chip is put back and the clerk told.
TEST_P(CardTwoCounters, AnActionGivenUpForALockConflictRunsOnceMoreBeforeItsChipIsWritten)
{
    const struct {
        const char* name;
        const char* statement; // where the conflict strikes
        int conflicts;
        bool payment; // else a top-up of 50
        bool saved;
        int chipWrites;
    } cases[] = {
        {"top-up, at its journal row", "insert into tCst_CardExchange", 1, false, true, 1},
        {"payment, at the card row", "select", 1, true, true, 1},
        {"payment, at its payment line", "insert into tSal_Payment", 1, true, true, 1},
        {"top-up, twice", "insert into tCst_CardExchange", 2, false, false, 0},
        {"top-up, at the commit", "COMMIT", 1, false, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCardDevice device;
        TtCst_CardRec chip = row("C001");
        chip.nICCard = 1;
        device.card = chip;
        const QStringList tables = {"tCst_Card order by sCardNo", "tCst_CardExchange order by sExchID",
                                    "tSal_RecMast order by sDocNo", "tSal_MoneyBox order by nPosNo"};
        const QStringList before = state(tables);
        const QString orders = one("select count(*) from tSal_RecMast");
        dialogs.messages.clear();
        int struck = 0;
        dm->adoCnn.setStatementHook([&](const QString& sql) {
            const bool here = sql.startsWith(QLatin1String(c.statement), Qt::CaseInsensitive) &&
                              (QLatin1String(c.statement) != QLatin1String("select") ||
                               sql.contains(QLatin1String("from tCst_Card ")));
            return here && struck < c.conflicts && ++struck ? QStringLiteral("ERROR:  deadlock detected") : QString();
        });
        const bool saved = c.payment ? payNewOrder(*dm, chip, "10") : topUp(*dm, chip, "50");
        dm->adoCnn.setStatementHook({});
        EXPECT_EQ(struck, c.conflicts);
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(device.writes, c.chipWrites);
        if (c.saved) {
            EXPECT_TRUE(dialogs.messages.empty()) << dialogs.joined();
            EXPECT_EQ(balance(*device.card), balance(row("C001")));
            EXPECT_EQ(one("select count(*) from tSal_RecMast").toInt(), orders.toInt() + (c.payment ? 1 : 0));
            expectJournalMatchesRow("C001", "70");
        } else {
            ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.joined();
            EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("充值失败："))) << dialogs.joined();
            EXPECT_EQ(state(tables), before);
            EXPECT_EQ(balance(*device.card), balance(chip)) << "the chip as it was";
        }
    }
}

// Deleting a member in the archive and a top-up of its empty card at another
// counter: the delete reads the card under its lock. A top-up saved between
// the archive's read and its delete refuses the delete (the card holds the
// money now); at once, behind a third connection holding the card, whichever
// comes first goes through: the card is gone and the top-up refused, or the
// card holds the money and the delete is refused. No money goes with a row.
TEST_P(CardTwoCounters, AMemberDeleteNeverTakesTheMoneyOfATopUpMadeMeanwhile)
{
    // A member of its own whose one card holds nothing.
    const auto emptyCard = [&](const QString& no) {
        TtCst_CardRec r = numberOnlyCard(no);
        r.sCstNo = QStringLiteral("M") + no;
        r.cInputCash = Currency();
        db().exec(QStringLiteral("insert into tCst_Customer(sNo,sName,nSex,nUpLoad,nSmsMk) values(:m,'赵六',1,0,0)"),
                  {{"m", r.sCstNo}});
        db().exec(QStringLiteral("update tCst_Card set sCstNo=:m,cInputCash=0 where sCardNo=:c"),
                  {{"m", r.sCstNo}, {"c", no}});
        return r;
    };
    const auto memberOf = [&](const TtCst_CardRec& r) {
        return one(QStringLiteral("select count(*) from tCst_Customer where sNo='%1'").arg(r.sCstNo));
    };
    const QString refusal = QStringLiteral("该会员的卡仍有余额 150.00 元，请先退卡");
    {
        SCOPED_TRACE("a top-up between the archive's read and its delete");
        const TtCst_CardRec seen = emptyCard(QStringLiteral("D1"));
        bool toppedUp = false;
        counter::TMemberDelete deleted;
        {
            BetweenReadAndSave meanwhile(dm->adoCnn, [&] { toppedUp = topUp(*second, seen, "150"); });
            deleted = counter::DeleteMemberCard(dm->adoCnn, seen.sCstNo, seen.sCardNo);
        }
        ASSERT_TRUE(toppedUp);
        EXPECT_FALSE(deleted.done);
        EXPECT_EQ(deleted.refusal, refusal);
        EXPECT_EQ(balance(row(QStringLiteral("D1"))), "150.00");
        expectJournalMatchesRow(QStringLiteral("D1"), "0");
        EXPECT_EQ(memberOf(seen), "1");
    }
    for (const bool deleteFirst : {true, false}) {
        SCOPED_TRACE(deleteFirst ? "at once, the delete first" : "at once, the top-up first");
        const TtCst_CardRec seen = emptyCard(deleteFirst ? QStringLiteral("D2") : QStringLiteral("D3"));
        counter::TMemberDelete deleted;
        const std::function<bool(TdmDatabase&)> remove = [&](TdmDatabase& at) {
            deleted = counter::DeleteMemberCard(at.adoCnn, seen.sCstNo, seen.sCardNo);
            return deleted.done;
        };
        const std::function<bool(TdmDatabase&)> add = [&](TdmDatabase& at) { return topUp(at, seen, "150"); };
        const double drawersBefore = drawers();
        const auto [a, b] = deleteFirst ? atOnce(seen.sCardNo, remove, add) : atOnce(seen.sCardNo, add, remove);
        EXPECT_NE(a, b) << "exactly one of them";
        if (deleted.done) {
            EXPECT_EQ(one(QStringLiteral("select count(*) from tCst_Card where sCardNo='%1'").arg(seen.sCardNo)), "0");
            EXPECT_EQ(one(QStringLiteral("select count(*) from tCst_CardExchange where sCardNo='%1'").arg(seen.sCardNo)),
                      "0");
            EXPECT_EQ(memberOf(seen), "0");
            EXPECT_DOUBLE_EQ(drawers(), drawersBefore);
        } else {
            EXPECT_EQ(deleted.refusal, refusal);
            EXPECT_EQ(balance(row(seen.sCardNo)), "150.00");
            expectJournalMatchesRow(seen.sCardNo, "0");
            EXPECT_EQ(memberOf(seen), "1");
            EXPECT_DOUBLE_EQ(drawers() - drawersBefore, 150);
        }
    }
}

// A terminal's payment of 10 made on a card without a chip before it was
// reported lost, imported at one counter while another re-issues the card,
// at once behind a third connection holding the card: the re-issue first
// moves the 100 and the import charges the new card; the import first
// charges the lost card, and the re-issue, shown the 100 the card no longer
// holds, is refused until the card is read again, then moves the 90. Either
// way the old card holds nothing and the new card equals its journal.
TEST_P(CardTwoCounters, AHandheldImportAndAReissueOfItsCardAtOnce)
{
    for (const bool importFirst : {true, false}) {
        SCOPED_TRACE(importFirst ? "the import first" : "the re-issue first");
        const QString no = importFirst ? QStringLiteral("H1") : QStringLiteral("H2");
        const QString newNo = no + QStringLiteral("N");
        numberOnlyCard(no);
        ASSERT_TRUE(counter::HangCard(*dm, no, QStringLiteral("挂失失败"), nullptr));
        std::vector<counter::TTerminalNote> notes;
        const std::function<bool(TdmDatabase&)> import = [&](TdmDatabase& at) {
            counter::TMCImport mc(at.adoCnn);
            mc.ShopNo = at.ShopNo;
            mc.PosNo = at.PosNo;
            auto paid = std::make_unique<counter::TtCst_CardExchangeRec>();
            paid->sCardNo = no;
            paid->nFlag = 4;
            paid->cCashPay = money("10");
            paid->sDocNo = QStringLiteral("1");
            paid->dtYmd = Clock::now().addDays(-1); // before the loss
            mc.Exchanges.Records.push_back(std::move(paid));
            const bool done = mc.Import(0, 0, at.OperatorID, Clock::now(), [](const auto&) { return true; }) ==
                              counter::TMCImport::ImportResult::Done;
            notes = mc.Notes;
            return done;
        };
        const std::function<bool(TdmDatabase&)> reissue = [&](TdmDatabase& at) {
            counter::TReissue r;
            r.shown = r.fresh = row(no);
            r.newNo = newNo;
            return counter::ReissueCard(at, *cardchip::NewCardObject(at), r);
        };
        const TtCst_CardRec shown = row(no);
        const std::function<bool(TdmDatabase&)> reissueShown = [&](TdmDatabase& at) {
            counter::TReissue r;
            r.shown = r.fresh = shown;
            r.newNo = newNo;
            return counter::ReissueCard(at, *cardchip::NewCardObject(at), r);
        };
        const auto [a, b] = importFirst ? atOnce(no, import, reissueShown) : atOnce(no, reissueShown, import);
        // The import looks at the balances before its own transaction: a
        // re-issue started a moment after it may still come first.
        const bool reissued = importFirst ? b : a;
        EXPECT_TRUE(importFirst ? a : b);
        if (!reissued) {
            EXPECT_TRUE(notes.empty()) << "charged to the lost card itself";
            EXPECT_EQ(balance(row(no)), "90.00");
            ASSERT_TRUE(reissue(*second)) << "read again, the card is re-issued";
        } else {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].newCardNo, newNo);
        }
        EXPECT_EQ(balance(row(no)), "0.00");
        EXPECT_EQ(balance(row(newNo)), "90.00");
        EXPECT_EQ(one(QStringLiteral("select sum(case when nFlag in (2,4) then -(cCashPay+cFreeCost) else "
                                     "cCashPay+cFreeCost end) from tCst_CardExchange where sCardNo='%1'")
                          .arg(newNo))
                      .toDouble(),
                  90)
            << "the new card against its journal";
    }
}

// On the server a re-issue of a lost card is saved at another counter after
// the import read where the re-issues took its cards and before it locked
// them: the import sees the re-issue log changed under its locks, starts its
// transaction again and charges the new card. (On the shop file the import
// holds the whole file from its first read.)
TEST_P(CardTwoCounters, AReissueSavedWhileAnImportTakesItsLocksIsFollowed)
{
    if (GetParam() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "the shop file lets no other counter in between";
    numberOnlyCard(QStringLiteral("W1"));
    ASSERT_TRUE(counter::HangCard(*dm, QStringLiteral("W1"), QStringLiteral("挂失失败"), nullptr));
    const TtCst_CardRec lost = row(QStringLiteral("W1"));
    int cardLocks = 0;
    bool reissued = false;
    dm->adoCnn.setStatementHook([&](const QString& sql) {
        // The 1st card lock is the confirmation's look, the 2nd the import's own.
        if (sql.contains(QLatin1String("from tCst_Card ")) && sql.contains(QLatin1String("for update"), Qt::CaseInsensitive) &&
            ++cardLocks == 2) {
            counter::TReissue r;
            r.shown = r.fresh = lost;
            r.newNo = QStringLiteral("W1N");
            reissued = counter::ReissueCard(*second, *cardchip::NewCardObject(*second), r);
        }
        return QString();
    });
    counter::TMCImport mc(dm->adoCnn);
    mc.ShopNo = dm->ShopNo;
    mc.PosNo = dm->PosNo;
    auto paid = std::make_unique<counter::TtCst_CardExchangeRec>();
    paid->sCardNo = QStringLiteral("W1");
    paid->nFlag = 4;
    paid->cCashPay = money("10");
    paid->sDocNo = QStringLiteral("1");
    paid->dtYmd = Clock::now().addDays(-1); // before the loss
    mc.Exchanges.Records.push_back(std::move(paid));
    const auto result = mc.Import(0, 0, dm->OperatorID, Clock::now(), [](const auto&) { return true; });
    dm->adoCnn.setStatementHook({});
    ASSERT_TRUE(reissued);
    EXPECT_EQ(result, counter::TMCImport::ImportResult::Done) << dialogs.joined();
    ASSERT_EQ(mc.Notes.size(), 1u);
    EXPECT_EQ(mc.Notes[0].newCardNo, QStringLiteral("W1N"));
    EXPECT_EQ(balance(row(QStringLiteral("W1N"))), "90.00");
    EXPECT_EQ(balance(row(QStringLiteral("W1"))), "0.00");
}

RUN_ON_BOTH_ENGINES(CardTwoCounters);

// On the shop server a payment and a top-up of one card at the same moment:
// both wait for a third connection holding the card row, then go through one
// after the other (no "deadlock detected"), and the row matches its journal.
class CardAtOnceOnServer : public CardTwoCounters {};

TEST_P(CardAtOnceOnServer, PaymentAndTopUpBothGoThrough)
{
    auto holder = shop().openAnother();
    holder->beginTransaction();
    holder->select(QStringLiteral("select sCardNo from tCst_Card where sCardNo='N001' for update"), {},
                   [](const QSqlQuery&) {});

    std::atomic<int> done{0};
    QString payError, topUpError;
    auto counterAt = [&](int pos, const std::function<bool(TdmDatabase&)>& action, QString& error) {
        try {
            TdmDatabase at(shop().folder());
            if (!at.adoCnn.open(shop().settings()))
                throw db::Error(at.adoCnn.lastError());
            at.PosNo = pos;
            at.ShopNo = dm->ShopNo;
            at.OperatorID = dm->OperatorID;
            if (!action(at))
                error = QStringLiteral("the action failed");
        } catch (const db::Error& e) {
            error = e.text();
        }
        ++done;
    };
    const TtCst_CardRec card = numberCard;
    std::thread pay([&] {
        counterAt(
            1, [&](TdmDatabase& at) { return payNewOrder(at, card, "20"); }, payError);
    });
    std::thread add([&] {
        counterAt(
            2, [&](TdmDatabase& at) { return topUp(at, card, "50"); }, topUpError);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(done.load(), 0) << "both wait for the card row";
    EXPECT_TRUE(holder->commitTransaction());
    pay.join();
    add.join();
    EXPECT_TRUE(payError.isEmpty()) << payError.toStdString();
    EXPECT_TRUE(topUpError.isEmpty()) << topUpError.toStdString();
    for (const QString& text : dialogs.texts())
        ADD_FAILURE() << text.toStdString();
    EXPECT_EQ(balance(row("N001")), "130.00");
    expectJournalMatchesRow("N001", "100");
}

// A card issue, a payment that adds its card's missing holder, and a top-up of
// that card, at once behind a third connection holding the card journal's
// numbers, in both orders of the first two. The issue takes a new customer's
// number and the payment adds a customer before either takes a journal
// number, so they queue instead of each holding what the other waits for:
// all three go through, and no clerk reads of a deadlock.
TEST_P(CardAtOnceOnServer, AnIssueAPaymentAddingAHolderAndATopUpNeverDeadlock)
{
    int round = 0;
    for (const bool issueFirst : {false, true}) {
        SCOPED_TRACE(issueFirst ? "the issue first" : "the payment first");
        ++round;
        const QString cardNo = QStringLiteral("H%1").arg(round);
        const QString holderNo = QStringLiteral("K50%1").arg(round);
        TtCst_CardRec card = numberOnlyCard(cardNo);
        db().exec(QStringLiteral("update tCst_Card set sCstNo=:k where sCardNo=:c"), {{"k", holderNo}, {"c", cardNo}});
        card.sCstNo = holderNo;
        const std::function<bool(TdmDatabase&)> pay = [&](TdmDatabase& at) { return payNewOrder(at, card, "20"); };
        const std::function<bool(TdmDatabase&)> issue = [&](TdmDatabase& at) {
            TCardIssueInput in;
            in.customer.sName = QStringLiteral("王五");
            in.card.sCardNo = QStringLiteral("NEW%1").arg(round);
            in.card.nCardType = 1;
            in.deposit = in.cashPart = money("50");
            auto cards = cardchip::NewCardObject(at);
            return TCardIssue(at, *cards).Issue(in);
        };
        const std::function<bool(TdmDatabase&)> add = [&](TdmDatabase& at) { return topUp(at, card, "50"); };
        const std::vector<bool> done = atOnce(
            [](db::Connection& holder) { holder.lockNumbering(QStringLiteral("tCst_CardExchange")); },
            issueFirst ? std::vector{issue, pay, add} : std::vector{pay, issue, add});
        EXPECT_EQ(done, std::vector<bool>({true, true, true})) << dialogs.joined();
        expectNoDeadlockTold();
        EXPECT_EQ(one(QStringLiteral("select count(*) from tCst_Customer where sNo='%1'").arg(holderNo)), "1");
        EXPECT_EQ(balance(row(cardNo)), "130.00");
        expectJournalMatchesRow(cardNo, "100");
    }
}

// A member's change at the member window while another counter tops up one of
// the member's cards, both waiting behind a third connection that holds the
// card: the member window takes the member's cards before the member's row,
// as the top-up does, so one waits for the other. Both are saved.
TEST_P(CardAtOnceOnServer, AMemberChangeAndATopUpOfItsCardNeverDeadlock)
{
    const TtCst_CardRec card = numberCard;
    bool edited = false;
    const std::vector<bool> done = atOnce(
        [](db::Connection& holder) {
            holder.select(QStringLiteral("select sCardNo from tCst_Card where sCardNo='N001' for update"), {},
                          [](const QSqlQuery&) {});
        },
        {[&](TdmDatabase& at) { return topUp(at, card, "50"); }},
        [&] {
            TfrmCst_CustomerEdit edit;
            ASSERT_TRUE(edit.EditCustomer(QStringLiteral("K001")));
            edit.edtName->setText(QStringLiteral("张三丰"));
            std::this_thread::sleep_for(std::chrono::milliseconds(150)); // the top-up waits first
            edit.btnSave->click();
            edited = edit.result() == QDialog::Accepted;
        });
    EXPECT_EQ(done, std::vector<bool>{true}) << dialogs.joined();
    EXPECT_TRUE(edited) << dialogs.joined();
    expectNoDeadlockTold();
    EXPECT_EQ(one("select sName from tCst_Customer where sNo='K001'"), "张三丰");
    EXPECT_EQ(row("N001").sCstName, "张三丰");
    EXPECT_EQ(balance(row("N001")), "150.00");
    expectJournalMatchesRow("N001", "100");
}

INSTANTIATE_TEST_SUITE_P(Server, CardAtOnceOnServer, ::testing::Values(db::Engine::PostgreSQL),
                         testsupport::engineName);

} // namespace
