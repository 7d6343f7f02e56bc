// A busy day of two counters on one shop database, on both engines: new
// orders paid in cash or with shared member cards, unpaid orders paid at
// pickup, storage fees, voids, hand-outs of whole orders and of single
// garments, a void and a hand-out of one order at both counters, re-washes,
// hanging and moving garments, shift closes, card top-ups, issues (some
// empty, for a fee), returns and re-issues (some with a fee), handheld
// imports, member deletes and data clearings, at random, every 50th
// statement of each counter failing, and on the server a counter's link cut
// now and then. Each counter also tops up and pays with a chip card of its
// own kept on its reader, and on the server such a save's COMMIT, or that of
// any other action, goes nowhere now and then (the server then rolls it back
// while the counter does not know), sometimes with the chip taken off the
// reader until the counter has done its next action, as a clerk who did not
// wait would. At the end every card row equals its journal, every chip holds
// what its row holds (no money on a chip that no row accounts for), no card
// row went with money on it, no returned card has a row, every drawer holds
// its payments (and held them after each action of its counter), no order is
// paid twice, no void order is open again or has a garment out, and every
// hook counts what hangs on it. Terminal payments on lost cards, made before
// or after the loss, are each charged or kept at the shop, never lost.
//
// Its short form (150 actions per counter) runs with the other tests;
// scripts/soak runs a long one. SOAK_ACTIONS sets the actions of each
// counter, SOAK_SEED the day's random choices (another number, another day).
// A drawer that parts from its books names the action that parted them.

#include "tests/counter/sales/PayShop.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/StallingRelay.h"

#include "counter/cards/uCardChip.h"
#include "counter/members/uCardHang.h"
#include "counter/members/uCardIssue.h"
#include "counter/members/uCardTopUp.h"
#include "counter/backoffice/uSys_ClearData.h"
#include "counter/members/uCst_Customer.h"
#include "counter/members/uCst_ReNewCard.h"
#include "counter/members/uCst_ReturnCard.h"
#include "counter/members/uMCImport.h"
#include "counter/sales/uAfterSales.h"
#include "counter/sales/uHangHooks.h"
#include "counter/sales/uSal_ShiftClose.h"
#include "counter/sales/uSal_TakeClothesSave.h"
#include "counter/sales/uTransClothes.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "counter/tables/uSystSal_Record.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

namespace {

const QStringList kCards = {QStringLiteral("C101"), QStringLiteral("C102"), QStringLiteral("C103"),
                            QStringLiteral("C104"), QStringLiteral("C105"), QStringLiteral("C106")};
// The chip card each counter keeps on its reader, by POS.
const QStringList kChips = {QStringLiteral("K1"), QStringLiteral("K2")};
constexpr double kCardStart = 100000;

int actionsPerCounter()
{
    const int n = qEnvironmentVariableIntValue("SOAK_ACTIONS");
    return n > 0 ? n : 150;
}

unsigned daySeed() { return unsigned(qEnvironmentVariableIntValue("SOAK_SEED")); }

// The contact readers of the counters, each with its counter's chip card on
// it all day (a counter is known by its shop connection). The chips outlive
// the counters, for the day's last look.
class ChipReaders final : public counter::TCardDevice {
public:
    ChipReaders() { counter::TtCst_Card::SetCardDevice(this); }
    ~ChipReaders() override { counter::TtCst_Card::SetCardDevice(nullptr); }
    // The chips as their rows hold them at the start of the day.
    void load(db::Connection& c)
    {
        for (const QString& no : kChips)
            counter::TtCst_Card(c).GetRecord(no, chips_[no]);
    }
    void putOn(const db::Connection& reader, const QString& cardNo)
    {
        std::lock_guard lock(m_);
        onReader_[&reader] = cardNo;
    }
    void takeOff(const db::Connection& reader)
    {
        std::lock_guard lock(m_);
        onReader_.erase(&reader);
    }
    counter::TtCst_CardRec chip(const QString& cardNo)
    {
        std::lock_guard lock(m_);
        return chips_[cardNo];
    }

    bool IsIcCardPresent(counter::TtCst_Card& c, int, int) override { return !cardOn(c).isEmpty(); }
    int ReadCard(counter::TtCst_Card& c, int, int, counter::TtCst_CardRec& r) override
    {
        std::lock_guard lock(m_);
        const auto it = onReader_.find(&c.Connection);
        if (it == onReader_.end())
            return 0;
        r = chips_[it->second];
        return 5;
    }
    int WriteCard(counter::TtCst_Card& c, int, int, const counter::TtCst_CardRec& r) override
    {
        std::lock_guard lock(m_);
        const auto it = onReader_.find(&c.Connection);
        if (it == onReader_.end() || it->second != r.sCardNo)
            return 0;
        chips_[r.sCardNo] = r;
        return 1;
    }
    bool ClearCard(counter::TtCst_Card&, int, int) override { return false; }
    int ConvertOldCard(counter::TtCst_Card&, int, int, counter::TtCst_CardRec&) override { return 0; }
    bool IsBlankM1Card(counter::TtCst_Card&, int, int) override { return false; }
    bool ClearM1Card(counter::TtCst_Card&, int, int) override { return false; }
    int ReadM1Card(counter::TtCst_Card&, int, int, counter::TtCst_CardRec&) override { return 0; }
    int WriteM1Card(counter::TtCst_Card&, int, int, counter::TtCst_CardRec&) override { return 0; }
    bool WriteGarmentTag(counter::TtCst_Card&, int, int, const QString&) override { return false; }
    void ReadGarmentTag(counter::TtCst_Card&, int, int, QString&) override {}

private:
    QString cardOn(counter::TtCst_Card& c)
    {
        std::lock_guard lock(m_);
        const auto it = onReader_.find(&c.Connection);
        return it == onReader_.end() ? QString() : it->second;
    }
    std::mutex m_;
    std::map<const db::Connection*, QString> onReader_;
    std::map<QString, counter::TtCst_CardRec> chips_;
};

// A drawer and what its POS's rows say it holds: its payments and the cash
// of its card desk (top-ups, issues, returns), less what its voids gave back
// and what its saved shifts counted. Only the counter of that POS writes
// either, so after each of its actions the two still agree.
struct Books {
    double drawer = 0, rows = 0;
    double gap() const { return drawer - rows; }
};

Books booksOf(db::Connection& c, int pos)
{
    Books b;
    c.select(QStringLiteral(
                 "select (select cCash from tSal_MoneyBox where nPosNo=:p), "
                 "(select coalesce(sum(cAmt),0) from tSal_Payment where nPayType=2 and nPosNo=:p) + "
                 "(select coalesce(sum(case when nFlag=9 then cCashPay else coalesce(cCash,0) + "
                 "coalesce(cCardAmt,0) end),0) from tCst_CardExchange where nFlag in (0,1,9) and nPos=:p) - "
                 "(select coalesce(sum(m.cCash),0) from tSal_CancelMast v inner join tSal_RecMast m on "
                 "m.sDocNo=v.sSalNo where v.nPosNo=:p) - "
                 "(select coalesce(sum(cTotalCash),0) from tSal_Record where nPos=:p)"),
             {{"p", pos}}, [&](const QSqlQuery& q) {
                 b.drawer = db::Connection::readDouble(q.value(0));
                 b.rows = db::Connection::readDouble(q.value(1));
             });
    return b;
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
        db().exec(QStringLiteral("insert into tSal_MoneyBox(nPosNo,cBakAmt,cCash,cTicket,dtYmd,nSts) "
                                 "values(2,100,0,0,:d,1)"),
                  {{"d", QDateTime::currentDateTime()}});
        // A second storage place that garments are moved to and fro.
        db().exec(QStringLiteral("insert into tBas_Store(sStkNo,sStkName,nStartPoint,nEndPoint,nCanHangQty,nAutoBelt,"
                                 "nWaitLong,nPointQty,nBeltFlag,nCom,nLastHook,nType) "
                                 "values('S2','二号架',1,100,3,0,0,100,0,0,0,0)"));
        for (int hook = 1; hook <= 100; ++hook)
            db().exec(QStringLiteral("insert into tBas_HangPoint(sStkNo,nHookNo,nQty,nHangFlag,sDocNo) "
                                     "values('S2',:h,0,1,'')"),
                      {{"h", hook}});
        for (const QString& card : kCards + kChips)
            db().exec(QStringLiteral("insert into tCst_Card(sCardNo,nCardType,cCardCost,cInputCash,cFreeCost,nICCard,"
                                     "sShopNo,nValid,nUpLoad,cSumCost,cSumInput,nExchCount,cCashValue,cInputValue,"
                                     "nValue) values(:c,1,0,:v,0,:m,'0001',1,0,0,:v,0,0,0,0)"),
                      {{"c", card}, {"v", kCardStart}, {"m", kChips.contains(card) ? 1 : 0}});
    }

    QString one(const QString& sql) { return testsupport::rowsOf(db(), sql).value(0); }
    QStringList rows(const QString& sql) { return testsupport::rowsOf(db(), sql); }
};

struct Tally {
    std::atomic<int> done{0}, notDone{0}, errors{0}, inDoubt{0};
};

// The terminal payments on lost cards the counters imported: the card, the
// terminal's number of the record, and whether it was made before the loss.
struct TerminalLog {
    struct Record {
        QString cardNo, docNo;
        bool beforeLoss;
    };
    std::mutex m;
    std::vector<Record> records;
    void add(Record r)
    {
        std::lock_guard lock(m);
        records.push_back(std::move(r));
    }
};

class Counter {
public:
    // relay: where the counter's server link passes (none on the shop file).
    // chipNo: the chip card on the counter's reader.
    Counter(TdmDatabase& dm, unsigned seed, ChipReaders& readers, const QString& chipNo, TerminalLog& terminals,
            testsupport::StallingRelay* relay = nullptr)
        : dm_(dm), c_(dm.adoCnn), rng_(seed), readers_(readers), chipNo_(chipNo), terminals_(terminals),
          relay_(relay)
    {
    }

    // One action chosen at random; false when it was refused or failed.
    bool act()
    {
        chipComesBack();
        return anyAction();
    }
    // What the last action was.
    std::string action() const { return commitLost_ ? std::string(action_) + ", its COMMIT lost" : action_; }
    // The day is over: a chip taken off the reader is put back on it and
    // read, as the clerk told to put it back does; a chip that a rolled-back
    // save wrote is put back by that read.
    void chipBackOnReader()
    {
        if (chipBack_ != ChipBack::OnReader)
            readers_.putOn(c_, chipNo_);
        chipBack_ = ChipBack::OnReader;
        counter::TtCst_CardRec chip;
        cardchip::NewCardObject(dm_)->ReadCard(dm_.nICCom, dm_.nICRate, chip);
    }

private:
    bool anyAction()
    {
        switch (pick(29)) {
        case 0:
        case 1:
        case 2:
        case 3: return as("new order", newOrder());
        case 4: return as("unpaid order", unpaid());
        case 5:
        case 6: return as("payment at pickup", payAtPickup());
        case 7: return as("storage fee", storageFee());
        case 8: return as("void", voidOrder());
        case 9:
        case 10: return as("order closed", close());
        case 11: return as("single garment out", takeOne());
        case 12: return as("re-wash", reWash());
        case 13: return as("shift close", TShiftClose(dm_).Run(TShiftCloseMode::PosAndEmployee, 1));
        case 14:
        case 15: return as("top-up", topUp());
        case 16: return as("handheld import", handheldImport());
        case 17: return as("hanging", hang());
        case 18: return as("transfer", move());
        case 19:
            return pick(3) == 0 ? as("card return", returnCard())
                                : as("handheld payment around a card's loss", handheldAroundLoss());
        case 20: return pick(3) == 0 ? as("re-issue", reissue()) : as("new order", newOrder());
        case 21: return pick(3) == 0 ? as("card issue", issue()) : as("top-up", topUp());
        case 22: return as("chip card save", chipSave());
        case 23: return withoutCommit([&] { return as("chip card save", chipSave()); }, pick(2) == 0);
        case 24: return withoutCommit([&] { return anyAction(); });
        case 25: return as("member delete", deleteMember());
        case 26: return pick(4) == 0 ? as("clearing", clear()) : as("empty card issue", issueEmpty());
        case 27: return as("void or single garment out of the order both counters meet on", voidOrTakeOne());
        case 28: return pick(3) == 0 ? as("re-issue with a fee", reissue(Currency::fromInt(8))) : as("new order", newOrder());
        default: return as("new order", newOrder());
        }
    }

    bool as(const char* name, bool done)
    {
        action_ = name;
        commitLost_ = false;
        return done;
    }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    QString anyOf(const QString& sql)
    {
        QStringList found;
        c_.select(sql, {}, [&](const QSqlQuery& q) { found << db::Connection::readText(q.value(0)); });
        return found.isEmpty() ? QString() : found.at(pick(int(found.size())));
    }
    QString anyOrder(const QString& where)
    {
        return anyOf(QStringLiteral("select sDocNo from tSal_RecMast where ") + where + QStringLiteral(" order by sDocNo"));
    }
    // A card of the day read by its number as a window reads it; false when
    // none is valid.
    bool anyCard(counter::TtCst_CardRec& card)
    {
        const QString no = anyOf(QStringLiteral(
            "select sCardNo from tCst_Card where nValid=1 and nICCard=0 and sCardNo<>'C001' order by sCardNo"));
        return !no.isEmpty() && counter::TtCst_Card(c_).GetRecord(no, card);
    }
    counter::TtSal_RecMastRec header(const QString& docNo)
    {
        counter::TtSal_RecMastRec h;
        counter::TtSal_RecMast(c_).GetRecord(docNo, h);
        return h;
    }
    // A garment as a list shows it, of an open order, chosen by where.
    // A garment still in the shop, as the windows list them: the garment is
    // read with the same conditions as its choice, so one handed out between
    // the two reads is not listed (a window's list is one read).
    bool anyGarment(const QString& where, counter::TtSal_ClothesRec& g)
    {
        const QString inShop = QStringLiteral("m.nIsClose=0 and c.nTakeFlag=0 and ") + where;
        const QString key = anyOf(QStringLiteral("select c.sDocNo || '|' || c.sSeqNo from tSal_Clothes c inner join "
                                                 "tSal_RecMast m on m.sDocNo=c.sDocNo where ") +
                                  inShop + QStringLiteral(" order by c.sDocNo, c.sSeqNo"));
        if (key.isEmpty())
            return false;
        counter::TtSal_Clothes garments(c_);
        garments.LoadRecords({QStringLiteral(" where c.sDocNo=:d and c.sSeqNo=:s and ") + inShop,
                              {{"d", key.section(u'|', 0, 0)}, {"s", key.section(u'|', 1)}}});
        if (garments.Count() == 0)
            return false;
        g = garments.Record(0);
        return true;
    }
    aftersales::TActor who() const { return {dm_.PosNo, dm_.OperatorID, dm_.OperatorID}; }
    QString nextNumber(const char* prefix) { return QStringLiteral("%1%2-%3").arg(prefix).arg(dm_.PosNo).arg(++serial_); }

    bool newOrder()
    {
        TSalPaySave s(dm_);
        testsupport::preparePay(s, testsupport::payOrder(1 + pick(3)));
        const Currency due = s.amounts.totals.linesAndExtras();
        if (pick(10) < 6 && anyCard(s.card)) {
            s.cardVerified = true;
            s.amounts.card = due;
        } else {
            s.card = counter::TtCst_CardRec();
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
        s.order.header.cKeepCost += Currency::fromInt(3);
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
        counter::TtSal_ClothesRec g;
        return !anyGarment(QStringLiteral("m.nPayFlag=1"), g) ||
               takeclothes::TakeGarment(c_, g.sDocNo, g.sSeqNo, QDateTime::currentDateTime()).ok();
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
    // A garment back from its re-wash goes onto a hook of the first place.
    bool hang()
    {
        std::vector<hanging::THangRow> rows(1);
        if (!anyGarment(QStringLiteral("c.nHangFlag=0"), rows[0].garment))
            return true;
        rows[0].garment.sStkNo = QStringLiteral("S1");
        return hanging::SaveHanging(c_, rows, QDateTime::currentDateTime()).isEmpty();
    }
    // A hung garment moves to the other place.
    bool move()
    {
        std::vector<transfer::TTransferRow> rows(1);
        if (!anyGarment(QStringLiteral("c.nHangFlag=1 and c.nHookNo>0"), rows[0].garment))
            return true;
        const QString to = rows[0].garment.sStkNo == QLatin1String("S1") ? QStringLiteral("S2") : QStringLiteral("S1");
        return transfer::SaveTransfer(c_, rows, to, QDateTime::currentDateTime()).isEmpty();
    }
    bool topUp()
    {
        TCardTopUpInput in;
        if (!anyCard(in.card))
            return true;
        in.deposit = in.cashPart = Currency::fromInt(10 + pick(90));
        auto cards = cardchip::NewCardObject(dm_);
        return TCardTopUp(dm_, *cards).TopUp(in);
    }
    bool issue()
    {
        TCardIssueInput in;
        in.customer.sName = QStringLiteral("新会员");
        in.card.sCardNo = nextNumber("M");
        in.card.nCardType = 1;
        in.deposit = in.cashPart = Currency::fromInt(500);
        auto cards = cardchip::NewCardObject(dm_);
        return TCardIssue(dm_, *cards).Issue(in);
    }
    // The member gets back what the card holds.
    bool returnCard()
    {
        counter::TtCst_CardRec card;
        if (!anyCard(card))
            return true;
        auto cards = cardchip::NewCardObject(dm_);
        // The window takes no negative amount: a card a terminal overdrew gets nothing back.
        return counter::ReturnCard(dm_, *cards, card, std::max(card.cInputCash + card.cFreeCost, Currency()));
    }
    // A card reported lost and re-issued at once.
    bool reissue(Currency fee = {})
    {
        counter::TtCst_CardRec card;
        if (!anyCard(card) || !counter::HangCard(dm_, card.sCardNo, QStringLiteral("挂失失败"), nullptr))
            return false;
        counter::TReissue r;
        if (!counter::TtCst_Card(c_).GetRecord(card.sCardNo, r.shown))
            return false;
        r.fresh = r.shown;
        r.newNo = nextNumber("R");
        r.fee = fee;
        auto cards = cardchip::NewCardObject(dm_);
        return counter::ReissueCard(dm_, *cards, r);
    }
    // A card issued empty, for its fee alone: its member is one the archive
    // may delete.
    bool issueEmpty()
    {
        TCardIssueInput in;
        in.customer.sName = QStringLiteral("空卡会员");
        in.card.sCardNo = nextNumber("E");
        in.card.nCardType = 1;
        in.fee = Currency::fromInt(5);
        auto cards = cardchip::NewCardObject(dm_);
        return TCardIssue(dm_, *cards).Issue(in);
    }
    // The archive deletes a member's card (the member too with the last
    // card): refused while the card holds money or is lost without a new card.
    bool deleteMember()
    {
        const QString no = anyOf(QStringLiteral("select sCardNo from tCst_Card where sCstNo<>'' order by sCardNo"));
        counter::TtCst_CardRec card;
        if (no.isEmpty() || !counter::TtCst_Card(c_).GetRecord(no, card))
            return true;
        const counter::TMemberDelete d = counter::DeleteMemberCard(c_, card.sCstNo, card.sCardNo);
        return d.done || !d.refusal.isEmpty();
    }
    // 数据清空 of members and card transactions up to today: nothing here was
    // ever sent to the centre, so nothing of it may go.
    bool clear()
    {
        TClearChoice choice;
        choice.range = {QDate(), QDate::currentDate()};
        choice.member = choice.exchange = true;
        return RunDataClearing(c_, choice).failed.isEmpty();
    }
    // Both counters meet on the first paid open order with a garment still in
    // the shop: each voids it or hands one of its garments out, whichever the
    // dice say; the first to save goes through.
    bool voidOrTakeOne()
    {
        const QString docNo = db::Connection::readText(c_.scalar(QStringLiteral(
            "select min(m.sDocNo) from tSal_RecMast m where m.nIsClose=0 and m.nPayFlag=1 and exists (select 1 from "
            "tSal_Clothes c where c.sDocNo=m.sDocNo and c.nTakeFlag=0)")));
        if (docNo.isEmpty())
            return true;
        if (pick(2) == 0) {
            counter::TtSal_RecMastRec h = header(docNo);
            return aftersales::SaveVoid(c_, h, {}, who()).done;
        }
        const QString tag = db::Connection::readText(
            c_.scalar(QStringLiteral("select min(sSeqNo) from tSal_Clothes where sDocNo=:d and nTakeFlag=0"),
                      {{"d", docNo}}));
        return tag.isEmpty() || takeclothes::TakeGarment(c_, docNo, tag, QDateTime::currentDateTime()).ok();
    }
    // A terminal's payment with a card of the day, imported from its memory
    // card (the card itself is not read here).
    bool handheldImport()
    {
        counter::TtCst_CardRec card;
        if (!anyCard(card))
            return true;
        counter::TMCImport import(c_);
        import.ShopNo = dm_.ShopNo;
        import.PosNo = dm_.PosNo;
        auto row = std::make_unique<counter::TtCst_CardExchangeRec>();
        row->sCardNo = card.sCardNo;
        row->nCardType = card.nCardType;
        row->nFlag = 4;
        row->cCashPay = Currency::fromInt(1 + pick(20));
        row->sDocNo = nextNumber("T");
        row->dtYmd = QDateTime::currentDateTime();
        row->nTermCount = 1;
        import.Exchanges.Records.push_back(std::move(row));
        return import.Import(0, 0, dm_.OperatorID, QDateTime::currentDateTime(), [](const auto&) { return true; }) ==
               counter::TMCImport::ImportResult::Done;
    }

    // A terminal's payment on a lost card without a chip, made a little
    // before or after its loss, imported from its memory card: made before,
    // it is charged to the card or its re-issue's new card; made after, it
    // is refused and kept at the shop. Either way it is never lost.
    bool handheldAroundLoss()
    {
        QString no = anyOf(QStringLiteral(
            "select distinct h.sCardNo from tCst_CardHanged h inner join tCst_Card c on c.sCardNo=h.sCardNo "
            "where h.nType=0 and c.nICCard=0 order by h.sCardNo"));
        // Now and then a card is reported lost first, as its holder asks.
        if (no.isEmpty() || pick(2) == 0) {
            counter::TtCst_CardRec card;
            if (!anyCard(card) || !counter::HangCard(dm_, card.sCardNo, QStringLiteral("挂失失败"), nullptr))
                return false;
            no = card.sCardNo;
        }
        const QDateTime lostAt = db::Connection::readDateTime(
            c_.scalar(QStringLiteral("select min(dtYmd) from tCst_CardHanged where sCardNo=:c and nType=0"),
                      {{"c", no}}));
        const bool before = pick(2) == 0;
        counter::TMCImport import(c_);
        import.ShopNo = dm_.ShopNo;
        import.PosNo = dm_.PosNo;
        auto row = std::make_unique<counter::TtCst_CardExchangeRec>();
        row->sCardNo = no;
        row->nFlag = 4;
        row->cCashPay = Currency::fromInt(1 + pick(5));
        row->sDocNo = nextNumber("L");
        row->dtYmd = lostAt.addSecs((before ? -60 : 60) * (1 + pick(30)));
        row->nTermCount = 1;
        const QString docNo = row->sDocNo;
        import.Exchanges.Records.push_back(std::move(row));
        const bool done =
            import.Import(0, 0, dm_.OperatorID, QDateTime::currentDateTime(), [](const auto&) { return true; }) ==
            counter::TMCImport::ImportResult::Done;
        if (done)
            terminals_.add({no, docNo, before});
        return done;
    }

    // A top-up or an order paid with the chip card on this counter's reader,
    // read from the chip as a window reads it.
    bool chipSave()
    {
        auto cards = cardchip::NewCardObject(dm_);
        counter::TtCst_CardRec chip;
        if (cards->ReadCard(dm_.nICCom, dm_.nICRate, chip) != 5)
            return false;
        if (pick(2) == 0) {
            TCardTopUpInput in;
            in.card = chip;
            in.deposit = in.cashPart = Currency::fromInt(10 + pick(90));
            return TCardTopUp(dm_, *cards).TopUp(in);
        }
        TSalPaySave s(dm_);
        testsupport::preparePay(s, testsupport::payOrder(1 + pick(2)));
        s.card = chip;
        s.cardVerified = true;
        s.amounts.card = s.amounts.totals.linesAndExtras();
        return s.SaveNewOrder();
    }
    // An action with its COMMIT going nowhere on the server: the save is in
    // doubt, and the server rolls it back once its link is let go. Whoever
    // learns it first (the next begin, the next read of the chip) puts the
    // chip back. A COMMIT that does not come (the action refused before it)
    // is not swallowed later. With chipAway the chip leaves the reader while
    // the save is in doubt and comes back only after the counter's next
    // action, which may learn the outcome with the card away: the card is
    // then refused until it is back, and its next read puts it back.
    bool withoutCommit(const std::function<bool()>& action, bool chipAway = false)
    {
        if (!relay_)
            return action();
        relay_->swallowNextCommit();
        const bool done = action();
        if (chipAway && c_.commitInDoubt()) {
            readers_.takeOff(c_);
            chipBack_ = ChipBack::AfterNextAction;
        }
        relay_->releaseHeld();
        commitLost_ = true;
        return done;
    }
    void chipComesBack()
    {
        if (chipBack_ == ChipBack::BeforeThisAction) {
            readers_.putOn(c_, chipNo_);
            chipBack_ = ChipBack::OnReader;
        } else if (chipBack_ == ChipBack::AfterNextAction) {
            chipBack_ = ChipBack::BeforeThisAction; // away during this one
        }
    }

    TdmDatabase& dm_;
    db::Connection& c_;
    std::mt19937 rng_;
    ChipReaders& readers_;
    QString chipNo_;
    TerminalLog& terminals_;
    testsupport::StallingRelay* relay_;
    int serial_ = 0;
    const char* action_ = "";
    bool commitLost_ = false;
    // Where the counter's chip is: on its reader, or away until the counter
    // is at its next action or has done it.
    enum class ChipBack { OnReader, BeforeThisAction, AfterNextAction } chipBack_ = ChipBack::OnReader;
};

// The shift records of a POS and the cash its drawer took or gave from the
// start of its last shift on, each with its moment: what a close counted
// against what moved.
std::string movementsOf(db::Connection& c, int pos)
{
    std::ostringstream out;
    QDateTime from = counter::TtSal_Record::EarliestTime();
    auto text = [](const QVariant& v) { return db::Connection::readText(v).toStdString(); };
    try {
        c.select(QStringLiteral("select dtStart, dtEnd, cTotalCash from tSal_Record where nPos=:p order by dtEnd"),
                 {{"p", pos}}, [&](const QSqlQuery& q) {
                     from = db::Connection::readDateTime(q.value(0));
                     out << "\n    shift " << text(q.value(0)) << " to " << text(q.value(1)) << " counted "
                         << text(q.value(2));
                 });
        c.select(QStringLiteral(
                     "select 'payment', p.sDocNo, p.cAmt, p.dtPayDate from tSal_Payment p where p.nPayType=2 and "
                     "p.nPosNo=:p and p.dtPayDate >= :f union all select 'card desk', sExchID, case when nFlag=9 "
                     "then cCashPay else coalesce(cCash,0) + coalesce(cCardAmt,0) end, dtYmd from tCst_CardExchange "
                     "where nFlag in (0,1,9) and nPos=:p and dtYmd >= :f union all select 'void', v.sSalNo, -m.cCash, "
                     "v.dtCancelDate from tSal_CancelMast v inner join tSal_RecMast m on m.sDocNo=v.sSalNo where "
                     "v.nPosNo=:p and v.dtCancelDate >= :f order by 4"),
                 {{"p", pos}, {"f", from}}, [&](const QSqlQuery& q) {
                     out << "\n    " << text(q.value(3)) << " " << text(q.value(0)) << " " << text(q.value(1)) << " "
                         << text(q.value(2));
                 });
    } catch (const db::Error& e) {
        out << "\n    (not read: " << e.text().toStdString() << ")";
    }
    return out.str();
}

// What one counter did to its drawer: its last actions that moved the
// drawer or its books, and the first that parted them.
struct DrawerLog {
    std::vector<std::string> last;
    std::string parted;

    void print(int pos) const
    {
        std::cout << "POS " << pos << ", first action that parted the drawer from its books: "
                  << (parted.empty() ? std::string("none seen") : parted) << "\n  its last actions on the drawer:\n";
        for (const std::string& line : last)
            std::cout << "    " << line << "\n";
    }
};

void counterDay(const testsupport::ShopDb& shop, int posNo, unsigned seed, Tally& tally, DrawerLog& log,
                ChipReaders& readers, TerminalLog& terminals, testsupport::StallingRelay* relay)
{
    TdmDatabase dm(shop.folder());
    // A link cut while it opens is opened again, as a clerk would start the
    // counter again.
    const db::ConnectionSettings settings = relay ? relay->through(shop.settings()) : shop.settings();
    bool opened = false;
    for (int tries = 0; tries < 50 && !opened; ++tries)
        opened = dm.adoCnn.open(settings);
    if (!opened) {
        ++tally.errors;
        return;
    }
    readers.putOn(dm.adoCnn, kChips.at(posNo - 1));
    dm.PosNo = posNo;
    dm.ShopNo = QStringLiteral("0001");
    dm.OperatorID = QStringLiteral("001");
    dm.cCostValue = Currency::fromInt(10);
    int statements = 0;
    bool looking = false; // the soak's own look at the drawer: no fault, not counted
    dm.adoCnn.setStatementHook([&](const QString&) {
        return !looking && ++statements % 50 == 0 ? QStringLiteral("injected fault") : QString();
    });
    auto look = [&]() -> std::optional<Books> {
        looking = true;
        std::optional<Books> b;
        try {
            b = booksOf(dm.adoCnn, posNo);
        } catch (const db::Error&) {
        }
        looking = false;
        return b;
    };
    Counter counter(dm, seed, readers, kChips.at(posNo - 1), terminals, relay);
    std::optional<Books> seen = look();
    int lastSeen = 0;
    for (int i = 1, n = actionsPerCounter(); i <= n; ++i) {
        bool done = false;
        try {
            done = counter.act();
            (done ? tally.done : tally.notDone)++;
            if (dm.adoCnn.commitInDoubt())
                ++tally.inDoubt;
        } catch (const std::exception&) {
            ++tally.errors; // a read outside an action met a fault or a cut link
        }
        const std::optional<Books> now = look();
        if (!now)
            continue;
        if (seen && now->drawer == seen->drawer && now->rows == seen->rows) {
            lastSeen = i;
            continue;
        }
        std::ostringstream line;
        line << "#" << i << " " << counter.action() << (done ? " done" : " not done");
        if (lastSeen != i - 1)
            line << " (with #" << lastSeen + 1 << "-" << i - 1 << ", unseen)";
        if (seen)
            line << ": drawer " << seen->drawer << " -> " << now->drawer << ", books " << seen->rows << " -> "
                 << now->rows;
        if (seen && std::abs(now->gap() - seen->gap()) > 0.005 && log.parted.empty()) {
            looking = true;
            log.parted = line.str() + movementsOf(dm.adoCnn, posNo);
            looking = false;
        }
        log.last.push_back(line.str());
        if (log.last.size() > 12)
            log.last.erase(log.last.begin());
        seen = now;
        lastSeen = i;
    }
    // The day ends with no save in doubt: the server is asked until it
    // tells, and a rolled-back save's chip is put back with the answer.
    looking = true;
    for (int tries = 0; tries < 500 && dm.adoCnn.commitInDoubt(); ++tries) {
        if (relay)
            relay->releaseHeld();
        try {
            dm.adoCnn.outcomeOf(dm.adoCnn.commitInDoubtId());
        } catch (const db::Error&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (dm.adoCnn.commitInDoubt())
        ++tally.errors;
    try {
        counter.chipBackOnReader();
    } catch (const std::exception&) {
        ++tally.errors;
    }
    readers.takeOff(dm.adoCnn);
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
    const unsigned seed = daySeed();
    DrawerLog logs[2];
    ChipReaders readers;
    readers.load(db());
    // On the server each counter's link passes a relay of its own, which
    // loses a COMMIT when told.
    std::unique_ptr<testsupport::StallingRelay> relays[2];
    if (server)
        for (auto& r : relays) {
            r = std::make_unique<testsupport::StallingRelay>(shop().settings().host, shop().settings().port);
            ASSERT_TRUE(r->listening());
        }
    TerminalLog terminals;
    std::thread a([&] { counterDay(shop(), 1, 11 + 100 * seed, tally, logs[0], readers, terminals, relays[0].get()); });
    std::thread b([&] { counterDay(shop(), 2, 22 + 100 * seed, tally, logs[1], readers, terminals, relays[1].get()); });
    a.join();
    b.join();
    stop = true;
    if (killer.joinable())
        killer.join();
    std::cout << "day " << seed << ": actions done " << tally.done << ", refused or failed " << tally.notDone << ", reads failed "
              << tally.errors << ", links cut " << cuts << ", left in doubt " << tally.inDoubt << ", orders " << one("select count(*) from tSal_RecMast").toStdString()
              << ", shift closes " << one("select count(*) from tSal_Record").toStdString() << ", top-ups "
              << one("select count(*) from tCst_CardExchange where nFlag=1").toStdString() << ", handheld payments "
              << one("select count(*) from tCst_CardExchange where nFlag=4").toStdString() << ", returns "
              << one("select count(*) from tCst_CardHanged where nType=1").toStdString() << ", re-issues "
              << one("select count(*) from tCst_IssueCard").toStdString() << ", re-washes "
              << one("select count(*) from tSal_ReWashMast").toStdString() << ", garments hung on S2 "
              << one("select count(*) from tSal_Clothes where sStkNo='S2'").toStdString() << std::endl;
    EXPECT_GT(tally.done, actionsPerCounter());

    // Every card row equals its journal: its opening balance moved by each
    // of its journal rows (payments and terminal payments take off, every
    // other row adds its signed amount), and the balance its last row left.
    const QStringList cardRows = rows(
        "select c.sCardNo || '|' || (c.cInputCash + c.cFreeCost) || '|' || coalesce((select sum(case when x.nFlag in "
        "(2,4) then -(x.cCashPay + x.cFreeCost) else x.cCashPay + x.cFreeCost end) from tCst_CardExchange x where "
        "x.sCardNo = c.sCardNo), 0) from tCst_Card c where c.sCardNo <> 'C001' order by c.sCardNo");
    for (const QString& r : cardRows) {
        const QString card = r.section(u'|', 0, 0);
        const double balance = r.section(u'|', 1, 1).toDouble();
        const double opening = kCards.contains(card) || kChips.contains(card) ? kCardStart : 0;
        EXPECT_NEAR(balance, opening + r.section(u'|', 2, 2).toDouble(), 0.005) << card.toStdString();
        const QString last = one(QStringLiteral("select cLeftAmt from tCst_CardExchange where sCardNo='%1' order by "
                                                "sExchID desc limit 1")
                                     .arg(card));
        if (!last.isEmpty()) {
            EXPECT_NEAR(last.toDouble(), balance, 0.005) << card.toStdString();
        }
    }
    // No money went with a card row the archive deleted: the last journal row
    // of a card that has no row and was not returned left it holding nothing.
    const QStringList gone = rows(
        "select x.sCardNo from tCst_CardExchange x where not exists (select 1 from tCst_Card c where c.sCardNo = "
        "x.sCardNo) and not exists (select 1 from tCst_CardExchange r where r.sCardNo = x.sCardNo and r.nFlag = 9) "
        "and x.sExchID = (select max(l.sExchID) from tCst_CardExchange l where l.sCardNo = x.sCardNo) and "
        "abs(x.cLeftAmt) > 0.005");
    EXPECT_EQ(gone, QStringList()) << rows(QStringLiteral("select sCardNo || ' ' || nFlag || ' ' || cCashPay || ' ' || "
                                                          "cFreeCost || ' ' || cLeftAmt || ' ' || nPos || ' ' || dtYmd "
                                                          "from tCst_CardExchange where sCardNo in ('%1') order by "
                                                          "sExchID")
                                               .arg(gone.join(QStringLiteral("','"))))
                                          .join(QStringLiteral("\n"))
                                          .toStdString();
    // No terminal payment on a lost card was lost: one made before the loss
    // is in the journal (or kept for a reason other than the loss, a re-issue's
    // new card being returned since), one made after is kept at the shop and
    // charged to no card; none is both.
    int aroundLoss[2] = {0, 0};
    for (const TerminalLog::Record& r : terminals.records) {
        ++aroundLoss[r.beforeLoss ? 0 : 1];
        const bool charged = !one(QStringLiteral("select 1 from tCst_CardExchange where sDocNo='%1'").arg(r.docNo)).isEmpty();
        const QString kept = one(QStringLiteral("select sReason from tCst_TermRefused where sDocNo='%1'").arg(r.docNo));
        SCOPED_TRACE(r.cardNo.toStdString() + " " + r.docNo.toStdString() + (r.beforeLoss ? " before" : " after"));
        EXPECT_NE(charged, !kept.isEmpty());
        if (r.beforeLoss)
            EXPECT_FALSE(kept.startsWith(QStringLiteral("该卡已于"))) << kept.toStdString();
        else
            EXPECT_FALSE(charged);
    }
    std::cout << "terminal payments on lost cards: " << aroundLoss[0] << " before the loss, " << aroundLoss[1]
              << " after it" << std::endl;
    // No garment of a void order left the shop: a void after a hand-out is refused.
    EXPECT_EQ(rows("select c.sDocNo || '|' || c.sSeqNo from tSal_Clothes c inner join tSal_RecMast m on m.sDocNo = "
                   "c.sDocNo where m.nIsClose = -1 and c.nTakeFlag = 1"),
              QStringList());
    // Every chip holds what its row holds: no money on a chip that no row
    // accounts for.
    for (const QString& no : kChips) {
        counter::TtCst_CardRec r;
        ASSERT_TRUE(counter::TtCst_Card(db()).GetRecord(no, r));
        const counter::TtCst_CardRec chip = readers.chip(no);
        EXPECT_EQ(chip.cInputCash, r.cInputCash) << no.toStdString();
        EXPECT_EQ(chip.cFreeCost, r.cFreeCost) << no.toStdString();
        EXPECT_EQ(chip.nExchCount, r.nExchCount) << no.toStdString();
    }
    // No card returned has a row again.
    EXPECT_EQ(rows("select c.sCardNo from tCst_Card c inner join tCst_CardHanged h on h.sCardNo=c.sCardNo where "
                   "h.nType=1"),
              QStringList());
    // Every drawer holds what its rows say (booksOf), at the end and after
    // each action of its counter (a close that took more or less than it
    // counted is found even when a later close makes up for it); a drawer
    // that does not tells the day and its counter's actions on it.
    for (int pos : {1, 2}) {
        const Books b = booksOf(db(), pos);
        const DrawerLog& log = logs[pos - 1];
        EXPECT_NEAR(b.drawer, b.rows, 0.005) << "POS " << pos << ", day " << seed;
        EXPECT_TRUE(log.parted.empty()) << "POS " << pos << ", day " << seed;
        if (std::abs(b.gap()) > 0.005 || !log.parted.empty())
            log.print(pos);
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
    EXPECT_EQ(rows("select h.sStkNo, h.nHookNo, h.nQty from tBas_HangPoint h where h.nQty <> (select count(*) from "
                   "tSal_Clothes c inner join tSal_RecMast m on m.sDocNo = c.sDocNo where c.sStkNo = h.sStkNo and "
                   "c.nHookNo = h.nHookNo and c.nTakeFlag = 0 and m.nIsClose = 0)"),
              QStringList())
        << rows("select h.sStkNo, h.nHookNo, h.nQty, h.nHangFlag, h.sDocNo, c.sDocNo, c.sSeqNo, c.nTakeFlag, "
                "m.nIsClose, m.nPayFlag from tBas_HangPoint h inner join tSal_Clothes c on c.sStkNo = h.sStkNo and "
                "c.nHookNo = h.nHookNo inner join tSal_RecMast m on m.sDocNo = c.sDocNo where h.nQty <> (select "
                "count(*) from tSal_Clothes c2 inner join tSal_RecMast m2 on m2.sDocNo = c2.sDocNo where c2.sStkNo = "
                "h.sStkNo and c2.nHookNo = h.nHookNo and c2.nTakeFlag = 0 and m2.nIsClose = 0) order by h.sStkNo, "
                "h.nHookNo")
               .join(u' ')
               .toStdString();
}

RUN_ON_BOTH_ENGINES(Soak);

} // namespace
