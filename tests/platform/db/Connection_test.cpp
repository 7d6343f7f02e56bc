// The connection on both engines: bound values of every type, the provider's
// error text, and transactions that never commit half an action.

#include "platform/db/Connection.h"
#include "tests/support/FaultInjection.h"
#include "tests/support/ShopDb.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest-spi.h>
#include <limits>
#include <chrono>
#include <functional>
#include <signal.h>
#include <optional>
#include <sys/stat.h>

using db::Engine;
using testsupport::EngineTest;

namespace {

class ConnectionTest : public EngineTest {
protected:
    bool withSchema() const override { return false; }
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(QStringLiteral("create table tT (sKey varchar(10) not null primary key, nQty integer, "
                                 "cMoney numeric(19,4), dtWhen timestamp, sNote text)"));
    }
    int count() { return db::Connection::readInt(db().scalar(QStringLiteral("select count(*) from tT"))); }
    // Rows committed, as another counter sees them.
    int committed()
    {
        if (!other_)
            other_ = shop().openAnother();
        return db::Connection::readInt(other_->scalar(QStringLiteral("select count(*) from tT")));
    }
    std::unique_ptr<db::Connection> other_;
    void insert(const QString& key)
    {
        db().exec(QStringLiteral("insert into tT(sKey,nQty) values(:sKey,:nQty)"), {{"sKey", key}, {"nQty", 1}});
    }
};

TEST_P(ConnectionTest, BoundValuesRoundTrip)
{
    const QDateTime when(QDate(2026, 12, 31), QTime(23, 59, 58, 120));
    const QString note = QStringLiteral("衬衫 'x'; drop table tT;--");
    db().exec(QStringLiteral("insert into tT values(:k,:n,:c,:d,:s)"),
              {{"k", "A1"}, {"n", -42}, {"c", QStringLiteral("12.3456")}, {"d", when}, {"s", note}});
    db().exec(QStringLiteral("insert into tT(sKey,dtWhen) values(:k,:d)"), {{"k", "A2"}, {"d", QDateTime()}});

    QString s;
    int n = 0;
    double c = 0;
    QDateTime d;
    db().select(QStringLiteral("select sNote,nQty,cMoney,dtWhen from tT where sKey=:k"), {{"k", "A1"}},
                [&](const QSqlQuery& q) {
                    s = db::Connection::readText(q.value(0));
                    n = db::Connection::readInt(q.value(1));
                    c = db::Connection::readDouble(q.value(2));
                    d = db::Connection::readDateTime(q.value(3));
                });
    EXPECT_EQ(s, note);
    EXPECT_EQ(n, -42);
    EXPECT_DOUBLE_EQ(c, 12.3456);
    EXPECT_EQ(d, when);
    // The zero date is stored as NULL and reads back as not set.
    EXPECT_FALSE(
        db::Connection::readDateTime(db().scalar(QStringLiteral("select dtWhen from tT where sKey=:k"), {{"k", "A2"}}))
            .isValid());
    EXPECT_EQ(db::Connection::readInt(db().scalar(QStringLiteral("select count(*) from tT where dtWhen is null"))), 1);
    EXPECT_EQ(count(), 2);
    if (GetParam() == Engine::SQLite) {
        // The shop file keeps text that sorts as time: every field zero-padded.
        db().exec(QStringLiteral("insert into tT(sKey,dtWhen) values(:k,:d)"), {{"k", "A3"}, {"d", QDate(999, 1, 2)}});
        for (const auto& [key, text] : {std::pair{"A1", "2026-12-31 23:59:58.120"}, {"A3", "0999-01-02 00:00:00.000"}})
            EXPECT_EQ(db::Connection::readText(
                          db().scalar(QStringLiteral("select dtWhen from tT where sKey=:k"), {{"k", key}})),
                      QString::fromLatin1(text));
    }
}

TEST_P(ConnectionTest, ErrorCarriesProviderText)
{
    insert("K");
    try {
        insert("K");
        FAIL() << "duplicate key accepted";
    } catch (const db::Error& e) {
        EXPECT_FALSE(e.text().isEmpty());
    }
}

TEST_P(ConnectionTest, GuardRollsBackUnlessCommitted)
{
    {
        db::Transaction tx(db());
        insert("A");
    }
    EXPECT_EQ(count(), 0);
    {
        db::Transaction tx(db());
        insert("B");
        EXPECT_TRUE(tx.commit());
    }
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(db().inTransaction());
}

TEST_P(ConnectionTest, FailedStatementMakesCommitRollBack)
{
    db::Transaction tx(db());
    insert("A");
    EXPECT_THROW(insert("A"), db::Error);
    EXPECT_FALSE(tx.commit());
    EXPECT_EQ(count(), 0);
}

TEST_P(ConnectionTest, LeftOpenTransactionIsRolledBackByNextBegin)
{
    db().beginTransaction();
    insert("A");
    EXPECT_THROW(insert("A"), db::Error); // the action fails and forgets to roll back
    db().beginTransaction();              // the next action
    insert("B");
    EXPECT_TRUE(db().commitTransaction());
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(db::Connection::readText(db().scalar(QStringLiteral("select sKey from tT"))), QStringLiteral("B"));
}

TEST_P(ConnectionTest, NestedGuardJoinsAndItsFailureRollsBackAll)
{
    {
        db::Transaction outer(db());
        insert("A");
        {
            db::Transaction inner(db());
            insert("B");
        } // inner step gave up
        EXPECT_FALSE(outer.commit());
    }
    EXPECT_EQ(count(), 0);
    {
        db::Transaction outer(db());
        insert("A");
        {
            db::Transaction inner(db());
            insert("B");
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_TRUE(db().inTransaction());
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(count(), 2);
}

TEST_P(ConnectionTest, SecondConnectionSeesOnlyCommittedRows)
{
    auto other = shop().openAnother();
    db::Transaction tx(db());
    insert("A");
    EXPECT_EQ(db::Connection::readInt(other->scalar(QStringLiteral("select count(*) from tT"))), 0);
    EXPECT_TRUE(tx.commit());
    EXPECT_EQ(db::Connection::readInt(other->scalar(QStringLiteral("select count(*) from tT"))), 1);
}

// The by-hand calls and the guard are one nesting: an outer level begun
// either way, an inner level (a helper) begun either way that commits, has a
// statement fail, or gives up. The caller's earlier writes are never lost
// while both report success, and a failure inside dooms the whole action.
TEST_P(ConnectionTest, HandAndGuardLevelsNestAsOne)
{
    enum Inner { Commits, StatementFails, GivesUp };
    for (bool outerByHand : {true, false})
        for (bool innerByHand : {true, false})
            for (Inner inner : {Commits, StatementFails, GivesUp}) {
                SCOPED_TRACE(testing::Message() << "outer by hand " << outerByHand << ", inner by hand " << innerByHand
                                                << ", inner outcome " << inner);
                db().exec(QStringLiteral("delete from tT"));
                std::optional<db::Transaction> outer;
                if (outerByHand)
                    db().beginTransaction();
                else
                    outer.emplace(db());
                insert("A");
                if (innerByHand) {
                    db().beginTransaction();
                    insert("B");
                    if (inner == StatementFails) {
                        EXPECT_THROW(insert("B"), db::Error);
                    }
                    if (inner == Commits) {
                        EXPECT_TRUE(db().commitTransaction());
                    } else {
                        db().rollbackTransaction(); // the helper's catch: one level back
                    }
                } else {
                    db::Transaction tx(db());
                    insert("B");
                    if (inner == StatementFails) {
                        EXPECT_THROW(insert("B"), db::Error);
                        EXPECT_FALSE(tx.commit());
                    }
                    if (inner == Commits) {
                        EXPECT_TRUE(tx.commit());
                    }
                }
                EXPECT_TRUE(db().inTransaction());
                EXPECT_EQ(committed(), 0);
                const bool done = outer ? outer->commit() : db().commitTransaction();
                EXPECT_EQ(done, inner == Commits);
                EXPECT_FALSE(db().inTransaction());
                EXPECT_EQ(committed(), inner == Commits ? 2 : 0);
            }
}

TEST_P(ConnectionTest, ReopeningEndsTheNesting)
{
    auto guard = std::make_unique<db::Transaction>(db());
    db().beginTransaction();
    insert("A");
    ASSERT_TRUE(db().open(shop().settings()));
    EXPECT_FALSE(db().inTransaction());
    EXPECT_FALSE(db().commitTransaction()); // nothing of the old link is committed
    EXPECT_FALSE(guard->commit());
    guard.reset();

    // The next transaction really begins: nothing shows before its commit.
    db::Transaction tx(db());
    insert("B");
    EXPECT_EQ(committed(), 0);
    EXPECT_TRUE(tx.commit());
    EXPECT_EQ(committed(), 1);
    EXPECT_EQ(db::Connection::readText(db().scalar(QStringLiteral("select sKey from tT"))), QStringLiteral("B"));
}

// An action that begins by hand and calls a guarded helper, run with each of
// its statements failing in turn: nothing is ever left.
TEST_P(ConnectionTest, EveryFailingStatementLeavesNothing)
{
    insert("OLD");
    const auto action = [this] {
        db().beginTransaction();
        try {
            insert("A");
            {
                db::Transaction helper(db());
                insert("B");
                db().exec(QStringLiteral("update tT set nQty=nQty+1 where sKey=:k"), {{"k", "OLD"}});
                if (!helper.commit())
                    throw db::Error(QStringLiteral("helper failed"));
            }
            return db().commitTransaction();
        } catch (const db::Error&) {
            db().rollbackTransaction();
            return false;
        }
    };
    // One BEGIN and one COMMIT: on the server the transaction's id comes
    // with its first write.
    EXPECT_EQ(testsupport::expectAllOrNothing(db(), {QStringLiteral("tT")}, action), 5);
    EXPECT_EQ(count(), 3);
}

db::Connection* splitConnection = nullptr;

// The fixture itself finds an action that commits in two pieces.
TEST_P(ConnectionTest, FaultFixtureFindsAHalfCommittedAction)
{
    splitConnection = &db();
    EXPECT_NONFATAL_FAILURE(
        testsupport::expectAllOrNothing(*splitConnection, {QStringLiteral("tT")},
                                        [] {
                                            db::Connection& c = *splitConnection;
                                            for (const char* key : {"A", "B"}) {
                                                db::Transaction tx(c);
                                                c.exec(QStringLiteral("insert into tT(sKey) values(:k)"), {{"k", key}});
                                                if (!tx.commit())
                                                    return false;
                                            }
                                            return true;
                                        }),
        "rows left");
    splitConnection = nullptr;
}

TEST_P(ConnectionTest, IntegersBeyondTheirColumnAreRefused)
{
    const struct {
        const char* name;
        QVariant value;
        bool stored;
    } cases[] = {
        {"largest int", QVariant::fromValue(qlonglong(std::numeric_limits<int>::max())), true},
        {"smallest int", QVariant::fromValue(qlonglong(std::numeric_limits<int>::min())), true},
        {"one past the largest", QVariant::fromValue(qlonglong(std::numeric_limits<int>::max()) + 1), false},
        {"one below the smallest", QVariant::fromValue(qlonglong(std::numeric_limits<int>::min()) - 1), false},
        {"unsigned 2^32", QVariant::fromValue(quint64(1) << 32), false},
        {"unsigned 2^31", QVariant::fromValue(uint(1u << 31)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("delete from tT"));
        const auto write = [&] {
            db().exec(QStringLiteral("insert into tT(sKey,nQty) values('K',:nQty)"), {{"nQty", c.value}});
        };
        if (c.stored) {
            write();
            EXPECT_EQ(db::Connection::readInt(db().scalar(QStringLiteral("select nQty from tT"))), c.value.toInt());
        } else {
            EXPECT_THROW(write(), db::Error);
            EXPECT_EQ(count(), 0);
        }
    }
}

TEST_P(ConnectionTest, StatementsArePreparedOnceAndRunMany)
{
    const int before = db().preparedCount();
    for (const char* key : {"A", "B", "C", "D"})
        insert(key);
    EXPECT_EQ(db().preparedCount() - before, 1);
    if (GetParam() == Engine::PostgreSQL) {
        EXPECT_EQ(db::Connection::readInt(
                      db().scalar(QStringLiteral("select count(*) from pg_prepared_statements where statement like :p"),
                                  {{"p", "%insert into tT(sKey,nQty)%"}})),
                  1);
    }

    // The same text read again from inside its own row loop.
    int inner = 0;
    db().select(QStringLiteral("select sKey from tT"), {}, [&](const QSqlQuery&) {
        db().select(QStringLiteral("select sKey from tT"), {}, [&](const QSqlQuery&) { ++inner; });
    });
    EXPECT_EQ(inner, 16);
}

TEST_P(ConnectionTest, CacheIsRebuiltAfterReopening)
{
    insert("A");
    ASSERT_TRUE(db().open(shop().settings()));
    const int before = db().preparedCount();
    insert("B");
    insert("C");
    EXPECT_EQ(db().preparedCount() - before, 1);
    EXPECT_EQ(count(), 3);
}

// Statements that return no rows or one value run on SQLite without the
// driver; every type reads back as the driver reads it in a row loop.
TEST_P(ConnectionTest, OneValueReadsAsTheRowLoopReadsIt)
{
    const bool pg = GetParam() == Engine::PostgreSQL;
    db().exec(QStringLiteral("create table tV (sKey varchar(10) primary key, nInt integer, fReal %1, cMoney "
                             "numeric(19,4), sText text, bPic %2, dtWhen timestamp)")
                  .arg(pg ? QStringLiteral("double precision") : QStringLiteral("real"),
                       pg ? QStringLiteral("bytea") : QStringLiteral("blob")));
    const QDateTime when(QDate(2026, 2, 28), QTime(23, 59, 59, 5));
    struct Case {
        const char* name;
        const char* column;
        QVariant value;
        QVariant expected; // through the column's reader
    };
    const Case cases[] = {
        {"null", "sText", QVariant(), QString()},
        {"null text", "sText", QString(), QString()},
        {"empty text", "sText", QStringLiteral(""), QString()},
        {"integer", "nInt", -2147483647, -2147483647},
        {"bool", "nInt", true, 1},
        {"real", "fReal", 0.125, 0.125},
        {"money", "cMoney", QStringLiteral("12.3456"), 12.3456},
        {"text", "sText", QStringLiteral("x'; --"), QStringLiteral("x'; --")},
        {"Chinese text", "sText", QStringLiteral("衬衫干洗 𠀀"), QStringLiteral("衬衫干洗 𠀀")},
        {"blob", "bPic", QByteArray("\0\x01\xff\x89PNG", 7), QByteArray("\0\x01\xff\x89PNG", 7)},
        {"date-time", "dtWhen", when, when},
        {"no date", "dtWhen", QDateTime(), QDateTime()},
    };
    QSqlDatabase rawDriver;
    if (!pg) {
        rawDriver = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw-reader"));
        rawDriver.setDatabaseName(shop().settings().file);
        ASSERT_TRUE(rawDriver.open());
    }
    struct RemoveRaw {
        ~RemoveRaw() { QSqlDatabase::removeDatabase(QStringLiteral("raw-reader")); }
    } removeRaw;
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = QStringLiteral("%1").arg(++k, 2, 10, QLatin1Char('0'));
        const QString column = QString::fromLatin1(c.column);
        EXPECT_EQ(db().exec(QStringLiteral("insert into tV(sKey,%1) values(:k,:v)").arg(column),
                            {{"k", key}, {"v", c.value}}),
                  1);
        const QString sql = QStringLiteral("select %1 from tV where sKey=:k").arg(column);
        const QVariant one = db().scalar(sql, {{"k", key}});
        QVariant looped;
        db().select(sql, {{"k", key}}, [&](const QSqlQuery& q) { looped = q.value(0); });
        EXPECT_EQ(one.metaType(), looped.metaType()) << one.typeName() << " / " << looped.typeName();
        EXPECT_EQ(one.isNull(), looped.isNull());
        EXPECT_EQ(one, looped);
        if (!pg) {
            // The shop file's rows are read without the driver: as the driver reads them.
            QSqlQuery raw(rawDriver);
            ASSERT_TRUE(raw.prepare(QStringLiteral("select %1 from tV where sKey=?").arg(column)));
            raw.addBindValue(key);
            ASSERT_TRUE(raw.exec() && raw.next());
            EXPECT_EQ(raw.value(0).metaType(), looped.metaType()) << raw.value(0).typeName();
            EXPECT_EQ(raw.value(0), looped);
        }
        switch (c.expected.metaType().id()) {
        case QMetaType::Int: EXPECT_EQ(db::Connection::readInt(one), c.expected.toInt()); break;
        case QMetaType::Double: EXPECT_DOUBLE_EQ(db::Connection::readDouble(one), c.expected.toDouble()); break;
        case QMetaType::QDateTime: EXPECT_EQ(db::Connection::readDateTime(one), c.expected.toDateTime()); break;
        case QMetaType::QByteArray: EXPECT_EQ(one.toByteArray(), c.expected.toByteArray()); break;
        default: EXPECT_EQ(db::Connection::readText(one), c.expected.toString());
        }
    }
    // A row gives its column names as written and says which values are null.
    db().select(QStringLiteral("select sKey, nInt as nCount from tV where sKey=:k"), {{"k", "01"}},
                [&](const QSqlQuery& q) {
                    const QSqlRecord r = q.record();
                    ASSERT_EQ(r.count(), 2);
                    EXPECT_EQ(r.fieldName(1).toLower(), QStringLiteral("ncount"));
                    EXPECT_EQ(r.value(0).toString(), QStringLiteral("01"));
                    EXPECT_FALSE(q.isNull(0));
                    EXPECT_TRUE(q.isNull(1));
                    EXPECT_FALSE(q.value(5).isValid()); // no such column
                });
    rawDriver.close();
    rawDriver = QSqlDatabase();
    // Nothing matched: no value at all, as before.
    EXPECT_FALSE(db().scalar(QStringLiteral("select sText from tV where sKey='none'")).isValid());
    // Rows touched, counted the same way on both engines.
    EXPECT_EQ(db().exec(QStringLiteral("update tV set nInt=nInt where sKey>=:k"), {{"k", "10"}}), 3);
}

// A statement kept prepared runs on after the schema changed under it, by
// this connection or by another program on the same database.
TEST_P(ConnectionTest, PreparedStatementsSurviveASchemaChange)
{
    const QString read = QStringLiteral("select * from tX where sKey=:k");
    db().exec(QStringLiteral("create table tX (sKey varchar(10), sNote varchar(10))"));
    db().exec(QStringLiteral("insert into tX values(:k,:n)"), {{"k", "A"}, {"n", "a"}});
    EXPECT_EQ(db::Connection::readText(db().scalar(read, {{"k", "A"}})), QStringLiteral("A"));

    std::unique_ptr<db::Connection> upgrade = shop().openAnother();
    upgrade->exec(QStringLiteral("drop table tX"));
    upgrade->exec(QStringLiteral("create table tX (sNote varchar(10), sKey varchar(10))"));
    upgrade->exec(QStringLiteral("insert into tX values('b','B')"));
    try {
        EXPECT_EQ(db::Connection::readText(db().scalar(read, {{"k", "B"}})), QStringLiteral("b"));
    } catch (const db::Error&) {
        // A server may refuse a plan made for the old table once; the next run prepares anew.
        EXPECT_EQ(db::Connection::readText(db().scalar(read, {{"k", "B"}})), QStringLiteral("b"));
    }

    db().exec(QStringLiteral("alter table tX add nQty integer"));
    db().exec(QStringLiteral("insert into tX values(:n,:k,:q)"), {{"k", "C"}, {"n", "c"}, {"q", 3}});
    EXPECT_EQ(db::Connection::readText(db().scalar(read, {{"k", "C"}})), QStringLiteral("c"));
    EXPECT_EQ(db::Connection::readInt(db().scalar(QStringLiteral("select nQty from tX where sKey=:k"), {{"k", "C"}})),
              3);
}

// A value read leaves nothing open behind it: another program can still
// write, and on SQLite fold the journal back into the file completely.
TEST_P(ConnectionTest, ReadsLeaveNoLockBehind)
{
    insert("A");
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(db::Connection::readText(db().scalar(QStringLiteral("select sKey from tT"))), QStringLiteral("A"));
    std::unique_ptr<db::Connection> other = shop().openAnother();
    other->exec(QStringLiteral("insert into tT(sKey) values('B')"));
    if (GetParam() == Engine::SQLite) {
        int busy = -1;
        other->select(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {},
                      [&](const QSqlQuery& q) { busy = db::Connection::readInt(q.value(0)); });
        EXPECT_EQ(busy, 0);
    }
    EXPECT_EQ(count(), 2);
    // Nor does a row loop that a handler left by an exception: the next
    // writer and checkpoint pass, and the loop runs whole next time.
    EXPECT_THROW(db().select(QStringLiteral("select sKey from tT"), {},
                             [](const QSqlQuery&) { throw std::runtime_error("left"); }),
                 std::runtime_error);
    other->exec(QStringLiteral("insert into tT(sKey) values('L')"));
    if (GetParam() == Engine::SQLite) {
        int busy = -1;
        other->select(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {},
                      [&](const QSqlQuery& q) { busy = db::Connection::readInt(q.value(0)); });
        EXPECT_EQ(busy, 0);
    }
    int looped = 0;
    db().select(QStringLiteral("select sKey from tT"), {}, [&](const QSqlQuery&) { ++looped; });
    EXPECT_EQ(looped, 3);
    other->exec(QStringLiteral("delete from tT where sKey='L'"));
    // A failed statement leaves nothing open either, and says what failed.
    try {
        insert("A");
        FAIL() << "duplicate key accepted";
    } catch (const db::Error& e) {
        if (GetParam() == Engine::SQLite) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("UNIQUE constraint failed"))) << e.text().toStdString();
        }
        EXPECT_FALSE(e.nativeCode().isEmpty());
    }
    other->exec(QStringLiteral("insert into tT(sKey) values('C')"));
    EXPECT_EQ(count(), 3);
}

TEST_P(ConnectionTest, NamedParametersBecomePositions)
{
    struct Case {
        const char* sql;
        db::Params params;
        const char* expected;
        bool postgresOnly;
    };
    const Case cases[] = {
        {"select cast(:a as varchar(9)) || ':b'", {{"a", "x"}}, "x:b", false},
        {"select cast(:a as varchar(9)) || cast(:a as varchar(9)) || cast(:b as varchar(9))",
         {{"b", "2"}, {":a", "1"}},
         "112",
         false},
        {"select cast(:a as varchar(9)) -- :notAParameter\n", {{"a", "c"}}, "c", false},
        {"select /* :nor */ cast(:A as varchar(9))", {{"a", "d"}}, "d", false},
        {"select :a::text || 'z'", {{"a", "e"}}, "ez", true},
    };
    for (const Case& c : cases) {
        if (c.postgresOnly && GetParam() != Engine::PostgreSQL)
            continue;
        EXPECT_EQ(db::Connection::readText(db().scalar(QString::fromUtf8(c.sql), c.params)),
                  QString::fromUtf8(c.expected))
            << c.sql;
    }
    EXPECT_THROW(db().scalar(QStringLiteral("select :missing"), {{"other", 1}}), db::Error);
}

TEST_P(ConnectionTest, DialectTexts)
{
    const db::Dialect& d = db().dialect();
    db().exec(QStringLiteral("insert into tT(sKey,dtWhen) values(:k,:d)"),
              {{"k", "A"}, {"d", QDateTime(QDate(2026, 2, 27), QTime(10, 30))}});
    insert("B");
    EXPECT_EQ(db::Connection::readText(db().scalar(
                  QStringLiteral("select %1 from tT where sKey='A'").arg(d.monthOf(QStringLiteral("dtWhen"))))),
              QStringLiteral("2026-02"));
    EXPECT_EQ(db::Connection::readText(db().scalar(
                  QStringLiteral("select %1 from tT where sKey='A'").arg(d.dateOf(QStringLiteral("dtWhen"))))),
              QStringLiteral("2026-02-27"));
    EXPECT_EQ(db::Connection::readDateTime(db().scalar(
                  QStringLiteral("select %1 from tT where sKey='A'").arg(d.addDays(QStringLiteral("dtWhen"), ":n")),
                  {{"n", 3}})),
              QDateTime(QDate(2026, 3, 2), QTime(10, 30)));
    int rows = 0;
    db().select(QStringLiteral("select sKey from tT order by sKey") + d.limit(1), {},
                [&](const QSqlQuery&) { ++rows; });
    EXPECT_EQ(rows, 1);
}

// A counter taking numbers keeps every other writer of the table out until
// its transaction ends, on both engines.
TEST_P(ConnectionTest, TableWriteLockKeepsOtherWritersOut)
{
    db::ConnectionSettings s = shop().settings();
    s.busyTimeoutMs = 200;
    s.statementTimeoutMs = 200;
    db::Connection second;
    ASSERT_TRUE(second.open(s)) << second.lastError().toStdString();
    const auto secondWrites = [&] {
        db::Transaction tx(second);
        second.exec(QStringLiteral("insert into tT(sKey) values('S')"));
        return tx.commit();
    };
    {
        db::Transaction tx(db());
        db().lockTableForWrite(QStringLiteral("tT"));
        EXPECT_THROW(secondWrites(), db::Error);
        EXPECT_FALSE(second.inTransaction());
        EXPECT_TRUE(tx.commit());
    }
    EXPECT_TRUE(secondWrites());
}

// A commit the engine refuses keeps its reason: the transaction tells it in
// Chinese, the engine's text after it, and nothing of the work stays.
TEST_P(ConnectionTest, RefusedCommitKeepsTheEnginesReason)
{
    const struct {
        const char* engineText;
        const char* cause;
    } cases[] = {
        {"database or disk is full", "磁盘空间已满"},
        {"ERROR:  deadlock detected", "死锁"},
        {"server closed the connection unexpectedly", "连接已断开"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engineText);
        db().setStatementHook([&](const QString& sql) {
            return sql == QStringLiteral("COMMIT") ? QString::fromLatin1(c.engineText) : QString();
        });
        db::Transaction tx(db());
        insert(QStringLiteral("A"));
        EXPECT_FALSE(tx.commit());
        db().setStatementHook({});
        EXPECT_TRUE(tx.failure().contains(QString::fromUtf8(c.cause))) << tx.failure().toStdString();
        EXPECT_TRUE(tx.failure().endsWith(QStringLiteral("(") + QString::fromLatin1(c.engineText) + u')'))
            << tx.failure().toStdString();
        EXPECT_EQ(committed(), 0);
    }
}

// A number no int holds is reported, never wrapped or converted with
// undefined behaviour.
TEST(ConnectionValues, ReadIntRefusesWhatAnIntCannotHold)
{
    EXPECT_EQ(db::Connection::readInt(QVariant(qlonglong(2147483647))), 2147483647);
    EXPECT_EQ(db::Connection::readInt(QVariant(-2147483648.0)), std::numeric_limits<int>::min());
    EXPECT_EQ(db::Connection::readInt(QVariant(12.9)), 12);
    EXPECT_EQ(db::Connection::readInt(QVariant(QStringLiteral("abc"))), 0);
    for (const QVariant& v : {QVariant(qlonglong(3000000000)), QVariant(QStringLiteral("3000000000")), QVariant(3e9),
                              QVariant(-1e300), QVariant(std::numeric_limits<double>::quiet_NaN())}) {
        SCOPED_TRACE(v.toString().toStdString());
        EXPECT_THROW(db::Connection::readInt(v), db::Error);
    }
}

RUN_ON_BOTH_ENGINES(ConnectionTest);

TEST(ConnectionSqlite, LockedFileSaysBusyAfterTheTimeOut)
{
    testsupport::ShopDb shop(Engine::SQLite, false);
    shop.conn().exec(QStringLiteral("create table tT (sKey varchar(10))"));
    db::ConnectionSettings s = shop.settings();
    s.busyTimeoutMs = 100;
    db::Connection second;
    ASSERT_TRUE(second.open(s));
    EXPECT_EQ(db::Connection::readInt(second.scalar(QStringLiteral("PRAGMA synchronous"))), 2); // FULL

    db::Transaction holder(shop.conn());
    shop.conn().exec(QStringLiteral("insert into tT values('A')"));
    for (const auto& write : std::vector<std::function<void()>>{
             [&] { db::Transaction tx(second); },
             [&] { second.exec(QStringLiteral("insert into tT values('B')")); },
         }) {
        try {
            write();
            ADD_FAILURE() << "a locked file took a write";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.text(), QStringLiteral("数据库正忙"));
        }
    }
    EXPECT_FALSE(second.inTransaction());
    EXPECT_TRUE(holder.commit());
    second.exec(QStringLiteral("insert into tT values('B')"));
}

TEST(ConnectionSqlite, ReadOnlyFileOrFolderIsRefusedAtOpen)
{
    const struct {
        const char* name;
        bool folder;
    } cases[] = {{"read-only data.db", false}, {"read-only folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        db::ConnectionSettings s;
        s.file = dir.filePath(QStringLiteral("data.db"));
        {
            db::Connection maker;
            ASSERT_TRUE(maker.create(s));
        }
        const QString target = c.folder ? dir.path() : s.file;
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.folder ? 0555 : 0444), 0);
        db::Connection conn;
        EXPECT_FALSE(conn.open(s));
        EXPECT_TRUE(conn.lastError().contains(target)) << conn.lastError().toStdString();
        ::chmod(QFile::encodeName(target).constData(), c.folder ? 0755 : 0644);
    }
}

class ConnectionServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        shop = testsupport::requireServerShop(false);
        if (!shop)
            return;
        shop->conn().exec(QStringLiteral("create table tT (sKey varchar(10))"));
    }
    int rows(db::Connection& c) { return db::Connection::readInt(c.scalar(QStringLiteral("select count(*) from tT"))); }
    static int backendOf(db::Connection& c)
    {
        return db::Connection::readInt(c.scalar(QStringLiteral("select pg_backend_pid()")));
    }
    // The administrator ends a backend and waits until it is gone.
    static void terminate(db::Connection& admin, int pid)
    {
        admin.scalar(QStringLiteral("select pg_terminate_backend(:pid, 5000)"), {{"pid", pid}});
    }
    // An action on c has written a row when the administrator ends its
    // backend; then goes on with the action's transaction. The backend's pid.
    static int endedInsideAnAction(db::Connection& c, db::Connection& admin,
                                   const std::function<void(db::Transaction&)>& then)
    {
        const int pid = backendOf(c);
        db::Transaction tx(c);
        c.exec(QStringLiteral("insert into tT values('A')"));
        terminate(admin, pid);
        then(tx);
        return pid;
    }
    std::unique_ptr<testsupport::ShopDb> shop;
};

// The server ends the counter's session in the middle of an action: the action
// is reported not done, and the next one runs on a new link.
TEST_F(ConnectionServer, LostLinkFailsTheActionAndIsReopenedForTheNext)
{
    db::Connection& c = shop->conn();
    auto admin = shop->openAnother();
    const int pid = endedInsideAnAction(c, *admin, [&](db::Transaction& tx) {
        try {
            c.exec(QStringLiteral("insert into tT values('B')"));
            ADD_FAILURE() << "a statement ran on a lost link";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("数据库连接已断开"))) << e.text().toStdString();
        }
        EXPECT_TRUE(c.linkLost());
        EXPECT_THROW(c.exec(QStringLiteral("insert into tT values('C')")), db::Error);
        EXPECT_FALSE(tx.commit());
    });
    {
        db::Transaction tx(c);
        c.exec(QStringLiteral("insert into tT values('D')"));
        EXPECT_TRUE(tx.commit());
    }
    EXPECT_FALSE(c.linkLost());
    EXPECT_NE(backendOf(c), pid);
    EXPECT_EQ(rows(*admin), 1);
}

// The server's own refusals reach the clerk with their cause in Chinese.
TEST_F(ConnectionServer, RefusalsTellTheirCauseInChinese)
{
    db::Connection& c = shop->conn();
    auto other = shop->openAnother();
    c.exec(QStringLiteral("SET lock_timeout TO 200"));
    const struct {
        const char* name;
        std::function<void()> action;
        const char* cause;
    } cases[] = {
        {"value too long",
         [&] {
             c.exec(QStringLiteral("insert into tT values(:k)"), {{"k", "ABCDEFGHIJK"}});
         },
         "超过了允许的长度"},
        {"lock time-out",
         [&] {
             db::Transaction holder(*other);
             other->exec(QStringLiteral("lock table tT in exclusive mode"));
             c.exec(QStringLiteral("insert into tT values('A')"));
         },
         "释放数据超时"},
        {"lock time-out of a lock sent with the next statement",
         [&] {
             db::Transaction holder(*other);
             other->exec(QStringLiteral("lock table tT in exclusive mode"));
             db::Transaction tx(c);
             c.lockTableShared(QStringLiteral("tT"));
             c.exec(QStringLiteral("insert into tT values('A')"));
         },
         "释放数据超时"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        try {
            k.action();
            ADD_FAILURE() << "the server took it";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(k.cause))) << e.text().toStdString();
        }
        EXPECT_EQ(rows(*other), 0);
    }
}

// What a transaction holds for its next statement (its BEGIN, a lock it
// waits for, a read it will make) goes in that statement's round trip; the
// read is answered as it found the rows when sent, and its failure is the
// transaction's. A transaction that sent nothing costs no round trip.
TEST_F(ConnectionServer, WhatATransactionHoldsGoesWithItsNextStatement)
{
    db::Connection& c = shop->conn();
    const QString count = QStringLiteral("select count(*) from tT");
    const QString insert = QStringLiteral("insert into tT values('A')");
    c.exec(insert); // both prepared now: the figures below count answers, not prepares
    EXPECT_EQ(rows(c), 1);

    int before = c.roundTrips();
    {
        db::Transaction tx(c);
        c.lockTableShared(QStringLiteral("tT"));
        c.readAhead(count);
        c.exec(insert);
        EXPECT_EQ(c.roundTrips() - before, 1);
        EXPECT_EQ(db::Connection::readInt(c.scalar(count)), 1); // read before the insert, inside the transaction
        EXPECT_EQ(c.roundTrips() - before, 1);
        EXPECT_EQ(rows(c), 2); // asked again: read afresh
        EXPECT_TRUE(tx.commit());
    }

    before = c.roundTrips();
    {
        db::Transaction tx(c);
        c.lockTableShared(QStringLiteral("tT"));
        c.readAhead(count);
        EXPECT_TRUE(tx.commit());
    }
    EXPECT_EQ(c.roundTrips(), before);

    {
        db::Transaction tx(c);
        c.readAhead(QStringLiteral("select count(*) from tMissing"));
        try {
            c.exec(insert);
            ADD_FAILURE() << "the insert went on after the read failed";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("tmissing"), Qt::CaseInsensitive)) << e.text().toStdString();
        }
        EXPECT_FALSE(tx.commit());
    }
    EXPECT_EQ(rows(c), 2);
}

// The link dies just before the action's rollback: the next statement
// runs on a fresh link; the counter never stays without one.
TEST_F(ConnectionServer, LinkLostAtTheRollbackIsReopenedForTheNextRead)
{
    db::Connection& c = shop->conn();
    auto admin = shop->openAnother();
    const int pid = endedInsideAnAction(c, *admin, [](db::Transaction& tx) { tx.rollback(); });
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        try {
            EXPECT_EQ(rows(c), 0);
        } catch (const db::Error& e) {
            ADD_FAILURE() << e.text().toStdString();
        }
    }
    EXPECT_NE(backendOf(c), pid);
}

// An idle link the server dropped: a read is run again on a fresh link before
// anyone is told; a write is not repeated, it fails and the next one works.
TEST_F(ConnectionServer, IdleLinkLostIsReadAgainButNeverWrittenAgain)
{
    db::Connection& c = shop->conn();
    auto admin = shop->openAnother();
    const auto endIt = [&] {
        const int pid = backendOf(c);
        terminate(*admin, pid);
        return pid;
    };
    const int first = endIt();
    EXPECT_EQ(rows(c), 0);
    EXPECT_NE(backendOf(c), first);

    endIt();
    int seen = 0;
    c.select(QStringLiteral("select sKey from tT"), {}, [&](const QSqlQuery&) { ++seen; });
    EXPECT_EQ(seen, 0);

    endIt();
    EXPECT_THROW(c.exec(QStringLiteral("insert into tT values('A')")), db::Error);
    EXPECT_EQ(rows(*admin), 0);
    c.exec(QStringLiteral("insert into tT values('B')"));
    EXPECT_EQ(rows(*admin), 1);
}

// A backend that stops answering (stopped by a signal, as a hung server
// would): the statement is given up within the watchdog's limit and the
// cancel's grace time, with a message saying so; the work is not kept and
// the next statement runs on a fresh link.
TEST_F(ConnectionServer, StoppedBackendIsGivenUpWithinTheWatchdogLimit)
{
    db::ConnectionSettings s = shop->settings();
    s.watchdogMs = 500;
    db::Connection c;
    ASSERT_TRUE(c.open(s)) << c.lastError().toStdString();
    auto admin = shop->openAnother();
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "save" : "lookup");
        const int pid = backendOf(c);
        std::optional<db::Transaction> tx;
        if (write) {
            tx.emplace(c);
            c.exec(QStringLiteral("insert into tT values('A')"));
        }
        if (::kill(pid, SIGSTOP) != 0)
            GTEST_SKIP() << "the server's processes belong to another user";
        const auto started = std::chrono::steady_clock::now();
        try {
            if (write)
                c.exec(QStringLiteral("insert into tT values('B')"));
            else
                c.scalar(QStringLiteral("select count(*) from tT"));
            ADD_FAILURE() << "a stopped backend answered";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("没有响应"))) << e.text().toStdString();
        }
        const auto waited = std::chrono::steady_clock::now() - started;
        ::kill(pid, SIGCONT);
        EXPECT_LT(waited, std::chrono::milliseconds(500 + 2000 + 1500));
        if (tx) {
            EXPECT_FALSE(tx->commit());
        }
        EXPECT_EQ(rows(*admin), 0);
        EXPECT_EQ(rows(c), 0); // a fresh link
    }
}

// The server answers the watchdog's cancel with a reason of its own (a
// deadlock it found as the cancel went out): that reason is told, not that
// the server did not answer, and the link stays.
TEST_F(ConnectionServer, AReasonTheServerGivesAsTheWatchdogStepsInIsTold)
{
    db::ConnectionSettings s = shop->settings();
    s.watchdogMs = 300;
    db::Connection c;
    ASSERT_TRUE(c.open(s)) << c.lastError().toStdString();
    try {
        c.exec(QStringLiteral("DO $$ BEGIN PERFORM pg_sleep(5); EXCEPTION WHEN query_canceled THEN "
                              "RAISE EXCEPTION 'deadlock detected' USING ERRCODE = '40P01'; END $$"));
        ADD_FAILURE() << "the statement ended without its error";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("死锁"))) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(QStringLiteral("没有响应"))) << e.text().toStdString();
    }
    EXPECT_EQ(rows(c), 0);
}

TEST_F(ConnectionServer, StatementTimeOutEndsALongStatement)
{
    db::ConnectionSettings s = shop->settings();
    s.statementTimeoutMs = 100;
    db::Connection c;
    ASSERT_TRUE(c.open(s));
    EXPECT_THROW(c.exec(QStringLiteral("select pg_sleep(5)")), db::Error);
    EXPECT_EQ(rows(c), 0); // the link stays usable
}

TEST(ConnectionOpen, MissingShopFileIsAnError)
{
    QTemporaryDir dir;
    db::ConnectionSettings s;
    s.file = dir.filePath(QStringLiteral("data.db"));
    db::Connection c;
    EXPECT_FALSE(c.open(s));
    EXPECT_FALSE(c.lastError().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(s.file));
}

TEST(ConnectionOpen, UnreachableServerGivesProviderText)
{
    db::ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = QStringLiteral("127.0.0.1");
    s.port = 1; // nothing listens there
    s.database = QStringLiteral("shop");
    s.user = QStringLiteral("nobody");
    db::Connection c;
    EXPECT_FALSE(c.open(s));
    EXPECT_FALSE(c.lastError().isEmpty());
}

TEST(ConnectionValues, ReadsDateTextsOfEveryForm)
{
    struct Case {
        const char* text;
        QDateTime expected; // invalid: not set
    };
    const std::vector<Case> cases{
        {"2025-06-10 10:07:05.123", QDateTime(QDate(2025, 6, 10), QTime(10, 7, 5, 123))},
        {"2025-06-10 10:07:05", QDateTime(QDate(2025, 6, 10), QTime(10, 7, 5))},
        {"2025-06-10T10:07:05", QDateTime(QDate(2025, 6, 10), QTime(10, 7, 5))},
        {"2025-06-10", QDateTime(QDate(2025, 6, 10), QTime(0, 0))},
        // As the server writes them: fewer digits, or digits below the millisecond.
        {"2025-06-10 10:07:05.12", QDateTime(QDate(2025, 6, 10), QTime(10, 7, 5, 120))},
        {"2025-06-10 10:07:05.123999", QDateTime(QDate(2025, 6, 10), QTime(10, 7, 5, 123))},
        {"2000-02-29 00:00:00.000", QDateTime(QDate(2000, 2, 29), QTime(0, 0))},
        {"2025-02-29 00:00:00.000", QDateTime()},
        {"2025-06-1x 10:07:05.123", QDateTime()},
        {"", QDateTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QDateTime got = db::Connection::readDateTime(QString::fromLatin1(c.text));
        EXPECT_EQ(got.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(got, c.expected);
        }
    }
}

} // namespace
