// The connection on both engines: bound values of every type, the provider's
// error text, and transactions that never commit half an action.

#include "platform/db/Connection.h"
#include "tests/support/ShopDb.h"

#include <QDateTime>
#include <QFileInfo>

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
    int count()
    {
        return db::Connection::readInt(db().scalar(QStringLiteral("select count(*) from tT")));
    }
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
    EXPECT_FALSE(db::Connection::readDateTime(
                     db().scalar(QStringLiteral("select dtWhen from tT where sKey=:k"), {{"k", "A2"}}))
                     .isValid());
    EXPECT_EQ(db::Connection::readInt(
                  db().scalar(QStringLiteral("select count(*) from tT where dtWhen is null"))),
              1);
    EXPECT_EQ(count(), 2);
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
    db().beginTransaction();               // the next action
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

RUN_ON_BOTH_ENGINES(ConnectionTest);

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
