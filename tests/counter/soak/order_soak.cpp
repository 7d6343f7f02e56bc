// A busy day of two counters on one shop database, on both engines: new
// orders paid in cash or with two shared member cards, unpaid orders paid at
// pickup, storage fees, voids, hand-outs, closes, re-washes and shift closes
// at random, every 50th statement of each counter failing, and on the server
// a counter's link cut now and then. At the end every card row equals its
// journal, every drawer its payments, no order is paid twice, no void order is
// open again and every hook counts what hangs on it.
//
// Long: not part of the default test run. scripts/soak builds and runs it;
// SOAK_ACTIONS sets the actions of each counter (default 400).

#include "tests/counter/sales/PayShop.h"
#include "tests/support/ScriptedDialogs.h"

#include "counter/sales/uAfterSales.h"
#include "counter/sales/uSal_ShiftClose.h"
#include "counter/sales/uSal_TakeClothesSave.h"
#include "counter/tables/uSystSal_RecDetl.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <random>
#include <thread>

namespace {

const QStringList kCards = {QStringLiteral("C101"), QStringLiteral("C102")};
constexpr double kCardStart = 100000;

int actionsPerCounter()
{
    const int n = qEnvironmentVariableIntValue("SOAK_ACTIONS");
    return n > 0 ? n : 400;
}

class Soak : public testsupport::LoggedInShopTest {
protected:
    bool ownDatabase() const override { return true; } // its links may be cut
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        testsupport::fillPayShop(*dm);
        if (HasFatalFailure())
            return;
        testsupport::addShiftCounter(db(), 400, QDateTime::currentDateTime());
        // The garments' service, so that the re-wash lists the garments it washes again.
        db().exec(QStringLiteral("insert into tBas_Service(sServiceNo,sServiceName) values('01','干洗')"));
        db().exec(QStringLiteral("insert into tSal_MoneyBox(nPosNo,cBakAmt,cCash,cTicket,nSts) values(2,100,0,0,1)"));
        for (const QString& card : kCards)
            db().exec(QStringLiteral("insert into tCst_Card(sCardNo,nCardType,cCardCost,cInputCash,cFreeCost,nICCard,"
                                     "sShopNo,nValid,nUpLoad,cSumCost,cSumInput,nExchCount,cCashValue,cInputValue,"
                                     "nValue) values(:c,1,0,:v,0,0,'0001',1,0,0,:v,0,0,0,0)"),
                      {{"c", card}, {"v", kCardStart}});
    }

    QString one(const QString& sql) { return testsupport::rowsOf(db(), sql).value(0); }
    QStringList rows(const QString& sql) { return testsupport::rowsOf(db(), sql); }
};

struct Tally {
    std::atomic<int> done{0}, notDone{0}, errors{0};
};

class Counter {
public:
    Counter(TdmDatabase& dm, unsigned seed) : dm_(dm), c_(dm.adoCnn), rng_(seed) {}

    bool act()
    {
        switch (pick(16)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: return newOrder();
        case 5: return unpaid();
        case 6:
        case 7: return payAtPickup();
        case 8: return storageFee();
        case 9: return voidOrder();
        case 10:
        case 11: return close();
        case 12: return takeOne();
        case 13: return reWash();
        case 14: return TShiftClose(dm_).Run(TShiftCloseMode::PosAndEmployee, 1);
        default: return newOrder();
        }
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    QString anyOrder(const QString& where)
    {
        QStringList docs;
        c_.select(QStringLiteral("select sDocNo from tSal_RecMast where ") + where + QStringLiteral(" order by sDocNo"),
                  {}, [&](const QSqlQuery& q) { docs << db::Connection::readText(q.value(0)); });
        return docs.isEmpty() ? QString() : docs.at(pick(int(docs.size())));
    }
    counter::TtSal_RecMastRec header(const QString& docNo)
    {
        counter::TtSal_RecMastRec h;
        counter::TtSal_RecMast(c_).GetRecord(docNo, h);
        return h;
    }
    aftersales::TActor who() const { return {dm_.PosNo, dm_.OperatorID, dm_.OperatorID}; }

    bool newOrder()
    {
        TSalPaySave s(dm_);
        testsupport::preparePay(s, testsupport::payOrder(1 + pick(3)));
        const Currency due = s.amounts.totals.linesAndExtras();
        if (pick(10) < 6) {
            counter::TtCst_Card(c_).GetRecord(kCards.at(pick(2)), s.card);
            s.cardVerified = true;
            s.amounts.card = due;
        } else {
            s.amounts.cash = due;
        }
        return s.SaveNewOrder();
    }
    bool unpaid()
    {
        TSalPaySave s(dm_);
        testsupport::preparePay(s, testsupport::payOrder(1 + pick(2)));
        return s.SaveUnpaidOrder();
    }
    bool payAtPickup()
    {
        const QString docNo = anyOrder(QStringLiteral("nPayFlag=0 and nIsClose=0"));
        if (docNo.isEmpty())
            return true;
        const counter::TtSal_RecMastRec h = header(docNo);
        TSalPaySave s(dm_);
        TPayOrder o = testsupport::payOrder(h.nClothesQty);
        o.header = h;
        testsupport::preparePay(s, o);
        s.amounts.cash = s.amounts.totals.linesAndExtras();
        return s.SavePickupPayment();
    }
    bool storageFee()
    {
        const QString docNo = anyOrder(QStringLiteral("nPayFlag=1 and nIsClose=0"));
        if (docNo.isEmpty())
            return true;
        TSalPaySave s(dm_);
        s.order.header = header(docNo);
        s.order.header.cKeepCost += 3;
        s.amounts.cash = Currency::fromInt(3);
        return s.SaveExtraCharges();
    }
    bool voidOrder()
    {
        const QString docNo = anyOrder(QStringLiteral("nIsClose=0"));
        if (docNo.isEmpty())
            return true;
        counter::TtSal_RecMastRec h = header(docNo);
        return aftersales::SaveVoid(c_, h, {}, who()).done;
    }
    bool close()
    {
        const QString docNo = anyOrder(QStringLiteral("nIsClose=0 and nPayFlag=1"));
        return docNo.isEmpty() || takeclothes::CloseOrder(c_, docNo, QDateTime::currentDateTime()).ok();
    }
    bool takeOne()
    {
        const QString docNo = anyOrder(QStringLiteral("nIsClose=0 and nPayFlag=1"));
        if (docNo.isEmpty())
            return true;
        const QVariant seq = c_.scalar(
            QStringLiteral("select min(sSeqNo) from tSal_Clothes where sDocNo=:d and nTakeFlag=0"), {{"d", docNo}});
        const QString seqNo = db::Connection::readText(seq);
        return seqNo.isEmpty() ||
               takeclothes::TakeGarment(c_, docNo, seqNo, QDateTime::currentDateTime()).ok();
    }
    bool reWash()
    {
        const QString docNo = anyOrder(QStringLiteral("nIsClose=1"));
        if (docNo.isEmpty())
            return true;
        counter::TtSal_Clothes garments(c_);
        garments.LoadRecords({QStringLiteral(" where c.sDocNo=:d order by c.sDocNo, c.sSeqNo"), {{"d", docNo}}});
        counter::TtSal_RecDetl lineTable(c_);
        lineTable.LoadRecords({QStringLiteral(" where d.sDocNo=:d order by d.sDocNo, d.sSeqNo"), {{"d", docNo}}});
        std::vector<counter::TtSal_ClothesRec> g;
        std::vector<counter::TtSal_RecDetlRec> l;
        for (auto& r : garments.Records)
            g.push_back(*r);
        for (auto& r : lineTable.Records)
            l.push_back(*r);
        if (g.empty() || g.size() != l.size())
            return true;
        counter::TtSal_RecMastRec h = header(docNo);
        return aftersales::SaveReWash(c_, h, l, g, {pick(int(g.size()))}, {}, who()).done;
    }

    TdmDatabase& dm_;
    db::Connection& c_;
    std::mt19937 rng_;
};

void counterDay(const testsupport::ShopDb& shop, int posNo, unsigned seed, Tally& tally)
{
    TdmDatabase dm(shop.folder());
    if (!dm.adoCnn.open(shop.settings())) {
        ++tally.errors;
        return;
    }
    dm.PosNo = posNo;
    dm.ShopNo = QStringLiteral("0001");
    dm.OperatorID = QStringLiteral("001");
    dm.cCostValue = Currency::fromInt(10);
    int statements = 0;
    dm.adoCnn.setStatementHook(
        [&](const QString&) { return ++statements % 50 == 0 ? QStringLiteral("injected fault") : QString(); });
    Counter counter(dm, seed);
    for (int i = 0, n = actionsPerCounter(); i < n; ++i) {
        try {
            (counter.act() ? tally.done : tally.notDone)++;
        } catch (const std::exception&) {
            ++tally.errors; // a read outside an action met a fault or a cut link
        }
    }
}

// Cuts one link of the counters at random moments until told to stop.
void cutLinks(const testsupport::ShopDb& shop, int keepPid, std::atomic<bool>& stop, std::atomic<int>& cuts)
{
    db::Connection c;
    if (!c.open(shop.settings()))
        return;
    std::mt19937 rng(7);
    while (!stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 400)(rng)));
        try {
            c.select(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where "
                                    "datname = current_database() and pid <> pg_backend_pid() and pid <> :keep "
                                    "order by random() limit 1"),
                     {{"keep", keepPid}}, [&](const QSqlQuery&) { ++cuts; });
        } catch (const db::Error&) {
        }
    }
}

TEST_P(Soak, BusyDayOfTwoCounters)
{
    testsupport::ScriptedDialogs dialogs;
    Tally tally;
    std::atomic<bool> stop{false};
    std::atomic<int> cuts{0};
    const bool server = GetParam() == db::Engine::PostgreSQL;
    const int ownPid = server ? db::Connection::readInt(db().scalar(QStringLiteral("select pg_backend_pid()"))) : 0;
    std::thread killer;
    if (server)
        killer = std::thread([&] { cutLinks(shop(), ownPid, stop, cuts); });
    std::thread a([&] { counterDay(shop(), 1, 11, tally); });
    std::thread b([&] { counterDay(shop(), 2, 22, tally); });
    a.join();
    b.join();
    stop = true;
    if (killer.joinable())
        killer.join();
    std::cout << "actions done " << tally.done << ", refused or failed " << tally.notDone << ", reads failed "
              << tally.errors << ", links cut " << cuts << ", orders " << one("select count(*) from tSal_RecMast").toStdString()
              << ", shift closes " << one("select count(*) from tSal_Record").toStdString() << std::endl;
    EXPECT_GT(tally.done, actionsPerCounter());

    // Every card row equals its journal.
    for (const QString& card : kCards) {
        const double spent =
            one(QStringLiteral("select coalesce(sum(cCashPay + cFreeCost),0) from tCst_CardExchange where "
                               "sCardNo='%1' and nFlag=2")
                    .arg(card))
                .toDouble();
        const double balance =
            one(QStringLiteral("select cInputCash + cFreeCost from tCst_Card where sCardNo='%1'").arg(card)).toDouble();
        EXPECT_NEAR(balance, kCardStart - spent, 0.005) << card.toStdString();
        const QString last = one(QStringLiteral("select cLeftAmt from tCst_CardExchange where sCardNo='%1' order by "
                                                "sExchID desc limit 1")
                                     .arg(card));
        if (!last.isEmpty())
            EXPECT_NEAR(last.toDouble(), balance, 0.005) << card.toStdString();
    }
    // Every drawer holds its payments, less what voids gave back and what the
    // saved shifts counted.
    for (int pos : {1, 2}) {
        const double paid =
            one(QStringLiteral("select coalesce(sum(cAmt),0) from tSal_Payment where nPayType=2 and nPosNo=%1").arg(pos))
                .toDouble();
        const double given =
            one(QStringLiteral("select coalesce(sum(m.cCash),0) from tSal_CancelMast v inner join tSal_RecMast m on "
                               "m.sDocNo=v.sSalNo where v.nPosNo=%1")
                    .arg(pos))
                .toDouble();
        const double counted =
            one(QStringLiteral("select coalesce(sum(cTotalCash),0) from tSal_Record where nPos=%1").arg(pos)).toDouble();
        const double drawer = one(QStringLiteral("select cCash from tSal_MoneyBox where nPosNo=%1").arg(pos)).toDouble();
        EXPECT_NEAR(drawer, paid - given - counted, 0.005) << "POS " << pos;
    }
    // No order paid twice: its payment lines are what its header says it took.
    EXPECT_EQ(rows("select m.sDocNo from tSal_RecMast m where abs(coalesce((select sum(p.cAmt) from tSal_Payment p "
                   "where p.sDocNo = m.sDocNo),0) - (m.cCash + m.cCardPay + m.cTicketCost + m.cCredit + m.cPDAPay)) "
                   "> 0.005"),
              QStringList());
    // A void order stays void and is voided once.
    EXPECT_EQ(rows("select v.sSalNo from tSal_CancelMast v inner join tSal_RecMast m on m.sDocNo = v.sSalNo "
                   "where m.nIsClose <> -1"),
              QStringList());
    EXPECT_EQ(rows("select sSalNo from tSal_CancelMast group by sSalNo having count(*) > 1"), QStringList());
    // Every hook counts the garments of open orders still hanging on it.
    EXPECT_EQ(rows("select h.nHookNo, h.nQty from tBas_HangPoint h where h.nQty <> (select count(*) from "
                   "tSal_Clothes c inner join tSal_RecMast m on m.sDocNo = c.sDocNo where c.sStkNo = h.sStkNo and "
                   "c.nHookNo = h.nHookNo and c.nTakeFlag = 0 and m.nIsClose = 0)"),
              QStringList())
        << rows("select c.nHookNo, c.sDocNo, c.sSeqNo, c.nTakeFlag, m.nIsClose, m.nPayFlag from tSal_Clothes c "
                "inner join tSal_RecMast m on m.sDocNo = c.sDocNo where c.nHookNo between 1 and 6 order by c.nHookNo")
               .join(u' ')
               .toStdString();
}

RUN_ON_BOTH_ENGINES(Soak);

} // namespace
