#pragma once
// A fresh shop database per test: a SQLite file in a temporary folder, or a
// schema of its own on the throwaway PostgreSQL server named by TEST_PG_DSN.

#include "platform/db/Connection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace testsupport {

// Connection settings of TEST_PG_DSN ("host=.. port=.. dbname=.. user=.. password=.."); false when unset.
bool postgresSettings(db::ConnectionSettings& out);
// The same for a test that needs the PostgreSQL server: without TEST_PG_DSN
// the test is skipped locally and fails when CI is set, and the caller stops
// on IsSkipped() or HasFatalFailure().
void requirePostgresSettings(db::ConnectionSettings& out);

class ShopDb {
public:
    // withSchema: create every shop table. ownDatabase: on PostgreSQL a database
    // of its own rather than a schema, for code that connects by the ini keys.
    // Throws db::Error when the engine is unreachable.
    ShopDb(db::Engine engine, bool withSchema = true, bool ownDatabase = false);
    ~ShopDb();

    db::Connection& conn() { return *conn_; }
    // Settings that open the same database again (a second counter).
    const db::ConnectionSettings& settings() const { return settings_; }
    std::unique_ptr<db::Connection> openAnother() const;
    // The program folder of this test (ini files, data.db, key files).
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    db::ConnectionSettings settings_;
    std::unique_ptr<db::Connection> conn_;
    QString pgSchema_;
    QString pgDatabase_;
};

// A shop database on the server for a test that needs the PostgreSQL server
// (see requirePostgresSettings); null when the test was skipped or failed,
// and the caller stops.
std::unique_ptr<ShopDb> requireServerShop(bool withSchema = true, bool ownDatabase = false);

// One test body on both engines: derive, use shop() / db(), and instantiate with
// RUN_ON_BOTH_ENGINES(Suite). Without TEST_PG_DSN the PostgreSQL half is skipped
// locally and fails when CI is set.
class EngineTest : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override;
    void TearDown() override { shop_.reset(); }
    virtual bool withSchema() const { return true; }
    virtual bool ownDatabase() const { return false; }
    ShopDb& shop() { return *shop_; }
    db::Connection& db() { return shop_->conn(); }

private:
    std::unique_ptr<ShopDb> shop_;
};

std::string engineName(const ::testing::TestParamInfo<db::Engine>& info);

} // namespace testsupport

#define RUN_ON_BOTH_ENGINES(Suite)                                                                                     \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(db::Engine::SQLite, db::Engine::PostgreSQL),            \
                             testsupport::engineName)
