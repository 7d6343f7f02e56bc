// Order headers and order numbers: the number arithmetic without a database,
// then taking numbers on both engines, also from two counters at once.

#include "counter/tables/uSystSal_RecMast.h"
#include "counter/tables/uSystSys_DocSet.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"
#include "tests/support/Money.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

using counter::MakeDocNo;
using counter::TtSal_RecMast;
using counter::TtSal_RecMastRec;
using testsupport::EngineTest;
using testsupport::ScriptedDialogs;

namespace {

const QString kTooLong = QStringLiteral("单号不能大于20位");
const QString kUsedUp = QStringLiteral("单号已用完");
const QString kNoCounter = QStringLiteral("单号设置不存在");
// Kept as a 64-bit value so that a case such as kIntMax + 5 can be written without overflow.
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();

// In each case either number or error is filled. The test derives the expected ok() from error, so
// a refusal must name its text.
struct DocNoCase {
    const char* name;
    QString prefix;
    std::int64_t counter;
    int digits;
    QString number; // expected number; empty: refused with `error`
    QString error;
};

TEST(MakeDocNo, PadsNeverCutsAndRefusesWhatCannotBeUnique)
{
    const QString p15 = QStringLiteral("ABCDEFGHIJKLMNO");
    // The limit of 20 applies to the finished text. The 15-letter prefix with five digits fits
    // exactly; counter 123456 needs six digits and makes 21. The largest 32-bit value is refused
    // although it could be printed, because the counter must still be able to move one further:
    // 2147483646 is the last number given.
    const DocNoCase cases[] = {
        {"padded", "AA", 7, 5, "AA00007", {}},
        {"length 0 adds nothing", "AA", 123, 0, "AA123", {}},
        {"length 1 cuts nothing", "AA", 123, 1, "AA123", {}},
        {"counter outgrows its digits and keeps them", "AA", 100000, 5, "AA100000", {}},
        {"no prefix", "", 42, 3, "042", {}},
        {"exactly 20", p15, 1, 5, p15 + "00001", {}},
        {"21 characters", p15 + "P", 1, 5, {}, kTooLong},
        {"grown past 20 by the counter", p15, 123456, 5, {}, kTooLong},
        {"length alone past 20", "", 1, 21, {}, kTooLong},
        {"absurd length", "AA", 1, 1000000000, {}, kTooLong},
        {"last counter that can be advanced", "AA", kIntMax - 1, 5, "AA2147483646", {}},
        {"counter that cannot be advanced", "AA", kIntMax, 5, {}, kUsedUp},
        {"counter past the column", "AA", kIntMax + 5, 5, {}, kUsedUp},
        {"negative counter", "AA", -1, 5, {}, QStringLiteral("单号起始号无效")},
    };
    for (const DocNoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const counter::DocNoResult r = MakeDocNo(c.prefix, c.counter, c.digits);
        EXPECT_EQ(r.docNo, c.number);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.ok(), c.error.isEmpty());
    }
}

// A second counter: its own connection and its own table object.
struct Counter {
    // Declared before the table object that works on it: members are destroyed in reverse order,
    // so the connection outlives its user.
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<TtSal_RecMast> mast;
};

class RecMastTest : public EngineTest {
protected:
    // Leaves exactly one settings row, whatever was there before. The row is inserted with start 1
    // and the wanted value is then set by SQL, so that cases can place the counter at the very end
    // of its range.
    void setCounter(const QString& prefix, int digits, qint64 next)
    {
        counter::TtSys_DocSet(db()).DeleteRecords();
        counter::TtSys_DocSetRec r;
        r.sEXPrefix = prefix;
        r.nSuffixLong = digits;
        r.nSuffixStart = 1;
        ASSERT_TRUE(counter::TtSys_DocSet(db()).InsertRecord(r));
        db().exec(QStringLiteral("update tSys_DocSet set nSuffixStart=:n"), {{"n", next}});
    }
    // The stored value is the next number to hand out. Read through db(), it includes changes of a
    // transaction still open on that connection.
    qint64 counterValue() { return db().scalar(QStringLiteral("select nSuffixStart from tSys_DocSet")).toLongLong(); }
    // A header with just enough filled in to be stored; the other fields keep the record's
    // defaults.
    static TtSal_RecMastRec header(const QString& docNo)
    {
        TtSal_RecMastRec h;
        h.sDocNo = docNo;
        h.sCstName = QStringLiteral("张三");
        h.nClothesQty = 2;
        return h;
    }
    // The table object is built on the connection the pointer owns. Returning the Counter moves
    // the pointer and not the connection itself, so the table object keeps working.
    Counter another()
    {
        Counter c{shop().openAnother(), nullptr};
        c.mast = std::make_unique<TtSal_RecMast>(*c.conn);
        return c;
    }
    ScriptedDialogs dialogs;
};

TEST_P(RecMastTest, TakeAdvancesAndPeekOnlyLooks)
{
    setCounter("AA", 5, 7);
    TtSal_RecMast t(db());
    {
        db::Transaction tx(db());
        // The number returned is the value before the step: the counter stands at 7, AA00007 is
        // given and 8 is stored.
        EXPECT_EQ(t.TakeDocNo(), QStringLiteral("AA00007"));
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(counterValue(), 8);
    EXPECT_EQ(t.PeekDocNo(), QStringLiteral("AA00008"));
    // Asked a second time on purpose: a look must give the same answer again and leave the counter
    // at 8.
    EXPECT_EQ(t.PeekDocNo(), QStringLiteral("AA00008"));
    EXPECT_EQ(counterValue(), 8);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(RecMastTest, NumberRolledBackWithTheCallersTransaction)
{
    setCounter("AA", 5, 1);
    TtSal_RecMast t(db());
    {
        db::Transaction tx(db());
        EXPECT_EQ(t.TakeDocNo(), QStringLiteral("AA00001"));
        tx.rollback(); // the order was not saved: its number is free again
    }
    EXPECT_EQ(counterValue(), 1);
    // Called on its own it commits its own step and leaves no transaction open.
    EXPECT_EQ(t.TakeDocNo(), QStringLiteral("AA00001"));
    EXPECT_FALSE(db().inTransaction());
    // A different connection sees the counter at 2, so the call without an outer transaction has
    // really committed.
    EXPECT_EQ(another().mast->PeekDocNo(), QStringLiteral("AA00002"));
}

// Inside the caller's transaction a refused number is that transaction's
// failure, told once by the caller's save; on its own, and for a look, the
// clerk is told at once.
TEST_P(RecMastTest, RefusedNumbersShowWhyAndLeaveTheCounter)
{
    // Both cases are refused for a different reason: prefix AA with 19 digits makes 21 characters,
    // and a counter at the 32-bit maximum cannot be advanced.
    struct Case {
        const char* name;
        int digits;
        qint64 next;
        QString error;
    } const cases[] = {
        {"21 characters", 19, 1, kTooLong},
        {"counter at the column's end", 5, kIntMax, kUsedUp},
    };
    TtSal_RecMast t(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCounter("AA", c.digits, c.next);
        dialogs.messages.clear();
        {
            db::Transaction tx(db());
            EXPECT_TRUE(t.TakeDocNo().isEmpty());
            EXPECT_FALSE(tx.commit()); // a refused number fails the caller's action
            EXPECT_EQ(tx.failure(), c.error);
        }
        // The reason has so far been left in tx.failure() alone. The following two calls run
        // outside any transaction, and there each refusal shows its own box.
        EXPECT_TRUE(dialogs.messages.empty()) << "a box before the caller's message";
        EXPECT_TRUE(t.TakeDocNo().isEmpty());
        EXPECT_FALSE(db().inTransaction());
        EXPECT_TRUE(t.PeekDocNo().isEmpty());
        // Three refused calls have been made by now, and none of them may have moved the counter.
        EXPECT_EQ(counterValue(), c.next);
        // One box comes from TakeDocNo on its own and one from PeekDocNo; the refusal inside the
        // transaction added none.
        ASSERT_EQ(dialogs.messages.size(), 2u);
        for (const auto& m : dialogs.messages) {
            EXPECT_EQ(m.text, c.error);
            EXPECT_EQ(m.caption, QStringLiteral("数据信息"));
            EXPECT_EQ(m.buttons, ui::Buttons::Ok);
        }
    }
}

// The counter's update refused by the engine: inside the caller's
// transaction its reason is the transaction's failure and no box shows; on
// its own the box names the failure and its reason.
TEST_P(RecMastTest, AFailedUpdateOfTheCounterGoesToTheCaller)
{
    setCounter("AA", 5, 3);
    TtSal_RecMast t(db());
    // The hook sees the text of a statement and makes it fail by returning a reason; an empty
    // string lets it run. The comparison is case-sensitive, so it depends on the exact spelling of
    // the update that TakeDocNo sends. Reading the counter still works, and just the step that
    // advances it fails.
    db().setStatementHook([](const QString& sql) {
        return sql.startsWith(QStringLiteral("Update tSys_DocSet")) ? QStringLiteral("database or disk is full")
                                                                     : QString();
    });
    {
        db::Transaction tx(db());
        EXPECT_TRUE(t.TakeDocNo().isEmpty());
        EXPECT_FALSE(tx.commit());
        // The engine's English text is turned into a message for the clerk before it reaches the
        // transaction, so the translated words are looked for.
        EXPECT_TRUE(tx.failure().contains(QStringLiteral("磁盘空间已满"))) << tx.failure().toStdString();
    }
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(t.TakeDocNo().isEmpty());
    // Removed before the final checks, so that later statements on this connection run normally
    // again.
    db().setStatementHook({});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("磁盘空间已满"))) << dialogs.messages[0].text.toStdString();
    // Both attempts failed at the update, so number 3 has been neither used nor skipped.
    EXPECT_EQ(counterValue(), 3);
}

TEST_P(RecMastTest, LongestNumbersFitTheColumn)
{
    TtSal_RecMast t(db());
    // Two prefix letters and 18 digits make exactly 20 characters, the longest number allowed.
    setCounter("AA", 18, 3);
    const QString twenty = t.TakeDocNo();
    EXPECT_EQ(twenty, QStringLiteral("AA000000000000000003"));
    setCounter("AA", 5, kIntMax - 1);
    const QString last = t.TakeDocNo();
    EXPECT_EQ(last, QStringLiteral("AA2147483646"));
    // The counter has reached the maximum after giving out 2147483646. It can be stored, but the
    // next request would be refused as used up.
    EXPECT_EQ(counterValue(), kIntMax);
    // Storing both headers shows that the number column accepts what the arithmetic allows.
    ASSERT_TRUE(t.InsertRecord(header(twenty)));
    ASSERT_TRUE(t.InsertRecord(header(last)));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(RecMastTest, WithoutCounterRowNoNumberIsGiven)
{
    TtSal_RecMast t(db());
    {
        db::Transaction tx(db());
        EXPECT_TRUE(t.TakeDocNo().isEmpty());
        EXPECT_FALSE(tx.commit());
        EXPECT_EQ(tx.failure(), kNoCounter);
    }
    EXPECT_TRUE(t.TakeDocNo().isEmpty());
    EXPECT_TRUE(t.PeekDocNo().isEmpty());
    // Two texts for three refusals: the one inside the transaction is kept as its failure, while
    // the take and the look on their own each show a box.
    EXPECT_EQ(dialogs.texts(), (std::vector<QString>{kNoCounter, kNoCounter}));
    EXPECT_FALSE(db().scalar(QStringLiteral("select 1 from tSys_DocSet")).isValid());
}

// Two counters saving orders one after the other: each reads the counter row
// afresh, so neither hands out a number the other already took.
TEST_P(RecMastTest, TwoCountersOneAfterTheOther)
{
    setCounter("AA", 5, 1);
    Counter b = another();
    TtSal_RecMast a(db());
    std::vector<QString> numbers;
    // Even rounds use the fixture's connection and odd rounds the second one, so each number is
    // taken right after the other counter moved the row.
    for (int i = 0; i < 4; ++i) {
        db::Connection& c = i % 2 ? *b.conn : db();
        TtSal_RecMast& m = i % 2 ? *b.mast : a;
        // The look comes from the connection about to take the number and must already show the
        // other side's last commit: round 2 expects AA00003.
        EXPECT_EQ(m.PeekDocNo(), QStringLiteral("AA%1").arg(i + 1, 5, 10, QLatin1Char('0')));
        db::Transaction tx(c);
        // Number and header are saved in one transaction, so a header that fails to save would
        // give its number back too.
        numbers.push_back(m.TakeDocNo());
        ASSERT_TRUE(m.InsertRecord(header(numbers.back())));
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(numbers, (std::vector<QString>{"AA00001", "AA00002", "AA00003", "AA00004"}));
    EXPECT_EQ(counterValue(), 5);
}

// Two counters taking numbers at the same moment on the server: the second
// waits on the counter row until the first commits, then takes the next number.
TEST_P(RecMastTest, TwoCountersAtOnceOnTheServer)
{
    if (GetParam() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "the shop file takes its write lock at begin";
    setCounter("AA", 5, 1);
    TtSal_RecMast a(db());
    db::Transaction tx(db());
    // The transaction stays open after this call and holds the lock on the counter row. That is
    // what the second counter has to run into.
    const QString first = a.TakeDocNo();
    ASSERT_EQ(first, QStringLiteral("AA00001"));

    // Shared between the threads while both run, hence atomic. The plain variables below are
    // written by the second thread and read here after join, which makes them safe to read.
    std::atomic<int> pidB{0};
    std::atomic<bool> doneB{false};
    QString second, errorB;
    bool committedB = false;
    // Copied before the thread starts, so the thread opens its connection without going through
    // the fixture.
    const db::ConnectionSettings settings = shop().settings();
    std::thread counterB([&] {
        // A connection belongs to the thread that opened it.
        db::Connection c;
        // An exception leaving the thread function would end the whole test program, so the error
        // is kept as text and checked after join.
        try {
            if (!c.open(settings))
                throw db::Error(c.lastError());
            c.exec(QStringLiteral("set lock_timeout = '20s'")); // never hang the test
            // The server's process number identifies this connection in pg_locks. It is published
            // before the number is requested, because TakeDocNo then blocks.
            pidB = db::Connection::readInt(c.scalar(QStringLiteral("select pg_backend_pid()")));
            TtSal_RecMast b(c);
            db::Transaction txB(c);
            second = b.TakeDocNo();
            if (!second.isEmpty() && b.InsertRecord(header(second)))
                committedB = txB.commit();
        } catch (const db::Error& e) {
            errorB = e.text();
        }
        // Set after success and after an error alike, so the waiting loop stops early if the
        // thread ended without ever being blocked.
        doneB = true;
    });

    // Wait (bounded) until counter B is blocked on the row lock.
    bool waiting = false;
    // At most 200 rounds of 50 ms, about 10 seconds. That is shorter than the 20-second lock
    // timeout, so the second counter is still waiting when the loop gives up.
    for (int i = 0; i < 200 && !waiting && !doneB; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Zero means the second connection has not reported its process number yet. After that, a
        // lock request that is not granted shows the thread is waiting.
        if (pidB != 0)
            waiting =
                db().scalar(QStringLiteral("select 1 from pg_locks where pid=:p and not granted"), {{"p", pidB.load()}})
                    .isValid();
    }
    // From here to join the checks must not be fatal ones: leaving the test with the thread still
    // running would end the program.
    EXPECT_TRUE(waiting) << "the second counter did not wait for the first";
    EXPECT_TRUE(a.InsertRecord(header(first)));
    // The commit releases the row and has to come before join. The other way round, this thread
    // would wait for a thread that is itself waiting for this transaction.
    EXPECT_TRUE(tx.commit());
    counterB.join();

    EXPECT_TRUE(errorB.isEmpty()) << errorB.toStdString();
    EXPECT_EQ(second.toStdString(), "AA00002");
    EXPECT_TRUE(committedB);
    // Started at 1 with two numbers taken, so the next is 3. A value of 2 would mean one step was
    // lost.
    EXPECT_EQ(counterValue(), 3);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(RecMastTest, HeaderRoundTripWithUploadZero)
{
    TtSal_RecMast t(db());
    TtSal_RecMastRec in = header(QStringLiteral("AA00001"));
    in.dtYmd = QDateTime(QDate(2024, 3, 5), QTime(9, 30, 15));
    in.dtPlanDate = QDateTime(QDate(2024, 3, 8), QTime(18, 0));
    in.nPayType = -1;
    in.nIsClose = -1;
    in.cTotalAmt = Currency::fromDouble(88.5);
    in.cDisAmt = Currency::fromDouble(1.25);
    // Amounts with four decimals, here 99.9999 and 0.0001, must survive storage without rounding
    // on either engine.
    in.cTotalCost = Currency::fromDouble(99.9999);
    in.cCredit = Currency::fromDouble(10);
    in.cPDAPay = Currency::fromDouble(0.0001);
    in.sIDCard = QStringLiteral("京A12345");
    in.nPos = 3;
    in.nUpLoad = 1; // the table writes 0 whatever the record holds
    ASSERT_TRUE(t.InsertRecord(in));

    t.LoadRecords({" where sDocNo=:doc", {{"doc", "AA00001"}}});
    ASSERT_EQ(t.Count(), 1);
    const TtSal_RecMastRec& out = t.Record(0);
    EXPECT_EQ(out.dtYmd, in.dtYmd);
    EXPECT_EQ(out.dtPlanDate, in.dtPlanDate);
    EXPECT_FALSE(out.dtPayDate.isValid()); // not set: stored as NULL
    EXPECT_EQ(out.nPayType, -1);
    EXPECT_EQ(out.nIsClose, -1);
    EXPECT_EQ(out.sCstName, in.sCstName);
    EXPECT_EQ(out.cTotalAmt, 88.5_cy);
    EXPECT_EQ(out.cDisAmt, in.cDisAmt);
    EXPECT_EQ(out.cTotalCost, in.cTotalCost);
    EXPECT_EQ(out.cCredit, in.cCredit);
    EXPECT_EQ(out.cPDAPay, in.cPDAPay);
    EXPECT_EQ(out.sIDCard, in.sIDCard);
    EXPECT_EQ(out.nPos, 3);
    EXPECT_EQ(out.nUpLoad, 0);
    EXPECT_TRUE(out.cChange.isZero());

    // Update, keyed by the caller, also writes the upload mark 0.
    db().exec(QStringLiteral("update tSal_RecMast set nUpLoad=1"));
    // The copy still carries nUpLoad 1 and the stored row was just set to 1 as well, so the 0 read
    // back below can come from the update alone.
    TtSal_RecMastRec changed = in;
    changed.nIsClose = 1;
    changed.dtCloseDate = QDateTime(QDate(2024, 3, 9), QTime(10, 0));
    ASSERT_TRUE(t.UpdateRecord(changed, {" where sDocNo=:k", {{"k", "AA00001"}}}));

    TtSal_RecMastRec got;
    // Given a value beforehand to see whether GetRecord touches it; the field is not filled from
    // the stored header.
    got.cChange = Currency::fromInt(5);
    ASSERT_TRUE(t.GetRecord(QStringLiteral("AA00001"), got));
    EXPECT_EQ(got.nIsClose, 1);
    EXPECT_EQ(got.dtCloseDate, changed.dtCloseDate);
    EXPECT_EQ(got.nUpLoad, 0);
    EXPECT_EQ(got.cChange, Currency::fromInt(5)); // the change given stays the caller's
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_P(RecMastTest, MissingHeaderAndDuplicateNumber)
{
    TtSal_RecMast t(db());
    // Filled beforehand, so a failed search that cleared or half filled the record would be
    // noticed.
    TtSal_RecMastRec r = header(QStringLiteral("kept"));
    EXPECT_FALSE(t.GetRecord(QStringLiteral("AA99999"), r));
    EXPECT_EQ(r.sDocNo, QStringLiteral("kept"));
    EXPECT_EQ(r.sCstName, QStringLiteral("张三"));

    ASSERT_TRUE(t.InsertRecord(header(QStringLiteral("AA00001"))));
    EXPECT_FALSE(t.InsertRecord(header(QStringLiteral("AA00001"))));
    // One message in total: the missing header was reported by the return value alone, and the
    // duplicate number is what showed the box.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("数据信息"));
}

RUN_ON_BOTH_ENGINES(RecMastTest);

} // namespace
