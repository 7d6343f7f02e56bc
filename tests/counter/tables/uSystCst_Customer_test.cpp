// Customers and their numbering: the day's form, the roll-over to the next
// day, numbers of another form under the day's prefix, and two counters
// taking a number at the same moment.

#include "counter/tables/uSystCst_Customer.h"
#include "tests/counter/tables/TwoCounters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"

using counter::TtCst_Customer;
using counter::TtCst_CustomerRec;
using testsupport::EngineTest;

namespace {

// The date supplies the middle of the expected numbers: 16 December 2025 reads 251216, so shop
// 0001 starts that day at 0001 251216 001. Changing it means changing the literals in the tests
// below.
const QDateTime kDay(QDate(2025, 12, 16), QTime(10, 30));

class CustomerTest : public EngineTest {
protected:
    // Stores the row with plain SQL instead of InsertRecord, filling just the number and a dummy
    // name, so a case can plant numbers of a form that NextCustomerNo does not hand out.
    void addCustomer(const QString& no)
    {
        db().exec(QStringLiteral("insert into tCst_Customer(sNo,sName) values(:n,:m)"), {{"n", no}, {"m", "x"}});
    }
    testsupport::ScriptedDialogs dialogs;
};

TEST_P(CustomerTest, NumbersFollowTheDayAndPassOverOtherForms)
{
    struct Case {
        const char* name;
        std::vector<QString> existing;
        QString expected;
    };
    // With the longer number, 00012512169999 carries four digits after the prefix 0001251216 and
    // is passed over, so 002 is the highest and 003 follows. On the full day 999 is taken, so the
    // prefix becomes 0001251217, where 001 exists and 002 is next.
    const std::vector<Case> cases{
        {"first of the day", {}, "0001251216001"},
        {"next after the highest", {"0001251216001", "0001251216007"}, "0001251216008"},
        {"other days and shops do not count", {"0001251215099", "0002251216050"}, "0001251216001"},
        // Hand-typed numbers under the prefix neither stop numbering nor make it repeat.
        {"letters sort highest", {"0001251216004", "000125121600x", "0001251216abc"}, "0001251216005"},
        {"longer number", {"0001251216002", "00012512169999"}, "0001251216003"},
        {"shorter number", {"0001251216003", "000125121699"}, "0001251216004"},
        {"full day rolls over", {"0001251216999", "0001251217001"}, "0001251217002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows left from the previous case would take part in the search for the highest number.
        db().exec(QStringLiteral("delete from tCst_Customer"));
        for (const QString& no : c.existing)
            addCustomer(no);
        TtCst_Customer t(db());
        EXPECT_EQ(t.NextCustomerNo(QStringLiteral("0001"), kDay), c.expected);
    }
}

TEST_P(CustomerTest, RowRoundTripsAndKeyIsUnique)
{
    TtCst_Customer t(db());
    TtCst_CustomerRec r;
    r.sNo = QStringLiteral("0001251216001");
    r.sName = QStringLiteral("王小明");
    r.nSex = 1;
    r.dtBirthDay = QDateTime(QDate(1990, 3, 4), QTime(0, 0));
    r.sTel1 = QStringLiteral("13800001111");
    r.dtRegDate = kDay;
    r.nSmsMk = 1;
    r.sCustomerType = QStringLiteral("金卡");
    ASSERT_TRUE(t.InsertRecord(r));
    EXPECT_TRUE(t.RecordExists(r.sNo));

    TtCst_CustomerRec back;
    ASSERT_TRUE(t.GetRecord(r.sNo, back));
    EXPECT_EQ(back.sName, r.sName);
    EXPECT_EQ(back.dtBirthDay, r.dtBirthDay);
    EXPECT_EQ(back.dtRegDate, r.dtRegDate);
    // The last-visit time was not set in r, and it must come back as an invalid date rather than
    // some default day.
    EXPECT_FALSE(back.dtLastTime.isValid());
    EXPECT_EQ(back.nSmsMk, 1);
    EXPECT_EQ(back.sCustomerType, r.sCustomerType);

    // The same record again collides on sNo. InsertRecord reports that by returning false and
    // showing one message, not by throwing.
    EXPECT_FALSE(t.InsertRecord(r));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("数据信息"));
}

TEST_P(CustomerTest, TwoCountersNeverGetTheSameNumber)
{
    addCustomer(QStringLiteral("0001251216041"));
    const auto take = [](db::Connection& c) {
        TtCst_Customer t(c);
        TtCst_CustomerRec r;
        r.sNo = t.NextCustomerNo(QStringLiteral("0001"), kDay);
        // A number counts as taken once its row is stored, so a refused insert is raised as an
        // error instead of returning the number.
        if (!t.InsertRecord(r))
            throw db::Error(QStringLiteral("insert failed"));
        return r.sNo;
    };
    const auto [first, second] = testsupport::takeAtOnce(shop(), db(), take);
    EXPECT_EQ(first, QStringLiteral("0001251216042"));
    EXPECT_EQ(second, QStringLiteral("0001251216043"));
}

} // namespace

RUN_ON_BOTH_ENGINES(CustomerTest);
