// Statements on a server run through libpq itself: their rows read as Qt's
// driver reads them, and a kept statement the server no longer knows is
// prepared again where that changes nothing already done.

#include "platform/db/Connection.h"
#include "tests/support/ShopDb.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <cmath>

namespace {

class ServerStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requirePostgresSettings(settings_);
        if (IsSkipped() || HasFatalFailure())
            return;
        shop_ = std::make_unique<testsupport::ShopDb>(db::Engine::PostgreSQL, false);
    }
    db::Connection& db() { return shop_->conn(); }
    int kept(const QString& like)
    {
        return db::Connection::readInt(
            db().scalar(QStringLiteral("select count(*) from pg_prepared_statements where statement like :p"),
                        {{"p", like}}));
    }
    db::ConnectionSettings settings_;
    std::unique_ptr<testsupport::ShopDb> shop_;
};

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.metaType() != b.metaType() || a.isNull() != b.isNull())
        return false;
    if (a.metaType().id() == QMetaType::Double && std::isnan(a.toDouble()))
        return std::isnan(b.toDouble());
    return a == b;
}

std::string shown(const QVariant& v)
{
    return std::string(v.typeName() ? v.typeName() : "invalid") + (v.isNull() ? " null " : " ") +
           v.toString().toStdString();
}

// Every kind of column a select may return, in the type and value the
// driver hands over, with numerics as doubles and as their exact text.
TEST_F(ServerStatements, RowsReadAsTheDriverReadsThem)
{
    const QStringList columns = {
        "1::int2", "-2::int4", "3::int8", "-4::int8", "12.3456::numeric(19,4)", "-0.5::numeric",
        "0.1::float4", "6.25::float8", "'NaN'::float8", "'-Infinity'::float8", "true", "false",
        "'x''y'::varchar(5)", "'衬衫 𠀀'::text", "'ab'::char(4)", "'2024-05-06 10:00:01.123'::timestamp",
        "'2024-05-06 10:00:01'::timestamp", "'2024-05-06 10:00:01.1239'::timestamp",
        "'2024-05-06 10:00:01.9996'::timestamp", "'2024-05-06 10:00:01.5+08'::timestamptz",
        "'0999-01-02 00:00'::timestamp", "'infinity'::timestamp", "'2024-02-29'::date", "'10:11:12.345'::time",
        "'\\x00ff41'::bytea", "''::bytea", "7::oid", "'1 day'::interval", "'tbl'::name", "null::int4",
        "null::int8", "null::timestamp", "null::date", "null::numeric", "null::text", "null::bytea", "null::bool",
    };
    QStringList items;
    for (qsizetype i = 0; i < columns.size(); ++i)
        items << columns[i] + QStringLiteral(" as c%1").arg(i);
    const QString sql = QStringLiteral("select ") + items.join(u',');

    QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("raw-server"));
    raw.setHostName(settings_.host);
    raw.setPort(settings_.port);
    raw.setDatabaseName(settings_.database);
    raw.setUserName(settings_.user);
    raw.setPassword(settings_.password);
    ASSERT_TRUE(raw.open()) << raw.lastError().text().toStdString();
    struct RemoveRaw {
        QSqlDatabase& d;
        ~RemoveRaw()
        {
            d.close();
            d = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("raw-server"));
        }
    } removeRaw{raw};

    for (const db::Numerics numerics : {db::Numerics::AsDouble, db::Numerics::Exact}) {
        SCOPED_TRACE(numerics == db::Numerics::Exact ? "exact numerics" : "numerics as doubles");
        QSqlQuery expected(raw);
        expected.setNumericalPrecisionPolicy(numerics == db::Numerics::Exact ? QSql::HighPrecision
                                                                             : QSql::LowPrecisionDouble);
        ASSERT_TRUE(expected.exec(sql) && expected.next()) << expected.lastError().text().toStdString();
        int rows = 0;
        db().select(
            sql, {},
            [&](const QSqlQuery& q) {
                ++rows;
                const QSqlRecord ours = q.record();
                const QSqlRecord theirs = expected.record();
                ASSERT_EQ(ours.count(), theirs.count());
                for (int i = 0; i < ours.count(); ++i) {
                    SCOPED_TRACE(columns[i].toStdString());
                    EXPECT_EQ(ours.fieldName(i), theirs.fieldName(i));
                    EXPECT_EQ(ours.field(i).metaType(), theirs.field(i).metaType());
                    EXPECT_EQ(q.isNull(i), expected.isNull(i));
                    EXPECT_TRUE(sameValue(q.value(i), expected.value(i)))
                        << shown(q.value(i)) << " / " << shown(expected.value(i));
                }
            },
            numerics);
        EXPECT_EQ(rows, 1);
    }
    // One value alone reads as the row loop reads it.
    QSqlQuery expected(raw);
    ASSERT_TRUE(expected.exec(QStringLiteral("select '2024-05-06 10:00:01.5+08'::timestamptz")) && expected.next());
    EXPECT_TRUE(sameValue(db().scalar(QStringLiteral("select '2024-05-06 10:00:01.5+08'::timestamptz")),
                          expected.value(0)));
}

// A pooled link may hand the session to a server connection that never saw
// the statements prepared on it (as here, where they are all let go): a
// statement run outside a transaction is prepared again and runs; inside
// one, the server has ended the transaction with the refusal, so the action
// fails and the next one runs.
TEST_F(ServerStatements, AStatementTheServerForgotIsPreparedAgain)
{
    db().exec(QStringLiteral("create table tK (sKey varchar(10))"));
    const QString insert = QStringLiteral("insert into tK(sKey) values(:k)");
    db().exec(insert, {{"k", "A"}});
    EXPECT_EQ(kept(QStringLiteral("insert into tK%")), 1);

    db().exec(QStringLiteral("DEALLOCATE ALL"));
    const int before = db().preparedCount();
    db().exec(insert, {{"k", "B"}});
    EXPECT_EQ(db().preparedCount() - before, 1);
    EXPECT_EQ(kept(QStringLiteral("insert into tK%")), 1);

    {
        db::Transaction tx(db());
        db().exec(QStringLiteral("DEALLOCATE ALL"));
        EXPECT_THROW(db().exec(insert, {{"k", "C"}}), db::Error);
        EXPECT_FALSE(tx.commit());
    }
    db().exec(insert, {{"k", "D"}});
    EXPECT_EQ(db::Connection::readInt(db().scalar(QStringLiteral("select count(*) from tK"))), 3);
    EXPECT_EQ(db::Connection::readText(db().scalar(QStringLiteral("select string_agg(sKey, '' order by sKey) from tK"))),
              QStringLiteral("ABD"));
}

// Statements a schema change or a failure took out of use are let go on the
// server once no transaction is open: a long day of refusals keeps no more
// statements on the server than it uses.
TEST_F(ServerStatements, StatementsTakenOutOfUseAreLetGoOnTheServer)
{
    db().exec(QStringLiteral("create table tK (sKey varchar(2) primary key)"));
    const QString insert = QStringLiteral("insert into tK(sKey) values(:k)");
    db().exec(insert, {{"k", "A"}});
    for (int i = 0; i < 20; ++i) {
        db::Transaction tx(db());
        EXPECT_THROW(db().exec(insert, {{"k", "A"}}), db::Error); // prepared anew at the next run
        EXPECT_FALSE(tx.commit());
    }
    EXPECT_EQ(kept(QStringLiteral("insert into tK%")), 0);
    db().exec(insert, {{"k", "B"}});
    EXPECT_EQ(kept(QStringLiteral("insert into tK%")), 1);
    db().exec(QStringLiteral("alter table tK add nQty integer"));
    EXPECT_EQ(kept(QStringLiteral("insert into tK%")), 0);
}

} // namespace
