// The after-sales documents: refund and re-wash numbers from one shared
// counter, void numbers, and the rows the after-sales forms write.

#include "counter/tables/uSystSal_CancelMast.h"
#include "counter/tables/uSystSal_ReWashDetl.h"
#include "counter/tables/uSystSal_ReWashMast.h"
#include "counter/tables/uSystSal_RecMast.h"
#include "counter/tables/uSystSal_RefundDetl.h"
#include "counter/tables/uSystSal_RefundMast.h"
#include "counter/tables/uSystSys_DocSet.h"
#include "tests/counter/tables/TwoCounters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"
#include "tests/support/Money.h"

using namespace counter;
using testsupport::EngineTest;
using testsupport::ScriptedDialogs;

namespace {

class AfterSalesTest : public EngineTest {
protected:
    // Replaces the settings row, so a test may call this repeatedly. The refund counter is
    // inserted as 1 and then set to refundNext by SQL, which lets a case start at any value. The
    // order side stays at prefix AA, five digits, next number 1.
    void setCounters(const QString& refundPrefix, int refundDigits, qint64 refundNext)
    {
        TtSys_DocSet(db()).DeleteRecords();
        TtSys_DocSetRec r;
        r.sEXPrefix = QStringLiteral("AA");
        r.nSuffixLong = 5;
        r.nSuffixStart = 1;
        r.sRefundPrefix = refundPrefix;
        r.nRefundSuff = refundDigits;
        r.nRefundStart = 1;
        ASSERT_TRUE(TtSys_DocSet(db()).InsertRecord(r));
        db().exec(QStringLiteral("update tSys_DocSet set nRefundStart=:n"), {{"n", refundNext}});
    }
    // Reads the next number to be handed out, not the last one used. Without a settings row the
    // scalar is invalid and this gives 0.
    qint64 refundCounter() { return db().scalar(QStringLiteral("select nRefundStart from tSys_DocSet")).toLongLong(); }
    ScriptedDialogs dialogs;
};

// Refunds and re-washes draw from one sequence, and leave the order counter alone.
TEST_P(AfterSalesTest, RefundsAndReWashesShareOneSequence)
{
    setCounters("RF", 5, 1);
    TtSal_RefundMast refund(db());
    TtSal_ReWashMast rewash(db());
    std::vector<QString> numbers;
    {
        // The three draws share one transaction, so the later ones must see the counter as
        // advanced by the earlier ones before anything is committed.
        db::Transaction tx(db());
        numbers.push_back(refund.NextRefundNo());
        numbers.push_back(rewash.NextRefundNo());
        numbers.push_back(refund.NextRefundNo());
        ASSERT_TRUE(tx.commit());
    }
    // The setting of 5 yields six digits here, because refund numbers are padded to one digit more
    // than nRefundSuff.
    EXPECT_EQ(numbers, (std::vector<QString>{"RF000001", "RF000002", "RF000003"}));
    EXPECT_EQ(refundCounter(), 4);
    // The order counter sits in the same settings row. It still offers its first number, which
    // shows that the refund draws advanced their own column alone.
    EXPECT_EQ(TtSal_RecMast(db()).PeekDocNo(), QStringLiteral("AA00001"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(AfterSalesTest, RefundNumberForms)
{
    // The cases follow the width rule of digits + 1. Ten prefix characters with a setting of 9
    // give 10 + 10 = 20 characters and pass; a setting of 10 gives 10 + 11 = 21 and is refused.
    // Padding never shortens: 12345 with a setting of 2 keeps its five digits.
    struct Case {
        const char* name;
        QString prefix;
        int digits;
        qint64 next;
        QString number; // empty: refused with `error`, counter unchanged
        QString error;
    } const cases[] = {
        {"one digit more than the setting", "RF", 5, 1, "RF000001", {}},
        {"length 0", "RF", 0, 7, "RF7", {}},
        {"counter with more digits keeps them", "RF", 2, 12345, "RF12345", {}},
        {"exactly 20 characters", "RFRFRFRFRF", 9, 42, "RFRFRFRFRF0000000042", {}},
        {"21 characters", "RFRFRFRFRF", 10, 42, {}, QStringLiteral("单号不能大于20位")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCounters(c.prefix, c.digits, c.next);
        // One dialog recorder serves the whole loop, so messages of an earlier case must not count
        // against this one.
        dialogs.messages.clear();
        TtSal_RefundMast refund(db());
        db::Transaction tx(db());
        EXPECT_EQ(refund.NextRefundNo(), c.number);
        EXPECT_EQ(tx.commit(), c.error.isEmpty()); // a refused number fails the caller's action
        // A successful draw leaves the counter one higher, for example 7 becomes 8; a refused one
        // leaves 42 at 42.
        EXPECT_EQ(refundCounter(), c.error.isEmpty() ? c.next + 1 : c.next);
        // Its reason is the transaction's, for the caller's one message; no box of its own.
        EXPECT_EQ(tx.failure(), c.error);
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.joined();
    }
}

TEST_P(AfterSalesTest, NoNumberWithoutCounterRowAndNoneKeptOnRollback)
{
    TtSal_ReWashMast rewash(db());
    {
        // The settings table has no row at this point, since setCounters has not been called yet.
        // The draw returns an empty number and marks the transaction as failed.
        db::Transaction tx(db());
        EXPECT_TRUE(rewash.NextRefundNo().isEmpty());
        EXPECT_FALSE(tx.commit());
        EXPECT_EQ(tx.failure(), QStringLiteral("单号设置不存在"));
    }
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.joined();
    // The refusal must not create a settings row on its own.
    EXPECT_FALSE(db().scalar(QStringLiteral("select 1 from tSys_DocSet")).isValid());

    setCounters("RF", 5, 3);
    {
        db::Transaction tx(db());
        EXPECT_EQ(rewash.NextRefundNo(), QStringLiteral("RF000003"));
        tx.rollback(); // the re-wash was not saved: its number is free again
    }
    // The draw had moved the counter on to 4 inside the transaction; the rollback brings back 3,
    // so RF000003 is handed out again next time.
    EXPECT_EQ(refundCounter(), 3);
}

TEST_P(AfterSalesTest, TwoCountersAtOnceTakeDifferentNumbers)
{
    setCounters("RF", 5, 1);
    // Draws the number and stores the document in the same callback. An empty number or a refused
    // insert becomes an error, so a returned number belongs to a stored row.
    const auto take = [](db::Connection& c) {
        TtSal_RefundMast m(c);
        TtSal_RefundMastRec r;
        r.sDocNo = m.NextRefundNo();
        r.sSalNo = QStringLiteral("AA00001");
        if (r.sDocNo.isEmpty() || !m.InsertRecord(r))
            throw db::Error(QStringLiteral("refund not saved"));
        return r.sDocNo;
    };
    // Both connections run the same callback against a counter at 1. Had both read the same value,
    // the two results would be equal or one insert would fail.
    const auto [first, second] = testsupport::takeAtOnce(shop(), db(), take);
    EXPECT_EQ(first, QStringLiteral("RF000001"));
    EXPECT_EQ(second, QStringLiteral("RF000002"));
}

TEST_P(AfterSalesTest, DocumentsAreWrittenWithUploadZero)
{
    const QDateTime when(QDate(2024, 5, 6), QTime(10, 20, 30));
    TtSal_RefundMast refund(db());
    // RecordExists looks for the sales number, not the refund number: it is asked for AA00001
    // while the document stored below is RF000001.
    EXPECT_FALSE(refund.RecordExists(QStringLiteral("AA00001")));
    // The record is filled by position, so the order of the fields in TtSal_RefundMastRec matters:
    // document number, sales number, time, type, cash, ticket, reason and so on.
    TtSal_RefundMastRec rm{"RF000001", "AA00001", when, "退款和索赔", 12.5_cy, 3.25_cy, "衣服破损", 2, "001", "002", 1};
    ASSERT_TRUE(refund.InsertRecord(rm));
    EXPECT_TRUE(refund.RecordExists(QStringLiteral("AA00001")));
    // A shortened number must not match, so the lookup compares the whole value and not a prefix.
    EXPECT_FALSE(refund.RecordExists(QStringLiteral("AA0000")));
    ASSERT_TRUE(TtSal_RefundDetl(db()).InsertRecord({"RF000001", "AA00001", "T0001"}));

    TtSal_ReWashMastRec wm{"RF000002", "AA00001", when, "", 0_cy, 0_cy, "没洗干净", 2, "001", "002", 1};
    ASSERT_TRUE(TtSal_ReWashMast(db()).InsertRecord(wm));
    ASSERT_TRUE(TtSal_ReWashDetl(db()).InsertRecord({"RF000002", "T0002", "0101"}));

    TtSal_CancelMast cancel(db());
    {
        db::Transaction tx(db());
        // An empty table gives index 1. After the row with index 1 is inserted the answer is 2,
        // even though that row is not yet committed. Asking twice without an insert would not
        // reserve anything, as the number comes from the rows.
        EXPECT_EQ(cancel.NextIndexNo(), 1);
        ASSERT_TRUE(cancel.InsertRecord({1, "AA00003", when, 88.5_cy, "客户不要了", 2, "001", "002", 1}));
        EXPECT_EQ(cancel.NextIndexNo(), 2);
        ASSERT_TRUE(tx.commit());
    }

    // What the shift sums and the exchange read back.
    EXPECT_EQ(db::Connection::readText(db().scalar(
                  QStringLiteral("select sType from tSal_RefundMast where cCash=12.5 and cTicket=3.25 and nUpLoad=0"))),
              QStringLiteral("退款和索赔"));
    EXPECT_EQ(db::Connection::readDateTime(db().scalar(QStringLiteral("select dtYmd from tSal_RefundMast"))), when);
    EXPECT_EQ(db::Connection::readInt(db().scalar(QStringLiteral("select nUpLoad from tSal_RefundDetl"))), 0);
    EXPECT_EQ(db::Connection::readText(
                  db().scalar(QStringLiteral("select sClothesNo from tSal_ReWashDetl where sSeqNo='T0002'"))),
              QStringLiteral("0101"));
    EXPECT_EQ(db::Connection::readInt(db().scalar(
                  QStringLiteral("select count(*) from tSal_ReWashMast where nUpLoad=0 and sPermiter='002'"))),
              1);
    EXPECT_EQ(db::Connection::readText(db().scalar(
                  QStringLiteral("select sSalNo from tSal_CancelMast where nIndexNo=1 and cAmt=88.5 and nUpLoad=0"))),
              QStringLiteral("AA00003"));

    // A second document under the same number is refused with the database's text.
    EXPECT_FALSE(refund.InsertRecord(rm));
    // The count of one also covers the inserts above: none of them showed a message.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("数据信息"));
}

RUN_ON_BOTH_ENGINES(AfterSalesTest);

} // namespace
