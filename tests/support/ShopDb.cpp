/*
 * Gives a test a fresh database and removes it afterwards. SQLite gets a file in the temporary
 * folder. For PostgreSQL, a first connection made from TEST_PG_DSN creates a schema or database
 * under a generated name, and the test's own connection then opens inside it. The destructor
 * closes that connection and drops what was created over a new one. The fixture and
 * requireServerShop both settle whether the test is skipped or failed before they construct a
 * ShopDb.
 */
#include "tests/support/ShopDb.h"

#include "schema/ShopSchema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>

namespace testsupport {

namespace {
// Shared by every ShopDb in the process, so no two of them get the same number. Relaxed order is
// enough because nothing else is synchronised through it.
QAtomicInt schemaCounter;
} // namespace

bool postgresSettings(db::ConnectionSettings& out)
{
    const QString dsn = qEnvironmentVariable("TEST_PG_DSN");
    if (dsn.trimmed().isEmpty())
        return false;
    out = db::ConnectionSettings();
    out.engine = db::Engine::PostgreSQL;
    // Parts without '=' and unknown keys are ignored, and a port that is not a number becomes 0. A
    // value cannot contain a space.
    for (const QString& part : dsn.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            continue;
        // Cut at the first '=' only, so "password=a=b" gives the value "a=b".
        const QString key = part.left(eq), value = part.mid(eq + 1);
        if (key == u"host")
            out.host = value;
        else if (key == u"port")
            out.port = value.toInt();
        else if (key == u"dbname")
            out.database = value;
        else if (key == u"user")
            out.user = value;
        else if (key == u"password")
            out.password = value;
    }
    return true;
}

ShopDb::ShopDb(db::Engine engine, bool withSchema, bool ownDatabase)
{
    if (engine == db::Engine::SQLite) {
        settings_.engine = db::Engine::SQLite;
        settings_.file = QDir(dir_.path()).filePath(QStringLiteral("data.db"));
        conn_ = std::make_unique<db::Connection>();
        if (!conn_->create(settings_))
            throw db::Error(conn_->lastError());
    } else {
        if (!postgresSettings(settings_))
            throw db::Error(QStringLiteral("TEST_PG_DSN is not set"));
        // Process 4321 making its first shop might get t4321_0_77. Letters, digits and underscores
        // alone let the name stand unquoted in the SQL below.
        pgSchema_ = QStringLiteral("t%1_%2_%3")
                        .arg(QCoreApplication::applicationPid())
                        .arg(schemaCounter.fetchAndAddRelaxed(1))
                        .arg(QRandomGenerator::global()->bounded(1000000));
        db::Connection admin;
        if (!admin.open(settings_))
            throw db::Error(admin.lastError());
        if (ownDatabase) {
            // Just one of the two names stays filled, and the destructor chooses what to drop by
            // that.
            pgDatabase_ = pgSchema_;
            pgSchema_.clear();
            admin.exec(QStringLiteral("create database %1").arg(pgDatabase_));
            settings_.database = pgDatabase_;
        } else {
            admin.exec(QStringLiteral("create schema %1").arg(pgSchema_));
            settings_.searchPath = pgSchema_;
        }
        conn_ = std::make_unique<db::Connection>();
        if (!conn_->open(settings_))
            throw db::Error(conn_->lastError());
    }
    if (withSchema)
        schema::createShopDatabase(*conn_);
}

ShopDb::~ShopDb()
{
    // The test's own connection must be gone before its schema or database is dropped.
    conn_.reset();
    if (pgSchema_.isEmpty() && pgDatabase_.isEmpty())
        return;
    db::ConnectionSettings admin;
    // Read afresh, because settings_ may name the very database to be dropped, and PostgreSQL
    // refuses to drop the one a session is connected to.
    postgresSettings(admin);
    db::Connection c;
    if (!c.open(admin))
        return;
    // An exception must not leave a destructor, so a failed drop leaves the schema or database on
    // the server.
    try {
        if (!pgSchema_.isEmpty())
            c.exec(QStringLiteral("drop schema %1 cascade").arg(pgSchema_));
        else
            c.exec(QStringLiteral("drop database %1 with (force)").arg(pgDatabase_));
    } catch (const db::Error&) {
    }
}

std::unique_ptr<db::Connection> ShopDb::openAnother() const
{
    auto c = std::make_unique<db::Connection>();
    if (!c->open(settings_))
        throw db::Error(c->lastError());
    return c;
}

void requirePostgresSettings(db::ConnectionSettings& out)
{
    if (postgresSettings(out))
        return;
    // FAIL and GTEST_SKIP return from this function only, which is why callers look at the test's
    // state afterwards.
    if (!qEnvironmentVariable("CI").isEmpty())
        FAIL() << "TEST_PG_DSN is not set, but CI needs the PostgreSQL tests";
    GTEST_SKIP() << "TEST_PG_DSN is not set";
}

std::unique_ptr<ShopDb> requireServerShop(bool withSchema, bool ownDatabase)
{
    db::ConnectionSettings s;
    requirePostgresSettings(s);
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
        return nullptr;
    return std::make_unique<ShopDb>(db::Engine::PostgreSQL, withSchema, ownDatabase);
}

void EngineTest::SetUp()
{
    if (GetParam() == db::Engine::PostgreSQL) {
        db::ConnectionSettings s;
        requirePostgresSettings(s);
        if (IsSkipped() || HasFatalFailure())
            return;
    }
    try {
        shop_ = std::make_unique<ShopDb>(GetParam(), withSchema(), ownDatabase());
    } catch (const db::Error& e) {
        FAIL() << "cannot make the test database: " << e.text().toStdString();
    }
}

std::string engineName(const ::testing::TestParamInfo<db::Engine>& info)
{
    return info.param == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
}

} // namespace testsupport
