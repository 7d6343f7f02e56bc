// The card journal: journal numbers, the cash and bank-card parts that only
// issue and top-up rows keep, the exact-moment existence test and the card
// type of a downloaded card.

#include "counter/tables/uSystCst_CardExchange.h"
#include "tests/counter/tables/TwoCounters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"

using counter::TtCst_CardExchange;
using counter::TtCst_CardExchangeRec;
using testsupport::EngineTest;

namespace {

// Runs the card journal against a real shop database, once per engine through the macro at the
// end. Rows are planted by SQL through addRow or written by InsertRecord, then read back through
// the class or by a direct select. All tests share this moment: it supplies the day part 251216 of
// the journal numbers and the exact second that the existence test compares.
const QDateTime kDay(QDate(2025, 12, 16), QTime(10, 30, 15));

class CardExchangeTest : public EngineTest {
protected:
    // Plants a row by plain SQL, so a test can store numbers that NextExchID would not give, such
    // as seven digits after the day.
    void addRow(const QString& id, const QString& card = QStringLiteral("C1"), int flag = 2,
                const QDateTime& when = kDay)
    {
        db().exec(QStringLiteral("insert into tCst_CardExchange(sExchID,sCardNo,nFlag,dtYmd) values(:i,:c,:f,:d)"),
                  {{"i", id}, {"c", card}, {"f", flag}, {"d", when}});
    }
    testsupport::ScriptedDialogs dialogs;
};

TEST_P(CardExchangeTest, JournalNumbersFollowTheDayAndPassOverOtherForms)
{
    struct Case {
        const char* name;
        std::vector<QString> existing;
        QString expected;
    };
    // A number is the shop 0001, the day 251216 and six digits. With 000001 and 000120 stored the
    // next is 000121, so the highest counts and not the number of rows. After 999999 the day part
    // moves to 251217, where 000004 is taken, hence 000005.
    const std::vector<Case> cases{
        {"first of the day", {}, "0001251216000001"},
        {"next after the highest", {"0001251216000001", "0001251216000120"}, "0001251216000121"},
        {"another length alone gives 000001", {"00012512161234567"}, "0001251216000001"},
        // ... and never a number already taken.
        {"another length beside real ones", {"0001251216000001", "00012512161234567"}, "0001251216000002"},
        {"six characters that are no number", {"0001251216000009", "0001251216ABCDEF"}, "0001251216000010"},
        {"full day continues on the next", {"0001251216999999", "0001251217000004"}, "0001251217000005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A number left over from the case before would raise the next result.
        db().exec(QStringLiteral("delete from tCst_CardExchange"));
        for (const QString& id : c.existing)
            addRow(id);
        TtCst_CardExchange t(db());
        EXPECT_EQ(t.NextExchID(QStringLiteral("0001"), kDay), c.expected);
    }
}

TEST_P(CardExchangeTest, TwoCountersNeverGetTheSameNumber)
{
    addRow(QStringLiteral("0001251216000099"));
    // Works on the connection it is given, not on db(). A failed insert is thrown, because a gtest
    // ASSERT cannot be used in a lambda that returns a value.
    const auto take = [](db::Connection& c) {
        TtCst_CardExchange t(c);
        TtCst_CardExchangeRec r;
        r.sCardNo = QStringLiteral("C1");
        r.sExchID = t.NextExchID(QStringLiteral("0001"), kDay);
        if (!t.InsertRecord(r))
            throw db::Error(QStringLiteral("insert failed"));
        return r.sExchID;
    };
    // If both counters worked from the stored 000099 alone, both would get 000100.
    const auto [first, second] = testsupport::takeAtOnce(shop(), db(), take);
    EXPECT_EQ(first, QStringLiteral("0001251216000100"));
    EXPECT_EQ(second, QStringLiteral("0001251216000101"));
}

TEST_P(CardExchangeTest, OnlyIssueAndTopUpKeepCashAndBankCardParts)
{
    TtCst_CardExchange t(db());
    for (int flag : {0, 1, 2, 4, 9}) {
        SCOPED_TRACE(flag);
        TtCst_CardExchangeRec r;
        r.sCardNo = QStringLiteral("C1");
        r.sExchID = QStringLiteral("X%1").arg(flag);
        r.nFlag = flag;
        r.dtYmd = kDay;
        r.cCashPay = Currency::fromDouble(50.5);
        r.cCash = Currency::fromInt(30);
        r.cCredit = Currency::fromInt(20);
        r.cCardAmt = Currency::fromInt(10);
        ASSERT_TRUE(t.InsertRecord(r));
        const bool keeps = flag == 0 || flag == 1;
        // InsertRecord also clears the parts in the caller's record, so r still agrees with the
        // stored row afterwards.
        EXPECT_EQ(r.cCash, keeps ? Currency::fromInt(30) : Currency());
        EXPECT_EQ(r.cCredit, keeps ? Currency::fromInt(20) : Currency());
        const QVariant cash =
            db().scalar(QStringLiteral("select cCash from tCst_CardExchange where sExchID=:i"), {{"i", r.sExchID}});
        EXPECT_EQ(db::Connection::readCurrency(cash), r.cCash);
        EXPECT_EQ(db::Connection::readCurrency(db().scalar(
                      QStringLiteral("select cCardAmt from tCst_CardExchange where sExchID=:i"), {{"i", r.sExchID}})),
                  Currency::fromInt(10));
    }
}

TEST_P(CardExchangeTest, ExistsMatchesTheExactMomentAndKind)
{
    addRow(QStringLiteral("0001251216000001"), QStringLiteral("C1"), 4, kDay);
    TtCst_CardExchange t(db());
    EXPECT_TRUE(t.RecordExists(QStringLiteral("C1"), 4, kDay));
    // One second off is already another moment, and so is midnight of the same day: neither
    // rounding nor a date-only comparison would pass.
    EXPECT_FALSE(t.RecordExists(QStringLiteral("C1"), 4, kDay.addSecs(1)));
    EXPECT_FALSE(t.RecordExists(QStringLiteral("C1"), 4, QDateTime(kDay.date(), QTime(0, 0))));
    EXPECT_FALSE(t.RecordExists(QStringLiteral("C1"), 3, kDay));
    EXPECT_FALSE(t.RecordExists(QStringLiteral("C2"), 4, kDay));
}

TEST_P(CardExchangeTest, CardTypeOfAKnownAndAnUnknownCard)
{
    db().exec(QStringLiteral("insert into tCst_Card(sCardNo,nCardType) values(:c,:t)"), {{"c", "C7"}, {"t", 3}});
    TtCst_CardExchange t(db());
    EXPECT_EQ(t.GetCardType(QStringLiteral("C7")), 3);
    EXPECT_EQ(t.GetCardType(QStringLiteral("NOPE")), 0);
}

} // namespace

RUN_ON_BOTH_ENGINES(CardExchangeTest);
