// Saving orders from the till on both engines: the rows each save leaves,
// hooks and tag ranges, the card and its journal, every statement of a save
// failing in turn (nothing of the action stays, the drawer and card rows and
// the card itself are unchanged), and two counters saving at once.

#include "tests/counter/sales/PayShop.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/FakeCardDevice.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ScriptedDialogs.h"

#include "counter/tables/uSystBas_BarcodeSet.h"
#include "schema/DemoShop.h"
#include "tests/support/BareOrderSave.h"

#include <QSqlRecord>
#include <thread>

// Readable failures: texts as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using testsupport::FailNthStatement;
using testsupport::FakeCardDevice;
using testsupport::ScriptedDialogs;

namespace {

Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

class PaySave : public testsupport::PayShopTest {
protected:
    // Every row of a select, one text line per row.
    QStringList rows(const QString& sql) { return testsupport::rowsOf(db(), sql); }
    QString one(const QString& sql) { return rows(sql).value(0); }

    // What a failed save must leave as it was.
    QStringList state()
    {
        QStringList s;
        for (const char* t :
             {"tSal_RecMast order by sDocNo", "tSal_Clothes order by sSeqNo", "tSal_RecDetl order by sSeqNo",
              "tSal_ServicePlus order by sSeqNo", "tSal_Payment order by sDocNo,nIndexNo",
              "tCst_CardExchange order by sExchID", "tSal_ClothesPhoto order by sSeqNo", "tCst_Customer order by sNo",
              "tSal_MoneyBox order by nPosNo", "tCst_Card order by sCardNo", "tBas_HangPoint order by nHookNo",
              "tBas_Store order by sStkNo", "tSys_DocSet order by nSuffixStart"})
            s << rows(QStringLiteral("select * from ") + QString::fromLatin1(t));
        return s;
    }

    counter::TtCst_CardRec chipCard()
    {
        counter::TtCst_Card cards(db());
        counter::TtCst_CardRec r;
        EXPECT_TRUE(cards.GetRecord(QStringLiteral("C001"), r));
        return r;
    }

    testsupport::FixedClock clock{QDateTime(QDate(2026, 5, 10), QTime(9, 30))};
    ScriptedDialogs dialogs;
};

TEST_P(PaySave, NewOrderInCashLeavesEveryRow)
{
    TSalPaySave s(*dm);
    TPayOrder o = testsupport::payOrder(2);
    counter::TtSal_ServicePlusRec extra;
    extra.sPlusNo = QStringLiteral("01");
    extra.cPrice = Currency::fromInt(5);
    extra.nQty = 1;
    o.extras[0].push_back(extra);
    o.lines[0].cPlusCost = Currency::fromInt(5);
    o.photos.push_back({QString(), QStringLiteral("P-002"), QByteArray("BM")});
    testsupport::preparePay(s, o);
    s.amounts.cash = money("45");
    s.amounts.change = money("5");
    s.typedName = QStringLiteral("李四");
    ASSERT_TRUE(s.SaveNewOrder()) << dialogs.texts().size();

    EXPECT_EQ(one("select sDocNo,sCstName,nClothesQty,nPayType,nPayFlag,nPayTime,nIsClose,sRecvEmployee,nPos,"
                  "cCash,cCardPay,cTotalAmt,cPlusCost,cTotalCost,cFavAmt,cRatioAmt,cDisAmt,sCardNo from tSal_RecMast"),
              "A0001|李四|2|2|1|0|0|001|1|45|0|45|5|45|0|0|0|");
    EXPECT_EQ(db::Connection::readDateTime(db().scalar("select dtPlanDate from tSal_RecMast")), s.planDate);
    EXPECT_EQ(rows("select sDocNo,sSeqNo,sStkNo,nHookNo,nHangFlag from tSal_Clothes order by sSeqNo"),
              QStringList({"A0001|A0001-001|S1|1|1", "A0001|A0001-002|S1|1|1"}));
    EXPECT_EQ(rows("select sDocNo,sSeqNo,cServicePrice from tSal_RecDetl order by sSeqNo"),
              QStringList({"A0001|A0001-001|20", "A0001|A0001-002|20"}));
    EXPECT_EQ(one("select sDocNo,sSeqNo,sPlusNo,cPrice,nQty from tSal_ServicePlus"), "A0001|A0001-001|01|5|1");
    EXPECT_EQ(one("select sDocNo,nIndexNo,nPosNo,nPayType,sCardNo,nInputType,cAmt,sEmployeeID from tSal_Payment"),
              "A0001|1|1|2||-1|45|001");
    EXPECT_EQ(one("select cBakAmt,cCash,cTicket from tSal_MoneyBox"), "100|52|3");
    EXPECT_EQ(one("select nQty,nHangFlag,sDocNo from tBas_HangPoint where nHookNo=1"), "2|1|A0001");
    EXPECT_EQ(one("select sDocNo,sSeqNo from tSal_ClothesPhoto"), "A0001|A0001-002")
        << "a photo follows its garment to the final tag number";

    TSalPaySave second(*dm);
    testsupport::preparePay(second, testsupport::payOrder(1));
    second.amounts.voucher = money("20");
    ASSERT_TRUE(second.SaveNewOrder());
    EXPECT_EQ(rows("select sDocNo,nIndexNo,nPayType from tSal_Payment order by sDocNo"),
              QStringList({"A0001|1|2", "A0002|1|0"}));
    EXPECT_EQ(one("select cCash,cTicket from tSal_MoneyBox"), "52|23");
}

TEST_P(PaySave, CardPaymentWritesJournalRowCustomerAndCard)
{
    FakeCardDevice device;
    device.card = chipCard();
    QString sms;
    TdmDatabase::SetSmsNotifier([&](const QString& text, const QString& mobile, int mode) {
        sms = text + "|" + mobile + "|" + QString::number(mode);
    });
    TSalPaySave s(*dm);
    testsupport::preparePay(s, testsupport::payOrder(3));
    s.card = *device.card;
    s.cardVerified = true;
    s.amounts.card = money("50");
    s.amounts.cash = money("10");
    const bool saved = s.SaveNewOrder();
    TdmDatabase::SetSmsNotifier({});
    ASSERT_TRUE(saved) << (dialogs.texts().empty() ? "" : dialogs.texts().back().toStdString());

    EXPECT_EQ(one("select sCardNo,nCardType,cCashPay,cFreeCost,nFlag,cLeftAmt,sDocNo,sNewShopNo,sShopNo,nPos "
                  "from tCst_CardExchange"),
              "C001|1|30|20|2|20|A0001|0001|0001|1");
    EXPECT_EQ(one("select cInputCash,cFreeCost,cSumCost,nExchCount,nValue,nValid from tCst_Card"), "0|20|50|1|6|1");
    EXPECT_EQ(one("select sNo,sName,sTel1 from tCst_Customer"), "K001|张三|13800000000");
    EXPECT_EQ(rows("select nIndexNo,nPayType,sCardNo,cAmt from tSal_Payment order by nIndexNo"),
              QStringList({"1|1|C001|50", "2|2||10"}));
    EXPECT_EQ(one("select nPayType,sCardNo from tSal_RecMast"), "1|C001");
    ASSERT_EQ(device.written.size(), 1u);
    EXPECT_EQ(device.card->cInputCash, 0);
    EXPECT_EQ(device.card->cFreeCost, 20);
    EXPECT_EQ(sms, "您的卡号C001消费50.00元,卡内余额20.00元,26-05-10|13800000000|1");
}

TEST_P(PaySave, CardNeedsItsPasswordWhenThePosAsksForIt)
{
    dm->VerifyCardPassword = 1;
    TSalPaySave s(*dm);
    testsupport::preparePay(s, testsupport::payOrder(1));
    s.card = chipCard();
    s.card.nICCard = 0; // found by number
    s.amounts.card = money("20");
    EXPECT_FALSE(s.SaveNewOrder());
    EXPECT_TRUE(rows("select * from tSal_RecMast").isEmpty());
}

TEST_P(PaySave, EveryFailingStatementLeavesNothing)
{
    FakeCardDevice device;
    device.card = chipCard();
    const counter::TtCst_CardRec cardBefore = *device.card;
    auto newOrder = [&](TSalPaySave& s) {
        testsupport::preparePay(s, testsupport::payOrder(2));
        s.order.photos.push_back({QString(), QStringLiteral("P-001"), QByteArray("BM")});
        s.card = *device.card;
        s.cardVerified = true;
        s.amounts.card = money("25");
        s.amounts.cash = money("10");
        s.amounts.voucher = money("5");
        return s.SaveNewOrder();
    };
    const QStringList before = state();
    int statements = 0;
    {
        // The save once inside a transaction rolled back, to count its statements.
        db::Transaction outer(dm->adoCnn);
        FailNthStatement count(dm->adoCnn, 0);
        TSalPaySave s(*dm);
        ASSERT_TRUE(newOrder(s));
        // and the begin and commit of its own transaction
        statements = count.seen() + 2;
        outer.rollback();
    }
    device.card = cardBefore;
    device.written.clear();
    ASSERT_GT(statements, 10);
    for (int n = 1; n <= statements; ++n) {
        TSalPaySave s(*dm);
        bool saved;
        dialogs.messages.clear();
        {
            FailNthStatement fault(dm->adoCnn, n);
            saved = newOrder(s);
        }
        EXPECT_FALSE(saved) << "statement " << n;
        // The save's own message says why, and no box came before it.
        ASSERT_EQ(dialogs.messages.size(), 1u) << "statement " << n << ": " << dialogs.joined();
        EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("injected fault")))
            << "statement " << n << ": " << dialogs.messages[0].text.toStdString();
        EXPECT_EQ(state(), before) << "statement " << n;
        EXPECT_EQ(device.card->cInputCash, cardBefore.cInputCash) << "statement " << n;
        EXPECT_EQ(device.card->cFreeCost, cardBefore.cFreeCost) << "statement " << n;
    }
    device.failWriteAt = device.writes + 1;
    TSalPaySave s(*dm);
    EXPECT_FALSE(newOrder(s));
    // The refused write may have changed the chip half way: its old image goes back.
    EXPECT_TRUE(dialogs.shown(QStringLiteral("支付失败：写卡失败\n卡内金额已恢复为支付前的金额")));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(device.card->cInputCash, cardBefore.cInputCash);
}

// The causes a shop meets, carried by the engine's own text on the commit,
// for a sale in cash and a sale on the card: the clerk reads the cause in
// Chinese, then the engine's text (not after a wait for another counter:
// the cause says it all), and nothing of the sale stays.
TEST_P(PaySave, ARefusedCommitTellsItsCauseAndLeavesNothing)
{
    const struct {
        const char* engineText;
        const char* cause;
        bool engineTextShown = true;
    } causes[] = {
        {"database or disk is full", "磁盘空间已满"},
        {"FATAL:  terminating connection due to administrator command", "服务器已断开"},
        {"canceling statement due to lock timeout", "释放数据超时", false},
        {"ERROR:  deadlock detected", "死锁"},
        {"value too long for type character varying(20)", "超过了允许的长度"},
    };
    FakeCardDevice device;
    device.card = chipCard();
    const counter::TtCst_CardRec cardBefore = *device.card;
    const QStringList before = state();
    for (const auto& c : causes)
        for (const bool onCard : {false, true}) {
            SCOPED_TRACE(std::string(c.engineText) + (onCard ? " / card" : " / cash"));
            TSalPaySave s(*dm);
            testsupport::preparePay(s, testsupport::payOrder(2));
            if (onCard) {
                s.card = *device.card;
                s.cardVerified = true;
                s.amounts.card = money("40");
            } else {
                s.amounts.cash = money("40");
            }
            dialogs.messages.clear();
            dm->adoCnn.setStatementHook([&](const QString& sql) {
                return sql == QStringLiteral("COMMIT") ? QString::fromLatin1(c.engineText) : QString();
            });
            const bool saved = s.SaveNewOrder();
            dm->adoCnn.setStatementHook({});
            EXPECT_FALSE(saved);
            ASSERT_EQ(dialogs.messages.size(), 1u);
            const QString text = dialogs.messages[0].text;
            EXPECT_TRUE(text.startsWith(QStringLiteral("支付失败："))) << text.toStdString();
            const qsizetype cause = text.indexOf(QString::fromUtf8(c.cause));
            EXPECT_GT(cause, 0) << text.toStdString();
            if (c.engineTextShown)
                EXPECT_GT(text.indexOf(QString::fromLatin1(c.engineText)), cause) << text.toStdString();
            else
                EXPECT_FALSE(text.contains(QStringLiteral("canceling"))) << text.toStdString();
            EXPECT_EQ(state(), before);
            EXPECT_EQ(device.card->cInputCash, cardBefore.cInputCash);
        }
}

TEST_P(PaySave, PickupPaymentKeepsTheOrderAndFailsWhole)
{
    FakeCardDevice device;
    device.card = chipCard();
    const counter::TtCst_CardRec cardBefore = *device.card;
    {
        TSalPaySave unpaid(*dm);
        testsupport::preparePay(unpaid, testsupport::payOrder(2));
        ASSERT_TRUE(unpaid.SaveUnpaidOrder());
    }
    EXPECT_EQ(one("select nPayFlag,nPayTime,nPayType,cCash,cFavAmt from tSal_RecMast"), "0|1|-1|0|0");
    EXPECT_TRUE(rows("select * from tSal_Payment").isEmpty());
    db().exec("update tSal_RecMast set nLoseFlag=1,cKeepCost=6,nKeepDays=3");
    counter::TtSal_RecMast heads(db());
    counter::TtSal_RecMastRec header;
    ASSERT_TRUE(heads.GetRecord(QStringLiteral("A0001"), header));

    auto pay = [&](TSalPaySave& s) {
        TPayOrder o = testsupport::payOrder(2);
        o.header = header;
        testsupport::preparePay(s, o);
        s.card = *device.card;
        s.cardVerified = true;
        s.amounts.card = money("26");
        s.amounts.cash = money("20");
        return s.SavePickupPayment();
    };
    const QStringList before = state();
    int statements = 0;
    {
        db::Transaction outer(dm->adoCnn);
        FailNthStatement count(dm->adoCnn, 0);
        TSalPaySave s(*dm);
        ASSERT_TRUE(pay(s));
        // and the begin and commit of its own transaction
        statements = count.seen() + 2;
        outer.rollback();
    }
    device.card = cardBefore;
    for (int n = 1; n <= statements; ++n) {
        TSalPaySave s(*dm);
        FailNthStatement fault(dm->adoCnn, n);
        EXPECT_FALSE(pay(s)) << "statement " << n;
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(device.card->cInputCash, cardBefore.cInputCash);

    TSalPaySave s(*dm);
    ASSERT_TRUE(pay(s));
    EXPECT_EQ(one("select nPayFlag,nPayTime,nLoseFlag,cKeepCost,nKeepDays,sRecvEmployee,sCardNo,cCash,cCardPay "
                  "from tSal_RecMast"),
              QStringLiteral("1|1|1|6|3|%1|C001|20|26").arg(header.sRecvEmployee));
    EXPECT_EQ(db::Connection::readDateTime(db().scalar("select dtPlanDate from tSal_RecMast")), header.dtPlanDate);
    EXPECT_EQ(one("select nValue from tCst_Card"), "2") << "points on the cash only";
}

TEST_P(PaySave, ExtraChargesAddToThePaidOrder)
{
    TSalPaySave paid(*dm);
    testsupport::preparePay(paid, testsupport::payOrder(1));
    paid.amounts.cash = money("20");
    ASSERT_TRUE(paid.SaveNewOrder());
    TSalPaySave fee(*dm);
    fee.order = paid.order;
    fee.amounts.cash = money("4");
    fee.amounts.bankCard = money("2");
    ASSERT_TRUE(fee.SaveExtraCharges());
    EXPECT_EQ(one("select cCash,cCredit,nPayFlag from tSal_RecMast"), "24|2|1");
    EXPECT_EQ(rows("select nIndexNo,nPayType,cAmt from tSal_Payment order by nIndexNo"),
              QStringList({"1|2|20", "2|2|4", "3|3|2"}));
    EXPECT_EQ(one("select cCash from tSal_MoneyBox"), "31");
}

TEST_P(PaySave, HooksRunsAndFallbacks)
{
    struct Case {
        const char* name;
        const char* occupied; // hooks already holding another order
        int garments;
        const char* hooks; // nQty|nHangFlag of hooks 1-6 afterwards
        bool saved;
    };
    const Case cases[] = {
        {"run of three for seven garments", "", 7, "3|0 3|0 1|1 0|1 0|1 0|1", true},
        {"run after an occupied hook", "3", 7, "0|1 0|1 1|1 3|0 3|0 1|1", true},
        {"no run: one hook at a time", "2 4 6", 4, "3|0 1|1 1|1 1|1 0|1 1|1", true},
        {"every hook taken", "1 2 3 4 5 6", 1, "1|1 1|1 1|1 1|1 1|1 1|1", false},
    };
    for (const Case& c : cases) {
        db().exec("update tBas_HangPoint set nQty=0,nHangFlag=1,sDocNo=''");
        db().exec("update tBas_Store set nLastHook=0");
        db().exec("delete from tSal_Clothes");
        db().exec("delete from tSal_RecDetl");
        db().exec("delete from tSal_RecMast");
        for (const QString& h : QString::fromLatin1(c.occupied).split(u' ', Qt::SkipEmptyParts))
            db().exec("update tBas_HangPoint set nQty=1,sDocNo='X' where nHookNo=:h", {{"h", h.toInt()}});
        dialogs.messages.clear();
        TSalPaySave s(*dm);
        testsupport::preparePay(s, testsupport::payOrder(c.garments));
        EXPECT_EQ(s.SaveUnpaidOrder(), c.saved) << c.name;
        QStringList hooks;
        for (const QString& r : rows("select nQty,nHangFlag from tBas_HangPoint order by nHookNo"))
            hooks << r;
        EXPECT_EQ(hooks.join(u' '), QString::fromLatin1(c.hooks)) << c.name;
        if (!c.saved) {
            EXPECT_EQ(dialogs.texts(),
                      std::vector<QString>({QStringLiteral("支付失败：挂衣失败\n原因：挂衣号已经满，请重新设置")}));
            EXPECT_TRUE(rows("select * from tSal_RecMast").isEmpty());
        }
    }
}

TEST_P(PaySave, OnlyTheRangeATagCameFromAdvances)
{
    db().exec("update tSys_DocSet set nClotherType=1,sClothesPrefix='B',nClothesSuff=4");
    db().exec("insert into tBas_BarcodeSet(nPosNo,nSeqNo,nStartNo,nEndNo) values(1,1,100,199)");
    db().exec("insert into tBas_BarcodeSet(nPosNo,nSeqNo,nStartNo,nEndNo) values(1,2,500,500)");
    db().exec("insert into tBas_BarcodeSet(nPosNo,nSeqNo,nStartNo,nEndNo) values(2,1,700,799)");
    TSalPaySave s(*dm);
    testsupport::preparePay(s, testsupport::payOrder(3));
    ASSERT_TRUE(s.SaveUnpaidOrder());
    EXPECT_EQ(rows("select sSeqNo from tSal_Clothes order by sSeqNo"), QStringList({"B0100", "B0101", "B0500"}));
    EXPECT_EQ(rows("select nPosNo,nSeqNo,nStartNo from tBas_BarcodeSet order by nPosNo,nSeqNo"),
              QStringList({"1|1|102", "1|2|501", "2|1|700"}));
    db().exec("update tBas_BarcodeSet set nStartNo=200 where nPosNo=1 and nSeqNo=1");
    TSalPaySave none(*dm);
    testsupport::preparePay(none, testsupport::payOrder(1));
    EXPECT_FALSE(none.SaveUnpaidOrder());
    EXPECT_TRUE(dialogs.shown(QStringLiteral("支付失败：生成条码失败")));
}

// A card read by its number is its row, and another shop's row of it is that
// shop's copy, which no movement made here reaches: paying with such a card
// of another issuing shop is refused whatever the foreign-card setting
// allows, and nothing of the order stays. A chip card of another shop keeps
// the foreign-card rules.
TEST_P(PaySave, ACardReadByItsNumberPaysOnlyAtTheShopThatIssuedIt)
{
    struct Case {
        const char* name;
        int medium;
        const char* issuer;
        bool saved;
    } cases[] = {
        {"number-only card of another shop", 0, "0002", false},
        {"number-only card of this shop", 0, "0001", true},
        {"chip card of another shop", 1, "0002", true},
    };
    dm->nFreeFlag = 2; // other shops' cards taken as this shop's own
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec("delete from tSal_RecMast");
        db().exec("delete from tCst_CardExchange");
        db().exec("update tCst_Card set sShopNo = :s, nICCard = :m, cInputCash = 30, nExchCount = 0",
                  {{"s", QString::fromLatin1(c.issuer)}, {"m", c.medium}});
        testsupport::FakeCardDevice device;
        counter::TtCst_CardRec card;
        ASSERT_TRUE(counter::TtCst_Card(db()).GetRecord(QStringLiteral("C001"), card));
        if (c.medium != 0)
            device.card = card;
        dialogs.messages.clear();
        TSalPaySave s(*dm);
        testsupport::preparePay(s, testsupport::payOrder(1));
        s.card = card;
        s.cardVerified = true;
        s.amounts.card = Currency::fromInt(20);
        EXPECT_EQ(s.SaveNewOrder(), c.saved);
        EXPECT_EQ(db().scalar("select count(*) from tCst_CardExchange").toInt(), c.saved ? 1 : 0);
        EXPECT_EQ(db().scalar("select count(*) from tSal_RecMast").toInt(), c.saved ? 1 : 0);
        EXPECT_EQ(db::Connection::readCurrency(db().scalar("select cInputCash from tCst_Card")),
                  Currency::fromInt(c.saved ? 10 : 30));
        if (!c.saved) {
            EXPECT_NE(dialogs.joined().find("非芯片卡只能在发卡店使用（此卡由0002店发行）"), std::string::npos)
                << dialogs.joined();
        }
    }
}

RUN_ON_BOTH_ENGINES(PaySave);

// The statements a new cash order sends, held against the bare transaction
// that makes the same writes: the save adds only the reads named here, so a
// statement added to the save shows up in this list. On the server it waits
// for no more answers than the bare transaction: the reads it adds go in the
// round trips of statements it sends anyway.
class PaySaveStatements : public testsupport::LoggedInShopTest {};

TEST_P(PaySaveStatements, TheBareTransactionAndTheReadsTheSaveNeeds)
{
    schema::fillDemoShop(db());
    dm->PosNo = schema::kDemoPosNo;
    dm->ShopNo = QString::fromLatin1(schema::kDemoShopNo);
    dm->OperatorID = QString::fromLatin1(schema::kDemoOperatorId);
    dm->LoadAllSettings();
    constexpr int kGarments = 3;
    const TPayOrder order = testsupport::demoShopOrder(dm->adoCnn, kGarments);
    const bool server = GetParam() == db::Engine::PostgreSQL;
    const testsupport::BareOrderSave bare(GetParam());
    QStringList expected = bare.statements(kGarments);
    // The clock check before the save, then, inside it, the shift gate (the
    // server's only) and the hang step, which is read fresh on every use: on
    // the server it goes with the gate and the number's read.
    const QString hangStep = QStringLiteral("Select nHang from tSys_GeneralSet");
    expected.insert(0, QStringLiteral("select dtYmd from tSal_MoneyBox where nPosNo=:nPosNo"));
    if (server) {
        expected.insert(2, QStringLiteral("lock table tSal_Record in row share mode"));
        expected.insert(3, hangStep);
    } else {
        expected.insert(expected.indexOf(bare.header) + 1, hangStep);
    }

    for (int save = 1; save <= 2; ++save) { // the first with a drawer row to make
        TSalPaySave s(*dm);
        testsupport::prepareCashSave(s, order);
        QStringList sent;
        dm->adoCnn.setStatementHook([&](const QString& sql) {
            sent << sql;
            return QString();
        });
        const int roundTripsBefore = dm->adoCnn.roundTrips();
        ASSERT_TRUE(s.SaveNewOrder());
        const int roundTrips = dm->adoCnn.roundTrips() - roundTripsBefore;
        dm->adoCnn.setStatementHook({});
        if (save == 1)
            continue;
        EXPECT_EQ(sent, expected);
        if (server) {
            EXPECT_EQ(roundTrips, bare.statements(kGarments).size());
        }
    }
    EXPECT_EQ(testsupport::rowsOf(db(), "select sDocNo,nIndexNo from tSal_Payment order by sDocNo"),
              QStringList({"AA00001|1", "AA00002|1"}));
}

RUN_ON_BOTH_ENGINES(PaySaveStatements);

// Two counters saving at once on the shop server: distinct order numbers,
// payment lines and hooks.
class PaySaveTwoCounters : public PaySave {};

TEST_P(PaySaveTwoCounters, DistinctNumbersAndHooks)
{
    constexpr int kEach = 3;
    auto counterThread = [&](QString& error) {
        try {
            TdmDatabase other(shop().folder());
            if (!other.adoCnn.open(shop().settings()))
                throw db::Error(other.adoCnn.lastError());
            other.PosNo = 1;
            other.ShopNo = dm->ShopNo;
            other.OperatorID = dm->OperatorID;
            for (int i = 0; i < kEach; ++i) {
                TSalPaySave s(other);
                testsupport::preparePay(s, testsupport::payOrder(1));
                s.amounts.cash = money("20");
                if (!s.SaveNewOrder())
                    error = QStringLiteral("a save failed");
            }
        } catch (const db::Error& e) {
            error = e.text();
        }
    };
    QString e1, e2;
    std::thread a([&] { counterThread(e1); });
    std::thread b([&] { counterThread(e2); });
    a.join();
    b.join();
    EXPECT_TRUE(e1.isEmpty()) << e1.toStdString();
    EXPECT_TRUE(e2.isEmpty()) << e2.toStdString();
    EXPECT_EQ(one("select count(distinct sDocNo) from tSal_RecMast"), QString::number(2 * kEach));
    EXPECT_EQ(one("select count(*) from tSal_Payment"), QString::number(2 * kEach));
    // Each hook counts exactly the garments hanging on it, one order per hook.
    EXPECT_TRUE(rows("select h.nHookNo from tBas_HangPoint h where h.nQty <> (select count(*) from tSal_Clothes c "
                     "where c.sStkNo=h.sStkNo and c.nHookNo=h.nHookNo)")
                    .isEmpty());
    EXPECT_EQ(one("select count(distinct sDocNo) from tBas_HangPoint where sDocNo<>''"), "6");
    EXPECT_EQ(one("select cCash from tSal_MoneyBox"), QString::number(7 + 20 * 2 * kEach));
}

// A counter adding charges to one order holds its transaction open, its
// payment line written; a second counter adds charges to another order
// meanwhile and is through before the first goes on: the lines are numbered
// under their order's lock, not the payment table's.
TEST_P(PaySaveTwoCounters, ChargesOnAnotherOrderNeverWaitForAnOpenSave)
{
    std::vector<TPayOrder> paid;
    for (int i = 0; i < 2; ++i) {
        TSalPaySave s(*dm);
        testsupport::preparePay(s, testsupport::payOrder(1));
        s.amounts.cash = money("20");
        ASSERT_TRUE(s.SaveNewOrder());
        paid.push_back(s.order);
    }
    QString secondError = QStringLiteral("did not run");
    auto secondCounter = [&] {
        try {
            TdmDatabase other(shop().folder());
            if (!other.adoCnn.open(shop().settings()))
                throw db::Error(other.adoCnn.lastError());
            other.PosNo = dm->PosNo;
            other.ShopNo = dm->ShopNo;
            other.OperatorID = dm->OperatorID;
            TSalPaySave fee(other);
            fee.order = paid[1];
            fee.amounts.cash = money("3");
            secondError = fee.SaveExtraCharges() ? QString() : QStringLiteral("its save failed");
        } catch (const db::Error& e) {
            secondError = e.text();
        }
    };
    // The first counter stops before its drawer (which both share), its
    // payment line sent, until the second is through.
    bool paused = false;
    dm->adoCnn.setStatementHook([&](const QString& sql) {
        if (!paused && sql.startsWith(QStringLiteral("update tSal_MoneyBox"))) {
            paused = true;
            std::thread(secondCounter).join();
        }
        return QString();
    });
    TSalPaySave fee(*dm);
    fee.order = paid[0];
    fee.amounts.cash = money("4");
    const bool firstSaved = fee.SaveExtraCharges();
    dm->adoCnn.setStatementHook({});
    EXPECT_TRUE(paused);
    EXPECT_TRUE(firstSaved);
    EXPECT_TRUE(secondError.isEmpty()) << secondError.toStdString();
    EXPECT_EQ(rows("select sDocNo,nIndexNo,cAmt from tSal_Payment order by sDocNo,nIndexNo"),
              QStringList({paid[0].header.sDocNo + "|1|20", paid[0].header.sDocNo + "|2|4",
                           paid[1].header.sDocNo + "|1|20", paid[1].header.sDocNo + "|2|3"}));
    EXPECT_EQ(one("select cCash from tSal_MoneyBox"), QString::number(7 + 20 * 2 + 4 + 3));
}

// A card sale holds its transaction open, its journal row numbered;
// meanwhile the upload at the back marks an older journal row sent
// and is through before the sale goes on: the journal's numbers are kept by
// a lock of their own, not by a lock of the journal table.
TEST_P(PaySaveTwoCounters, AnOpenCardSaleKeepsOnlyTheJournalsNumbers)
{
    db().exec("insert into tCst_CardExchange(sExchID,sCardNo,nFlag,cCashPay,cFreeCost,nUpLoad) "
              "values('0001260509000001','C001',1,10,0,0)");
    QString markError = QStringLiteral("did not run");
    auto upload = [&] {
        try {
            auto other = shop().openAnother();
            db::Transaction tx(*other);
            other->exec(QStringLiteral("update tCst_CardExchange set nUpLoad=1 where sExchID='0001260509000001'"));
            markError = tx.commit() ? QString() : QStringLiteral("its commit failed");
        } catch (const db::Error& e) {
            markError = e.text();
        }
    };
    bool paused = false;
    dm->adoCnn.setStatementHook([&](const QString& sql) {
        if (!paused && sql.startsWith(QStringLiteral("insert into tCst_CardExchange"), Qt::CaseInsensitive)) {
            paused = true;
            std::thread(upload).join();
        }
        return QString();
    });
    FakeCardDevice device;
    device.card = chipCard();
    TSalPaySave s(*dm);
    testsupport::preparePay(s, testsupport::payOrder(1));
    s.card = *device.card;
    s.cardVerified = true;
    s.amounts.card = money("20");
    const bool saved = s.SaveNewOrder();
    dm->adoCnn.setStatementHook({});
    EXPECT_TRUE(paused);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(markError.isEmpty()) << markError.toStdString();
    EXPECT_EQ(one("select nUpLoad from tCst_CardExchange where sExchID='0001260509000001'"), "1");
    EXPECT_EQ(one("select count(*) from tCst_CardExchange"), "2");
}

INSTANTIATE_TEST_SUITE_P(Server, PaySaveTwoCounters, ::testing::Values(db::Engine::PostgreSQL),
                         testsupport::engineName);

} // namespace
