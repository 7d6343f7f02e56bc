// A dump script replayed inside the caller's transaction: whatever the script
// holds, the transaction stays the caller's to commit or roll back. The dump
// tool's own BEGIN and COMMIT are passed over, other transaction statements
// refused, and a statement is told apart from quoted text and routine bodies.

#include "platform/db/DumpReplay.h"

#include "platform/db/Connection.h"
#include "tests/support/ShopDb.h"

#include <QSqlQuery>

#include <functional>

namespace {

struct Script {
    const char* name;
    QList<QByteArray> lines;
    const char* refusal; // part of the error; null when the script runs
    // What the transaction sees after the script (before it is rolled back).
    std::function<void(db::Connection&)> check;
};

int count(db::Connection& c, const char* sql) { return db::Connection::readInt(c.scalar(QString::fromLatin1(sql))); }

class DumpReplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shop_ = testsupport::requireServerShop(false);
        if (!shop_)
            return;
        c().exec(QStringLiteral("create table t(a text)"));
    }
    db::Connection& c() { return shop_->conn(); }

    // Runs the script in a transaction and then check (also after a
    // failure); the error text, empty when it ran. The transaction is the
    // one begun here whatever happened, and rolling it back leaves nothing
    // of the script.
    QString replay(const QList<QByteArray>& lines, const std::function<void(db::Connection&)>& check = {})
    {
        c().beginTransaction();
        const auto txid = [&] { return db::Connection::readText(c().scalar(QStringLiteral("select txid_current()::text"))); };
        const QString ours = txid();
        QString error;
        try {
            db::DumpReplay r(c());
            for (const QByteArray& l : lines)
                r.line(l);
            r.finish();
        } catch (const db::Error& e) {
            error = e.text();
        }
        c().setStatementHook({});
        if (check)
            check(c());
        EXPECT_EQ(txid(), ours);
        c().rollbackTransaction();
        EXPECT_EQ(count(c(), "select count(*) from t"), 0);
        EXPECT_EQ(count(c(), "select count(*) from pg_proc where proname in ('f', 'g') "
                             "and pronamespace = current_schema()::regnamespace"),
                  0);
        return error;
    }

    std::unique_ptr<testsupport::ShopDb> shop_;
};

TEST_F(DumpReplayTest, TheScriptNeverEndsTheCallersTransaction)
{
    if (!shop_)
        return;
    const Script scripts[] = {
        // What the dump tool writes around a large object.
        {"its own BEGIN and COMMIT",
         {"BEGIN;", "", "INSERT INTO t VALUES ('x');", "", "COMMIT;", "INSERT INTO t VALUES ('y');"},
         nullptr,
         [](db::Connection& c) { EXPECT_EQ(count(c, "select count(*) from t"), 2); }},
        {"START TRANSACTION and END WORK", {"START TRANSACTION;", "INSERT INTO t VALUES ('x');", "end work;"}, nullptr,
         [](db::Connection& c) { EXPECT_EQ(count(c, "select count(*) from t"), 1); }},
        {"ROLLBACK", {"INSERT INTO t VALUES ('x');", "ROLLBACK;"}, "事务语句", {}},
        {"a savepoint after a statement on the line", {"INSERT INTO t VALUES ('x'); SAVEPOINT s;"}, "事务语句", {}},
        {"RELEASE", {"RELEASE SAVEPOINT s;"}, "事务语句", {}},
        {"PREPARE TRANSACTION", {"PREPARE TRANSACTION 'p';"}, "事务语句", {}},
        {"COMMIT AND CHAIN", {"COMMIT AND CHAIN;"}, "事务语句", {}},
        {"ABORT after a comment", {"/* the end */ ABORT;"}, "事务语句", {}},
        // Semicolons and transaction words inside text, names, comments and
        // bodies belong to their statement.
        {"text over several lines",
         {"INSERT INTO t VALUES ('a;", "COMMIT;", "b'), (E'it\\'s; ROLLBACK;');",
          "INSERT INTO t AS \"x;$$\" VALUES ('n');"},
         nullptr,
         [](db::Connection& c) {
             EXPECT_EQ(count(c, "select count(*) from t where a = e'a;\\nCOMMIT;\\nb'"), 1);
             EXPECT_EQ(count(c, "select count(*) from t where a = 'it''s; ROLLBACK;'"), 1);
             EXPECT_EQ(count(c, "select count(*) from t"), 3);
         }},
        {"a dollar-quoted body",
         {"CREATE FUNCTION f() RETURNS integer", "    LANGUAGE plpgsql", "    AS $body$", "BEGIN", "  -- a word",
          "  COMMIT;", "  RETURN 1;", "END;", "$body$;", "/* COMMIT; */ -- ROLLBACK;"},
         nullptr,
         [](db::Connection& c) {
             EXPECT_TRUE(db::Connection::readText(c.scalar(QStringLiteral("select prosrc from pg_proc where proname = 'f'")))
                             .contains(QStringLiteral("COMMIT;")));
         }},
        {"a BEGIN ATOMIC body",
         {"CREATE FUNCTION g() RETURNS integer", "    LANGUAGE sql", "    BEGIN ATOMIC", " SELECT CASE WHEN true THEN 1 END;",
          " SELECT 2;", "END;", "INSERT INTO t VALUES ('after');"},
         nullptr,
         [](db::Connection& c) {
             EXPECT_EQ(count(c, "select g()"), 2);
             EXPECT_EQ(count(c, "select count(*) from t"), 1);
         }},
        {"rows of a COPY", {"COPY t (a) FROM stdin;", "COMMIT;", "x\\ty", "\\.", "INSERT INTO t VALUES ('z');"}, nullptr,
         [](db::Connection& c) {
             EXPECT_EQ(count(c, "select count(*) from t where a = 'COMMIT;'"), 1);
             EXPECT_EQ(count(c, "select count(*) from t"), 3);
         }},
        {"a client command", {"\\connect postgres"}, "不能执行的命令", {}},
        {"a statement cut short", {"INSERT INTO t VALUES ('x'"}, "语句中途结束", {}},
        {"a text cut short", {"INSERT INTO t VALUES ('x);"}, "语句中途结束", {}},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        const QString error = replay(s.lines, s.check);
        if (s.refusal)
            EXPECT_TRUE(error.contains(QString::fromUtf8(s.refusal))) << error.toStdString();
        else
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
}

// A statement the connection's hook fails is failed after the ones before it
// have run on the server, as when the server refuses it.
TEST_F(DumpReplayTest, TheHookFailsAStatementAfterTheOnesBeforeIt)
{
    if (!shop_)
        return;
    QStringList asked;
    c().setStatementHook([&](const QString& sql) {
        if (sql.startsWith(QStringLiteral("INSERT")) || sql.startsWith(QStringLiteral("COPY")))
            asked << sql;
        return sql.contains(QStringLiteral("'c'")) ? QStringLiteral("canceling statement due to user request")
                                                   : QString();
    });
    const QString error = replay({"INSERT INTO t VALUES ('a');", "COPY t (a) FROM stdin;", "r1", "\\.",
                                  "INSERT INTO t VALUES ('b');", "INSERT INTO t VALUES ('c');",
                                  "INSERT INTO t VALUES ('d');"},
                                 [](db::Connection& c) { EXPECT_EQ(count(c, "select count(*) from t"), 3); });
    EXPECT_TRUE(error.contains(QStringLiteral("操作已取消"))) << error.toStdString();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("INSERT INTO t VALUES ('a');"), QStringLiteral("COPY t (a) FROM stdin;"),
                                  QStringLiteral("INSERT INTO t VALUES ('b');"),
                                  QStringLiteral("INSERT INTO t VALUES ('c');")}));
}

} // namespace
