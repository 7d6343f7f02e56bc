// Shift sums and the shift close on both engines: a day of business made by
// the real saves, every sum of the day, the half-open shift boundary, two
// closes in a row, a refund, void and top-up made by their own saves, every
// statement of a close failing in turn, the printed closing text, and the
// window with real dialogs.

#include "tests/counter/sales/PayShop.h"
#include "tests/support/FakeCardDevice.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ModalRobot.h"
#include "tests/support/Golden.h"
#include "tests/support/ScriptedDialogs.h"

#include "counter/core/uIniKeys.h"
#include "counter/members/uCardForms.h"
#include "counter/members/uCardHang.h"
#include "counter/members/uCardIssue.h"
#include "counter/members/uCardTopUp.h"
#include "counter/members/uCst_ReNewCard.h"
#include "counter/members/uCst_ReturnCard.h"
#include "counter/print/uReceiptInputs.h"
#include "counter/sales/uAfterSales.h"
#include "counter/sales/uSal_RecClose.h"
#include "counter/sales/uSal_ShiftClose.h"
#include "counter/sales/uSal_TakeClothesSave.h"
#include "counter/tables/uSystCst_CardExchange.h"
#include "counter/tables/uSystSal_Record.h"
#include "platform/posprinter/CaptureSink.h"
#include "schema/ShopSchema.h"
#include "tests/support/Money.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTimer>
#include <cmath>

using counter::TtSal_Record;
using counter::TtSal_RecordRec;
using testsupport::FakeCardDevice;

namespace {

QDateTime at(int day, int h, int m = 0) { return QDateTime(QDate(2026, 5, day), QTime(h, m)); }
Currency money(double v) { return Currency::fromDouble(v); }

// Every sum and count of a record by its column name, as a double.
double valueOf(const TtSal_RecordRec& r, const QString& column)
{
    for (const auto& f : TtSal_Record::Definition().fields)
        if (f.column.name == column)
            return std::visit(
                [&](auto m) -> double {
                    using T = std::decay_t<decltype(r.*m)>;
                    if constexpr (std::is_same_v<T, double>)
                        return r.*m;
                    else if constexpr (std::is_same_v<T, int>)
                        return r.*m;
                    else if constexpr (std::is_same_v<T, Currency>)
                        return (r.*m).toDouble();
                    else
                        return std::nan("");
                },
                f.member);
    ADD_FAILURE() << "no column " << column.toStdString();
    return 0;
}

class ShiftClose : public testsupport::LoggedInShopTest {
protected:
    void SetUp() override
    {
        LoggedInShopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        testsupport::fillPayShop(*dm);
        if (HasFatalFailure())
            return;
        testsupport::addShiftCounter(db(), 40, at(9, 0));
    }

    // A new order of n garments at 20, paid as given, saved by the till at the clock's time.
    void sell(int garments, const std::function<void(TSalPaySave&)>& pay)
    {
        TSalPaySave s(*dm);
        testsupport::preparePay(s, testsupport::payOrder(garments));
        pay(s);
        ASSERT_TRUE(s.SaveNewOrder()) << lastMessage();
    }
    QString unpaid(int garments)
    {
        TSalPaySave s(*dm);
        testsupport::preparePay(s, testsupport::payOrder(garments));
        EXPECT_TRUE(s.SaveUnpaidOrder()) << lastMessage();
        return s.order.header.sDocNo;
    }
    counter::TtSal_RecMastRec header(const QString& docNo)
    {
        counter::TtSal_RecMastRec h;
        EXPECT_TRUE(counter::TtSal_RecMast(db()).GetRecord(docNo, h));
        return h;
    }
    void journal(int flag, double cashPay, double free, double cardAmt, double cash, double credit,
                 const QString& employee = QStringLiteral("001"), const QString& cardShop = QStringLiteral("0001"))
    {
        counter::TtCst_CardExchange x(db());
        counter::TtCst_CardExchangeRec r;
        r.sCardNo = QStringLiteral("C001");
        r.nFlag = flag;
        r.cCashPay = money(cashPay);
        r.cFreeCost = money(free);
        r.cCardAmt = money(cardAmt);
        r.cCash = money(cash);
        r.cCredit = money(credit);
        r.dtYmd = Clock::now();
        r.sEmployee = employee;
        r.sNewShopNo = cardShop;
        r.sShopNo = QStringLiteral("0001");
        r.nPos = 1;
        r.sExchID = x.NextExchID(QStringLiteral("0001"), r.dtYmd);
        ASSERT_TRUE(x.InsertRecord(r)) << lastMessage();
    }
    QString lastText() const { return dialogs.messages.empty() ? QString() : dialogs.messages.back().text; }
    std::string lastMessage() const { return lastText().toStdString(); }
    QString one(const QString& sql)
    {
        QStringList cells;
        db().select(sql, {}, [&](const QSqlQuery& q) {
            for (int i = 0; i < q.record().count(); ++i)
                cells << db::Connection::readText(q.value(i));
        });
        return cells.join(u'|');
    }

    // The day of 10 May: what operator 001 took at POS 1, with business
    // of the day before, of another operator and a void order around it.
    void businessDay()
    {
        FakeCardDevice device;
        counter::TtCst_CardRec card;
        ASSERT_TRUE(counter::TtCst_Card(db()).GetRecord(QStringLiteral("C001"), card));
        device.card = card;

        clock.set(at(9, 15)); // the day before: an order left unpaid, one paid with a storage fee still to come
        const QString yesterdayUnpaid = unpaid(1);
        sell(1, [](TSalPaySave& s) { s.amounts.cash = money(20); });
        const QString yesterdayPaid = QStringLiteral("A0002");

        clock.set(at(10, 9));
        sell(2, [](TSalPaySave& s) { s.amounts.cash = money(40); });
        clock.set(at(10, 10));
        sell(3, [&](TSalPaySave& s) {
            s.card = *device.card;
            s.cardVerified = true;
            s.amounts.card = money(50);
            s.amounts.bankCard = money(10);
        });
        clock.set(at(10, 11));
        sell(1, [](TSalPaySave& s) {
            s.amounts.voucher = money(5);
            s.amounts.handheld = money(15);
        });
        clock.set(at(10, 12));
        unpaid(1);
        const QString voided = unpaid(2);
        db().exec(QStringLiteral("update tSal_RecMast set nIsClose=-1 where sDocNo=:d"), {{"d", voided}});

        clock.set(at(10, 13)); // pickup: yesterday's unpaid order paid now
        {
            TSalPaySave s(*dm);
            TPayOrder o = testsupport::payOrder(1);
            o.header = header(yesterdayUnpaid);
            testsupport::preparePay(s, o);
            s.amounts.cash = money(20);
            ASSERT_TRUE(s.SavePickupPayment()) << lastMessage();
        }
        clock.set(at(10, 14)); // pickup: the storage fee of yesterday's paid order
        {
            TSalPaySave s(*dm);
            s.order.header = header(yesterdayPaid);
            s.amounts.cash = money(6);
            ASSERT_TRUE(s.SaveExtraCharges()) << lastMessage();
        }

        clock.set(at(10, 15)); // the card counter and the handheld terminals
        journal(0, 50, 0, 10, 0, 60);
        journal(1, 100, 20, 0, 100, 0);
        journal(9, -30, 0, 0, 0, 0);
        journal(7, 25, 5, 0, 0, 0);
        journal(5, 12, 0, 0, 0, 0);
        journal(4, 8, 0, 0, 0, 0, QStringLiteral("王芳")); // deducted under the operator's name
        journal(3, 40, 0, 0, 0, 0);
        journal(2, 9, 0, 0, 0, 0, QStringLiteral("001"), QStringLiteral("0002"));

        // Voucher sale, refund and void as their forms write them.
        db().exec(QStringLiteral("insert into tSal_TicketSale(sDocNo,dtYmd,nTicketType,cCost,sEmployeeNo,cIncome,"
                                 "nPosNo,nUpLoad) values('T1',:d,1,100,'001',90,1,0)"),
                  {{"d", at(10, 16)}});
        db().exec(QStringLiteral("insert into tSal_RefundMast(sDocNo,sSalNo,dtYmd,sType,cCash,cTicket,nPosNo,"
                                 "sEmployeeID,nUpLoad) values('R1','A0003',:d,'1',15,5,1,'001',0)"),
                  {{"d", at(10, 17)}});
        db().exec(QStringLiteral("insert into tSal_CancelMast(nIndexNo,sSalNo,dtCancelDate,cAmt,nPosNo,sEmployeeID,"
                                 "nUpLoad) values(1,:s,:d,40,1,'001',0)"),
                  {{"s", voided}, {"d", at(10, 18)}});

        // Another operator at the same POS.
        dm->OperatorID = QStringLiteral("002");
        clock.set(at(10, 19));
        sell(1, [](TSalPaySave& s) { s.amounts.cash = money(33); });
        dm->OperatorID = QStringLiteral("001");
    }

    testsupport::FixedClock clock{at(10, 9)};
    testsupport::ScriptedDialogs dialogs;
};

TEST_P(ShiftClose, EverySumOfABusinessDay)
{
    businessDay();
    ASSERT_FALSE(HasFatalFailure());
    TtSal_Record rec(db());
    ASSERT_TRUE(rec.ComputeShift(1, QStringLiteral("001"), at(10, 0), at(11, 0), 0));
    ASSERT_EQ(rec.Count(), 1);
    const TtSal_RecordRec& r = rec.Record(0);

    const std::vector<std::pair<const char*, double>> expected = {
        {"cSaleCash", 40},
        {"cSaleCard", 50},
        {"cSaleTicket", 5},
        {"cSaleCredit", 10},
        {"cSalePDA", 15},
        {"cSaleCash1", 26},
        {"cSaleCard1", 0},
        {"cSaleTicket1", 0},
        {"cSaleCredit1", 0},
        {"cSalePDA1", 0},
        {"cPdaCash", 12},
        {"cPdaCard", 8},
        {"cHangAmt", 20},
        {"cShopCard", 9},
        {"nNewCards", 1},
        {"cCardInput", 160},
        {"cPdaCardInput", 40},
        {"cTicketSale", 90},
        {"cFreeCard", 20},
        {"cFreeTicket", 10},
        {"nRefundQty", 1},
        {"cRefundCash", 15},
        {"cRefundTicket", 5},
        {"nCancelQty", 1},
        {"cCancelAmt", 40},
        {"nBackQty", 0},
        {"nReNewQty", 0},
        {"nClothesQty", 7},
        {"nBillQty", 4},
        {"cCardReturn", -30},
        {"cRenewCash", 25},
        {"cRenewFree", 5},
        {"cCardInputCash", 100},
        {"cCardInputCredit", 60},
        // sales 40 + 26, handheld cash 12, card desk: the issue's fee and
        // whole deposit 10 + 50 and the top-up's cash 100, handheld top-ups
        // 40, vouchers 90, refund -15, return -30
        {"cTotalCash", 323},
    };
    for (const auto& [column, value] : expected)
        EXPECT_DOUBLE_EQ(valueOf(r, QString::fromLatin1(column)), value) << column;
    EXPECT_EQ(r.nPos, 1);
    EXPECT_EQ(r.sEmployeeID, "001");
    EXPECT_EQ(r.dtEnd, at(11, 0));
    EXPECT_EQ(r.cCloseDate, at(11, 0));

    // Every operator at every POS adds the other operator's sale; the day
    // before holds only its own orders.
    ASSERT_TRUE(rec.ComputeShift(-1, QString(), at(10, 0), at(11, 0), 0));
    EXPECT_EQ(rec.Record(1).cSaleCash, 73_cy);
    EXPECT_EQ(rec.Record(1).nBillQty, 5);
    ASSERT_TRUE(rec.ComputeShift(1, QStringLiteral("001"), at(9, 0), at(10, 0), 0));
    EXPECT_EQ(rec.Record(2).cSaleCash, 20_cy) << "the storage fee paid on the 10th stays out of the 9th";
    EXPECT_EQ(rec.Record(2).cHangAmt, 0_cy) << "paid at pickup since";
    EXPECT_EQ(rec.Record(2).nBillQty, 2);
    EXPECT_TRUE(dialogs.messages.empty()) << lastMessage();
}

// A pickup, a refund, a void and a top-up made by their own saves: what
// those write (their moment, POS, operator, amounts) is what the sums read.
TEST_P(ShiftClose, PickupRefundVoidAndTopUpSavedByTheirOwnActions)
{
    FakeCardDevice device;
    counter::TtCst_CardRec card;
    ASSERT_TRUE(counter::TtCst_Card(db()).GetRecord(QStringLiteral("C001"), card));
    device.card = card;

    clock.set(at(10, 10));
    sell(2, [](TSalPaySave& s) { s.amounts.cash = money(40); }); // A0001: handed out, then refunded
    sell(1, [](TSalPaySave& s) { s.amounts.cash = money(20); }); // A0002: voided
    clock.set(at(10, 11));
    ASSERT_TRUE(takeclothes::CloseOrder(db(), QStringLiteral("A0001"), Clock::now()).ok());

    clock.set(at(10, 12));
    const aftersales::TActor who{1, QStringLiteral("001"), QStringLiteral("002")};
    counter::TtSal_RecMastRec refunded = header(QStringLiteral("A0001"));
    // The refund form's garment list reads each garment with its service.
    db().exec(QStringLiteral("insert into tBas_Service(sServiceNo,sServiceName) values('01','水洗')"));
    counter::TtSal_Clothes garments(db());
    garments.LoadRecords(
        {QStringLiteral(" where c.sDocNo=:d order by c.sDocNo, c.sSeqNo"), {{"d", QStringLiteral("A0001")}}});
    const aftersales::TOutcome refund =
        aftersales::SaveRefund(db(), refunded, {garments.Record(0)}, {0}, QStringLiteral("退款"), 15_cy, 5_cy, {}, who);
    ASSERT_TRUE(refund.done) << refund.refusal.toStdString() << refund.error.toStdString();
    clock.set(at(10, 13));
    counter::TtSal_RecMastRec voided = header(QStringLiteral("A0002"));
    const aftersales::TOutcome cancel = aftersales::SaveVoid(db(), voided, {}, who);
    ASSERT_TRUE(cancel.done) << cancel.refusal.toStdString() << cancel.error.toStdString();

    clock.set(at(10, 14));
    TCardTopUpInput in;
    in.card = card;
    in.deposit = money(100);
    in.gift = money(20);
    in.cashPart = money(70);
    in.creditPart = money(30);
    auto cards = cardforms::NewCardObject(*dm);
    ASSERT_TRUE(TCardTopUp(*dm, *cards).TopUp(in)) << lastMessage();

    TtSal_Record rec(db());
    ASSERT_TRUE(rec.ComputeShift(1, QStringLiteral("001"), at(10, 0), at(11, 0), 0));
    const TtSal_RecordRec& r = rec.Record(0);
    const std::vector<std::pair<const char*, double>> expected = {
        {"cSaleCash", 40}, // the voided order's cash is out
        {"nBillQty", 1},
        {"nClothesQty", 2},
        {"nRefundQty", 1},
        {"cRefundCash", 15},
        {"cRefundTicket", 5},
        {"nCancelQty", 1},
        {"cCancelAmt", 20},
        {"nNewCards", 0},
        {"cCardInput", 100},
        {"cFreeCard", 20},
        {"cCardInputCash", 70},
        {"cCardInputCredit", 30},
        {"cTotalCash", 40 + 70 - 15},
    };
    for (const auto& [column, value] : expected)
        EXPECT_DOUBLE_EQ(valueOf(r, QString::fromLatin1(column)), value) << column;

    // Nothing of it spills into the hour after.
    ASSERT_TRUE(rec.ComputeShift(1, QStringLiteral("001"), at(11, 0), at(12, 0), 0));
    EXPECT_FALSE(rec.Record(1).HasBusiness());
}

// The slip's 实际现金收入 is what the drawer took, after each kind of cash
// movement a counter makes, each by its own save: sales and pickup payments,
// a storage fee, a void, a refund, and the card desk's issue (its fee and its
// whole deposit, part of it by bank card), top-up (its cash part), re-issue
// (its fee) and return.
TEST_P(ShiftClose, TheSlipsCashIsWhatTheDrawerTookAfterEveryKindOfCashMovement)
{
    db().exec(QStringLiteral("insert into tBas_Service(sServiceNo,sServiceName) values('01','水洗')"));
    const aftersales::TActor who{1, QStringLiteral("001"), QStringLiteral("002")};
    auto cards = [&] { return cardforms::NewCardObject(*dm); };
    auto cardRow = [&](const QString& no) {
        counter::TtCst_CardRec r;
        EXPECT_TRUE(counter::TtCst_Card(db()).GetRecord(no, r));
        return r;
    };
    const struct {
        const char* name;
        std::function<bool()> save;
    } movements[] = {
        {"a sale in cash", [&] { return sell(2, [](TSalPaySave& s) { s.amounts.cash = money(40); }), true; }},
        {"a pickup payment",
         [&] {
             TSalPaySave s(*dm);
             TPayOrder o = testsupport::payOrder(1);
             o.header = header(unpaid(1));
             testsupport::preparePay(s, o);
             s.amounts.cash = money(20);
             return s.SavePickupPayment();
         }},
        {"a storage fee",
         [&] {
             TSalPaySave s(*dm);
             s.order.header = header(QStringLiteral("A0001"));
             s.order.header.cKeepCost = money(6);
             s.amounts.cash = money(6);
             return s.SaveExtraCharges();
         }},
        {"a void",
         [&] {
             sell(1, [](TSalPaySave& s) { s.amounts.cash = money(20); });
             counter::TtSal_RecMastRec o = header(QStringLiteral("A0003"));
             return aftersales::SaveVoid(db(), o, {}, who).done;
         }},
        {"a refund",
         [&] {
             if (!takeclothes::CloseOrder(db(), QStringLiteral("A0001"), Clock::now()).ok())
                 return false;
             counter::TtSal_RecMastRec o = header(QStringLiteral("A0001"));
             counter::TtSal_Clothes garments(db());
             garments.LoadRecords({QStringLiteral(" where c.sDocNo=:d order by c.sDocNo, c.sSeqNo"),
                                   {{"d", QStringLiteral("A0001")}}});
             return aftersales::SaveRefund(db(), o, {garments.Record(0)}, {0}, QStringLiteral("退款"), 15_cy, 0_cy, {},
                                           who)
                 .done;
         }},
        {"a card issue with a fee, the deposit part by bank card",
         [&] {
             TCardIssueInput in;
             in.customer.sName = QStringLiteral("王五");
             in.card.sCardNo = QStringLiteral("N1");
             in.card.nCardType = 1;
             in.fee = money(10);
             in.deposit = money(100);
             in.cashPart = money(60);
             in.creditPart = money(40);
             return TCardIssue(*dm, *cards()).Issue(in);
         }},
        {"a top-up, part by bank card",
         [&] {
             TCardTopUpInput in;
             in.card = cardRow(QStringLiteral("N1"));
             in.deposit = money(100);
             in.cashPart = money(70);
             in.creditPart = money(30);
             return TCardTopUp(*dm, *cards()).TopUp(in);
         }},
        {"a re-issue with a fee",
         [&] {
             if (!counter::HangCard(*dm, QStringLiteral("N1"), QStringLiteral("挂失失败"), nullptr))
                 return false;
             counter::TReissue r;
             r.shown = r.fresh = cardRow(QStringLiteral("N1"));
             r.newNo = QStringLiteral("N2");
             r.fee = money(10);
             return counter::ReissueCard(*dm, *cards(), r);
         }},
        {"a card return", [&] { return counter::ReturnCard(*dm, *cards(), cardRow(QStringLiteral("N2")), money(30)); }},
    };
    const double drawerBefore = one("select cCash from tSal_MoneyBox where nPosNo=1").toDouble();
    int minute = 10;
    for (const auto& m : movements) {
        SCOPED_TRACE(m.name);
        clock.set(at(10, ++minute));
        ASSERT_TRUE(m.save()) << lastMessage();
        TtSal_Record rec(db());
        ASSERT_TRUE(rec.ComputeShift(1, QStringLiteral("001"), at(10, 0), at(11, 0), 0));
        EXPECT_DOUBLE_EQ(rec.Record(0).cTotalCash.toDouble(),
                         one("select cCash from tSal_MoneyBox where nPosNo=1").toDouble() - drawerBefore);
    }
}

// The hand-over matches the drawer: a payment counts in the shift of the POS
// that took it, whichever POS received the order, and a void of an earlier
// shift's sale comes out of the cash of the shift whose drawer paid it back.
TEST_P(ShiftClose, ShiftCashFollowsTheDrawerThatTookOrGaveIt)
{
    db().exec(QStringLiteral("insert into tSal_MoneyBox(nPosNo,cBakAmt,cCash,cTicket,dtYmd,nSts) "
                             "values(2,0,0,0,:d,1)"),
              {{"d", at(9, 0)}});
    auto shiftCash = [&](int pos, const QDateTime& from, const QDateTime& to) {
        TtSal_Record rec(db());
        EXPECT_TRUE(rec.ComputeShift(pos, QStringLiteral("001"), from, to, 0));
        return std::pair{rec.Record(0).cSaleCash1, rec.Record(0).cTotalCash};
    };
    auto drawerCash = [&](int pos) {
        return one(QStringLiteral("select cCash from tSal_MoneyBox where nPosNo=%1").arg(pos)).toDouble();
    };
    clock.set(at(10, 10));
    const QString received = unpaid(2); // received at POS 1
    sell(1, [](TSalPaySave& s) { s.amounts.cash = money(20); });
    clock.set(at(10, 20));
    dm->PosNo = 2; // paid at POS 2
    {
        TSalPaySave s(*dm);
        TPayOrder o = testsupport::payOrder(2);
        o.header = header(received);
        testsupport::preparePay(s, o);
        s.amounts.cash = money(40);
        ASSERT_TRUE(s.SavePickupPayment()) << lastMessage();
    }
    EXPECT_EQ(shiftCash(1, at(10, 0), at(11, 0)), std::pair(0_cy, 20_cy));
    EXPECT_EQ(shiftCash(2, at(10, 0), at(11, 0)), std::pair(40_cy, 40_cy));
    EXPECT_EQ(drawerCash(2), 40);

    dm->PosNo = 1;
    clock.set(at(11, 0));
    ASSERT_TRUE(TShiftClose(*dm).Run(TShiftCloseMode::PosAndEmployee, 1));
    EXPECT_EQ(one("select cTotalCash from tSal_Record where nPos=1"), "20");
    // Next shift: the 10:10 sale is voided, and a sale of this shift too.
    clock.set(at(11, 10));
    sell(1, [](TSalPaySave& s) { s.amounts.cash = money(30); });
    clock.set(at(11, 20));
    for (const char* docNo : {"A0002", "A0003"}) {
        counter::TtSal_RecMastRec o = header(QString::fromLatin1(docNo));
        ASSERT_TRUE(aftersales::SaveVoid(db(), o, {}, {1, QStringLiteral("001"), QStringLiteral("001")}).done);
    }
    EXPECT_EQ(shiftCash(1, at(11, 0), at(12, 0)).second, -20) << "the earlier sale's cash left this drawer";
    EXPECT_EQ(drawerCash(1), -20);
}

// The only cash a shift's drawer took is a sale that another POS voided in
// the same shift: the close, which empties that drawer, still saves the shift
// with that cash, so the two closes together count what the drawers held.
TEST_P(ShiftClose, ACloseSavesTheCashOfASaleVoidedAtAnotherPos)
{
    db().exec(QStringLiteral("insert into tSal_MoneyBox(nPosNo,cBakAmt,cCash,cTicket,dtYmd,nSts) "
                             "values(2,0,0,0,:d,1)"),
              {{"d", at(9, 0)}});
    clock.set(at(10, 10, 10));
    dm->PosNo = 2;
    sell(1, [](TSalPaySave& s) { s.amounts.cash = money(20); });
    clock.set(at(10, 10, 20));
    counter::TtSal_RecMastRec o = header(QStringLiteral("A0001"));
    ASSERT_TRUE(aftersales::SaveVoid(db(), o, {}, {1, QStringLiteral("001"), QStringLiteral("001")}).done);
    clock.set(at(10, 10, 30));
    for (int pos : {2, 1}) {
        dm->PosNo = pos;
        ASSERT_TRUE(TShiftClose(*dm).Run(TShiftCloseMode::PosAndEmployee, 1));
    }
    EXPECT_EQ(one("select cTotalCash from tSal_Record where nPos=2"), "20");
    EXPECT_EQ(one("select cTotalCash from tSal_Record where nPos=1"), "-20");
}

TEST_P(ShiftClose, RenewedOrderOfNothingIsBusinessAndAnEmptyShiftWritesNothing)
{
    TtSal_Record rec(db());
    ASSERT_TRUE(rec.ComputeShift(1, QStringLiteral("001"), TtSal_Record::EarliestTime(), at(10, 9), 1));
    EXPECT_FALSE(rec.Record(0).HasBusiness());
    EXPECT_EQ(one("select count(*) from tSal_Record"), "0");
    ASSERT_EQ(rec.Count(), 1) << "the all-zero record is still listed";

    const QString doc = unpaid(1);
    db().exec(QStringLiteral("update tSal_RecMast set nPayTime=2,cTotalAmt=0,nPayFlag=1,nClothesQty=0 where sDocNo=:d"),
              {{"d", doc}});
    db().exec(QStringLiteral("delete from tSal_RecDetl"));
    ASSERT_TRUE(rec.ComputeShift(1, QStringLiteral("001"), TtSal_Record::EarliestTime(), at(10, 10), 1));
    EXPECT_EQ(rec.Record(1).nReNewQty, 1);
    EXPECT_EQ(one("select nDocNo,nReNewQty,nPos,sEmployeeID,nUpLoad from tSal_Record"), "1|1|1|001|0");
}

// A sale of the very millisecond of the close is in the shift the close ends,
// whose drawer the close empties; one right after the close, in the next
// shift; each close counts what it takes from the drawer.
TEST_P(ShiftClose, ARowAtTheCloseBelongsToExactlyOneShiftAndASecondCloseIsEmpty)
{
    EXPECT_EQ(TtSal_Record(db()).LastCloseTime(1, QStringLiteral("001")), TtSal_Record::EarliestTime());
    clock.set(at(10, 12));
    sell(1, [](TSalPaySave& s) { s.amounts.cash = money(20); });
    TShiftClose first(*dm);
    ASSERT_TRUE(first.Run(TShiftCloseMode::PosAndEmployee, 1));
    EXPECT_GT(first.Shown().dtEnd, at(10, 12));
    EXPECT_EQ(first.Shown().cSaleCash, 20_cy);
    EXPECT_EQ(first.Shown().nBillQty, 1);
    EXPECT_EQ(one("select nDocNo,cSaleCash,nBillQty,cTotalCash from tSal_Record"), "1|20|1|20");
    EXPECT_EQ(one("select cBakAmt,cCash,cTicket from tSal_MoneyBox"), "100|0|0");

    sell(1, [](TSalPaySave& s) { s.amounts.cash = money(30); }); // A0002, on the clock the close left
    clock.set(at(10, 21));
    TShiftClose second(*dm);
    ASSERT_TRUE(second.Run(TShiftCloseMode::PosAndEmployee, 1));
    EXPECT_EQ(second.Shown().dtStart, first.Shown().dtEnd);
    EXPECT_EQ(second.Shown().cSaleCash, 30_cy);
    EXPECT_EQ(second.Shown().nBillQty, 1);
    EXPECT_EQ(one("select nDocNo,cSaleCash,nBillQty,cTotalCash from tSal_Record where nDocNo=2"), "2|30|1|30");
    EXPECT_EQ(one("select cBakAmt,cCash,cTicket from tSal_MoneyBox"), "100|0|0");
    EXPECT_TRUE(dialogs.shown(QStringLiteral("结账完毕")));

    clock.set(at(10, 22));
    TShiftClose third(*dm);
    ASSERT_TRUE(third.Run(TShiftCloseMode::PosAndEmployee, 1));
    EXPECT_FALSE(third.Shown().HasBusiness());
    EXPECT_EQ(third.Shown().dtStart, second.Shown().dtEnd);
    EXPECT_EQ(one("select count(*) from tSal_Record"), "2");
}

TEST_P(ShiftClose, SummaryModesCloseEachPosOrOperatorAndShowTheirTotal)
{
    db().exec(
        QStringLiteral("insert into tSal_MoneyBox(nPosNo,cBakAmt,cCash,cTicket,dtYmd,nSts) values(2,50,7,1,:d,1)"),
        {{"d", at(9, 0)}});
    clock.set(at(10, 10));
    sell(1, [](TSalPaySave& s) { s.amounts.cash = money(20); });
    dm->PosNo = 2;
    sell(2, [](TSalPaySave& s) { s.amounts.cash = money(40); });
    dm->OperatorID = QStringLiteral("002");
    sell(1, [](TSalPaySave& s) { s.amounts.voucher = money(20); });
    dm->OperatorID = QStringLiteral("001");
    dm->PosNo = 1;

    clock.set(at(10, 20));
    TShiftClose preview(*dm);
    ASSERT_TRUE(preview.Run(TShiftCloseMode::Employee, 0));
    EXPECT_EQ(preview.Shown().cSaleCash, 60_cy);
    EXPECT_EQ(preview.Shown().nPos, -1);
    EXPECT_EQ(preview.Shown().dtStart, TtSal_Record::EarliestTime());
    EXPECT_EQ(one("select count(*) from tSal_Record"), "0") << "a preview writes nothing";

    TShiftClose byEmployee(*dm);
    ASSERT_TRUE(byEmployee.Run(TShiftCloseMode::Employee, 1));
    EXPECT_EQ(one("select count(*),sum(cSaleCash) from tSal_Record where sEmployeeID='001'"), "2|60");
    EXPECT_EQ(one("select sum(cCash),sum(cTicket) from tSal_MoneyBox"), "0|0");

    clock.set(at(10, 21));
    dm->PosNo = 2;
    TShiftClose byPos(*dm);
    ASSERT_TRUE(byPos.Run(TShiftCloseMode::Pos, 1));
    EXPECT_EQ(byPos.Shown().cSaleTicket, 20_cy) << "operator 002's sale; 001 was closed already";
    EXPECT_EQ(byPos.Shown().nPos, 2);
    EXPECT_TRUE(byPos.Shown().sEmployeeID.isEmpty());
    EXPECT_EQ(one("select count(*) from tSal_Record where sEmployeeID='002'"), "1");
}

TEST_P(ShiftClose, EveryFailingStatementOfACloseLeavesNothing)
{
    db().exec(
        QStringLiteral("insert into tSal_MoneyBox(nPosNo,cBakAmt,cCash,cTicket,dtYmd,nSts) values(2,50,7,1,:d,1)"),
        {{"d", at(9, 0)}});
    clock.set(at(10, 10));
    sell(2, [](TSalPaySave& s) { s.amounts.cash = money(40); });
    dm->PosNo = 2;
    sell(1, [](TSalPaySave& s) { s.amounts.cash = money(20); });
    dm->PosNo = 1;
    clock.set(at(10, 20));
    for (TShiftCloseMode mode : {TShiftCloseMode::PosAndEmployee, TShiftCloseMode::Employee}) {
        const int statements = testsupport::expectAllOrNothing(
            dm->adoCnn, {"tSal_Record", "tSal_MoneyBox"},
            [&] {
                TShiftClose c(*dm);
                return c.Run(mode, 1);
            },
            [&](int n) {
                const QString text = lastText();
                EXPECT_TRUE(text.startsWith(QStringLiteral("结账失败"))) << n << " " << text.toStdString();
            });
        EXPECT_GT(statements, 5);
        db().exec(QStringLiteral("delete from tSal_Record"));
        db().exec(QStringLiteral("update tSal_MoneyBox set cCash=7"));
    }
}

TEST_P(ShiftClose, ClosingTextPrintsOnTheReceiptPrinter)
{
    businessDay();
    ASSERT_FALSE(HasFatalFailure());
    clock.set(at(10, 21));
    TShiftClose c(*dm);
    ASSERT_TRUE(c.Run(TShiftCloseMode::PosAndEmployee, 0));
    const QStringList lines = c.Lines();
    ASSERT_EQ(lines.size(), 48);
    // Never closed: since the day before (20), then 40 + 50 + 5 + 10 + 15 at
    // receiving, 26 at pickup and 12 + 8 on the handhelds.
    EXPECT_EQ(lines[0], QStringLiteral("    营业收入  合计:    186.00元"));
    EXPECT_EQ(lines[7], QString(32, u'-'));
    EXPECT_EQ(lines[44], QStringLiteral("    收银点：1  收银员：001"));

    posprinter::CaptureSink printer;
    TReceiptSettings s = ReceiptSettingsOf(*dm, 0);
    s.PosPortDevice = QStringLiteral("file:/dev/null");
    EXPECT_TRUE(PrintShiftClose(lines, 0, s).isEmpty());
    ASSERT_EQ(printer.jobs.size(), 1u);
    testsupport::expectGolden(QStringLiteral(GOLDEN_DIR), QStringLiteral("shift_close_pos32.bin"),
                              printer.jobs[0].bytes);
    EXPECT_TRUE(PrintShiftClose(lines, 2, s).isEmpty());
    EXPECT_EQ(printer.jobs.size(), 1u) << "an A4 receipt style prints no closing text";
}

// The window with the Qt dialogs themselves: Enter closes nothing; "结账"
// asks, then the close is saved, the printer fails, and the cashier is told both.
TEST_P(ShiftClose, WindowAsksBeforeClosingAndSaysThatThePrintFailed)
{
    clock.set(at(10, 10));
    sell(1, [](TSalPaySave& s) { s.amounts.cash = money(20); });
    clock.set(at(10, 20));
    inikeys::writeInt(dm->ProgramFolder(), inikeys::ClosePrint, 1);
    posprinter::CaptureSink printer;
    printer.failWith = QStringLiteral("打印机未连接");

    ui::installDialogs(nullptr); // the real message boxes
    testsupport::Robot robot;
    robot.act = testsupport::answerYes;
    robot.start();
    {
        TfrmSal_RecClose form(nullptr, 2005, QStringLiteral("收银员结账"));
        form.show();
        EXPECT_TRUE(form.rbPosAndEmp->isChecked());
        EXPECT_TRUE(form.chkPrint->isChecked());
        EXPECT_TRUE(form.Memo1->toPlainText().contains(QStringLiteral("    [收  衣]  现金:     20.00元")));
        form.chkPrint->click(); // cleared and written at once
        EXPECT_EQ(inikeys::readInt(dm->ProgramFolder(), inikeys::ClosePrint), 0);
        form.chkPrint->click();
        testsupport::pressEnter(&form);
        EXPECT_EQ(one("select count(*) from tSal_Record"), "0") << "one Enter closes no shift";
        EXPECT_EQ(one("select cCash from tSal_MoneyBox where nPosNo=1"), "20");
        form.btnSave->click();
        form.close();
    }
    EXPECT_EQ(robot.seen, QStringList({QStringLiteral("是否结账?"), QStringLiteral("结账完毕"),
                                       QStringLiteral("打印失败：打印机未连接")}));
    EXPECT_EQ(one("select count(*),sum(cSaleCash) from tSal_Record"), "1|20");
    EXPECT_EQ(one("select cCash from tSal_MoneyBox where nPosNo=1"), "0");
}

// The first close of a counter has no earlier close to start from: the
// text shows no start time rather than the zero date.
TEST(ShiftCloseText, AFirstCloseShowsNoStartTime)
{
    counter::TtSal_RecordRec r;
    r.dtStart = counter::TtSal_Record::EarliestTime();
    r.dtEnd = QDateTime(QDate(2026, 5, 10), QTime(18, 0));
    const QStringList lines = ShiftCloseLines(r, QStringLiteral("0001"), 0, r.dtEnd);
    EXPECT_TRUE(lines.contains(QStringLiteral("    开始时间：(无)"))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("    结束时间：2026-05-10 18:00")));
}

// A shop database made before shifts were closed gets the table and the
// payment lines' moment when it is opened.
TEST_P(ShiftClose, AnOlderShopDatabaseIsBroughtUpToDate)
{
    db().exec(QStringLiteral("drop table tSal_Record"));
    db().exec(QStringLiteral("drop index ix_tSal_Payment_1"));
    db().exec(QStringLiteral("alter table tSal_Payment drop column dtPayDate"));
    schema::ensureShopIndexes(db());
    schema::ensureShopIndexes(db()); // nothing left to add
    clock.set(at(10, 10));
    sell(1, [](TSalPaySave& s) { s.amounts.cash = money(20); });
    EXPECT_EQ(db::Connection::readDateTime(db().scalar(QStringLiteral("select dtPayDate from tSal_Payment"))),
              at(10, 10));
    clock.set(at(10, 11));
    TShiftClose c(*dm);
    ASSERT_TRUE(c.Run(TShiftCloseMode::PosAndEmployee, 1));
    EXPECT_EQ(one("select cSaleCash from tSal_Record"), "20");
}

RUN_ON_BOTH_ENGINES(ShiftClose);

} // namespace
