// The upgrade script: batches split at "GO" lines, each batch all or nothing.

#include "counter/core/uUpgradeScript.h"
#include "tests/support/ShopDb.h"

using testsupport::EngineTest;

namespace {

struct SplitCase {
    const char* name;
    const char* script;
    QStringList batches;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, Batches)
{
    EXPECT_EQ(SplitUpgradeBatches(QString::fromUtf8(GetParam().script)), GetParam().batches);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SplitTest,
    ::testing::Values(SplitCase{"empty", "", {}},
                      SplitCase{"no_go", "a\nb", {" a b"}},
                      SplitCase{"upper_go", "a\nGO\nb", {" a", " b"}},
                      SplitCase{"lower_go_and_rest_ignored", "a\ngo -- x\nb\r\nGo", {" a", " b"}},
                      SplitCase{"any_go_line_ends_batch", "a\nGOOD\nb", {" a", " b"}},
                      SplitCase{"blank_batches_dropped", "GO\n\nGO\na", {" a"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitStatements, SemicolonsOutsideQuotes)
{
    EXPECT_EQ(SplitStatements(" insert into t values('a;b'); update t set x=1 ;"),
              (QStringList{"insert into t values('a;b')", "update t set x=1"}));
}

class UpgradeRunTest : public EngineTest {
protected:
    bool withSchema() const override { return false; }
    int rows()
    {
        return db::Connection::readInt(db().scalar("select count(*) from tU"));
    }
};

TEST_P(UpgradeRunTest, FailingBatchLeavesNothingAndLaterBatchesRun)
{
    const QStringList batches = SplitUpgradeBatches(
        "create table tU (n integer primary key)\nGO\n"
        "insert into tU values(1); insert into tU values(1)\nGO\n" // second statement breaks the key
        "insert into tU values(2);\ninsert into tU values(3)");
    EXPECT_TRUE(RunUpgradeBatches(db(), batches));
    EXPECT_EQ(rows(), 2);
    EXPECT_FALSE(RunUpgradeBatches(db(), {"insert into tU values(4)", "insert into nosuch values(1)"}));
    EXPECT_EQ(rows(), 3);
    EXPECT_FALSE(db().inTransaction());
}

RUN_ON_BOTH_ENGINES(UpgradeRunTest);

} // namespace
