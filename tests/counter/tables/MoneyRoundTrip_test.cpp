// Amounts written through a table class come back from the database exactly,
// on both engines: the smallest step, the largest the columns keep, refunds
// below zero and zero itself, through a plain insert and a locked read.

#include "counter/tables/uSystSal_Payment.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "platform/db/Connection.h"
#include "tests/support/Money.h"
#include "tests/support/ShopDb.h"

#include <QSqlQuery>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using counter::TtSal_Payment;
using counter::TtSal_PaymentRec;
using counter::TtSal_RecMast;
using counter::TtSal_RecMastRec;
using testsupport::EngineTest;

namespace {

using testsupport::MoneyCase;
const auto& kCases = testsupport::kStoredMoneyCases;

class MoneyRoundTripTest : public EngineTest {};

TEST_P(MoneyRoundTripTest, PaymentAmountsComeBackExact)
{
    TtSal_Payment payments(db());
    int index = 0;
    for (const MoneyCase& c : kCases) {
        TtSal_PaymentRec r;
        r.sDocNo = QStringLiteral("M0001");
        r.nIndexNo = ++index;
        r.nPayType = counter::PayCash;
        r.cAmt = c.amount();
        ASSERT_TRUE(payments.InsertRecord(r)) << c.name;
    }
    payments.LoadRecords(" order by nIndexNo");
    ASSERT_EQ(payments.Count(), int(std::size(kCases)));
    for (int i = 0; i < payments.Count(); ++i)
        EXPECT_EQ(payments.Record(i).cAmt.raw(), kCases[i].amount().raw()) << kCases[i].name;
}

TEST_P(MoneyRoundTripTest, OrderHeaderAmountsComeBackExactUnderALockedRead)
{
    TtSal_RecMast orders(db());
    int n = 0;
    for (const MoneyCase& c : kCases) {
        TtSal_RecMastRec h;
        h.sDocNo = QStringLiteral("M%1").arg(++n, 4, 10, QChar(u'0'));
        h.cTotalAmt = c.amount();
        h.cCash = c.amount();
        h.cFavAmt = -c.amount();
        h.cDisAmt = c.amount();
        ASSERT_TRUE(orders.InsertRecord(h)) << c.name;
    }
    n = 0;
    for (const MoneyCase& c : kCases) {
        db::Transaction t(db());
        TtSal_RecMastRec read;
        ASSERT_TRUE(orders.LockRecord(QStringLiteral("M%1").arg(++n, 4, 10, QChar(u'0')), read)) << c.name;
        EXPECT_EQ(read.cTotalAmt, c.amount()) << c.name;
        EXPECT_EQ(read.cCash, c.amount()) << c.name;
        EXPECT_EQ(read.cFavAmt, -c.amount()) << c.name;
        EXPECT_EQ(read.cDisAmt, c.amount()) << c.name;
    }
}

// The data layer itself: a bound amount reaches the column as written and an
// exact read turns the column into the same amount. The server keeps all
// nineteen digits, beyond what a double holds.
TEST_P(MoneyRoundTripTest, BoundAmountsReadBackThroughTheConnection)
{
    std::vector<std::pair<std::string, Currency>> amounts;
    for (const MoneyCase& c : kCases)
        amounts.emplace_back(c.name, c.amount());
    if (GetParam() == db::Engine::PostgreSQL) {
        amounts.emplace_back("largest", Currency::fromRaw(std::numeric_limits<std::int64_t>::max()));
        amounts.emplace_back("nineteen digits", Currency::fromRaw(123456789012345678));
    }
    for (const auto& [name, amount] : amounts) {
        db().exec(QStringLiteral("delete from tSal_Payment"));
        db().exec(QStringLiteral("insert into tSal_Payment(sDocNo,nIndexNo,nPosNo,nPayType,cAmt,nUpLoad)"
                                 " values('M0001',1,1,2,:cAmt,0)"),
                  {{"cAmt", QVariant::fromValue(amount)}});
        Currency read;
        db().select(
            QStringLiteral("select cAmt from tSal_Payment"), {},
            [&](const QSqlQuery& q) { read = db::Connection::readCurrency(q.value(0)); }, db::Numerics::Exact);
        EXPECT_EQ(read.raw(), amount.raw()) << name;
    }
}

RUN_ON_BOTH_ENGINES(MoneyRoundTripTest);

} // namespace
