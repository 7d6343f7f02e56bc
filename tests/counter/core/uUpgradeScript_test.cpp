// The upgrade script: batches split at "GO" lines, each batch all or nothing.

#include "counter/core/uUpgradeScript.h"
#include "tests/support/ShopDb.h"

using testsupport::EngineTest;

namespace {

// One script and the batches expected from it. The name becomes part of the generated test's name,
// so it may hold only letters, digits and underscores.
struct SplitCase {
    const char* name;
    const char* script;
    QStringList batches;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, Batches) { EXPECT_EQ(SplitUpgradeBatches(QString::fromUtf8(GetParam().script)), GetParam().batches); }

// Each line is joined to its batch with a blank in front, so "a\nb" becomes " a b". A removed
// comment leaves the blank before it, hence two blanks in " a  b". A line beginning with GO in
// either case ends the batch and is dropped whole, even GOOD. Quoted text keeps its dashes but has
// its line breaks turned into blanks, while a dollar-quoted body keeps both.
INSTANTIATE_TEST_SUITE_P(
    Scripts, SplitTest,
    ::testing::Values(SplitCase{"empty", "", {}}, SplitCase{"no_go", "a\nb", {" a b"}},
                      SplitCase{"upper_go", "a\nGO\nb", {" a", " b"}},
                      SplitCase{"lower_go_and_rest_ignored", "a\ngo -- x\nb\r\nGo", {" a", " b"}},
                      SplitCase{"any_go_line_ends_batch", "a\nGOOD\nb", {" a", " b"}},
                      SplitCase{"blank_batches_dropped", "GO\n\nGO\na", {" a"}},
                      SplitCase{"comment_ends_at_its_line", "a -- don't\nb", {" a  b"}},
                      SplitCase{"dashes_in_text_stay", "a '--x'\nb", {" a '--x' b"}},
                      SplitCase{"text_spans_lines", "a 'x\n-- y'\nb", {" a 'x -- y' b"}},
                      SplitCase{"dollar_body_spans_lines", "a $$ x\n-- y $$ -- z\nb", {" a $$ x\n-- y $$  b"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct StatementCase {
    const char* name;
    const char* batch;
    QStringList statements;
};

class StatementTest : public ::testing::TestWithParam<StatementCase> {};

// Statements are expected trimmed and without their closing semicolon, and a semicolon at the very
// end adds no empty statement.
TEST_P(StatementTest, Statements)
{
    EXPECT_EQ(SplitStatements(QString::fromUtf8(GetParam().batch)), GetParam().statements);
}

// A semicolon separates only outside quotes, comments and dollar bodies. In 'it''s;' the doubled
// quote does not close the text, so its semicolon stays. A tagged body ends at the same tag, $x$,
// and the $1 of "select $1" must not be taken for the start of a body.
INSTANTIATE_TEST_SUITE_P(
    Batches, StatementTest,
    ::testing::Values(
        StatementCase{"quoted_semicolon",
                      " insert into t values('a;b'); update t set x=1 ;",
                      {"insert into t values('a;b')", "update t set x=1"}},
        StatementCase{"doubled_quote", "select 'it''s;'; select 2", {"select 'it''s;'", "select 2"}},
        StatementCase{"quote_in_comment", "select 1; -- it's; done\nselect 2", {"select 1", "select 2"}},
        StatementCase{"dollar_body",
                      "create function f() returns int as $$ begin return 1; end; $$ language plpgsql; select 3",
                      {"create function f() returns int as $$ begin return 1; end; $$ language plpgsql", "select 3"}},
        StatementCase{"tagged_dollar_body",
                      "do $x$ begin perform 1; end $x$; select $1",
                      {"do $x$ begin perform 1; end $x$", "select $1"}}),
    [](const auto& info) { return std::string(info.param.name); });

class UpgradeRunTest : public EngineTest {
protected:
    bool withSchema() const override { return false; }
    int rows() { return db::Connection::readInt(db().scalar("select count(*) from tU")); }
};

TEST_P(UpgradeRunTest, FailingBatchLeavesNothingAndLaterBatchesRun)
{
    // The first insert of the second batch is valid by itself and must vanish with the failing
    // one. The third batch still runs and adds 2 and 3, which makes the two rows counted below.
    const QStringList batches = SplitUpgradeBatches(
        "create table tU (n integer primary key)\nGO\n"
        "insert into tU values(1); insert into tU values(1)\nGO\n" // second statement breaks the key
        "insert into tU values(2);\ninsert into tU values(3)");
    // True although the second batch failed: a failed batch in the middle does not make this
    // result false.
    EXPECT_TRUE(RunUpgradeBatches(db(), batches));
    EXPECT_EQ(rows(), 2);
    // Here the last batch fails and the result is false, yet the row 4 of the batch before it
    // stays, giving three rows.
    EXPECT_FALSE(RunUpgradeBatches(db(), {"insert into tU values(4)", "insert into nosuch values(1)"}));
    EXPECT_EQ(rows(), 3);
    // A failed batch must also end its transaction, or later work on the connection would fall
    // into it.
    EXPECT_FALSE(db().inTransaction());
}

TEST_P(UpgradeRunTest, CommentsWithQuotesAndFunctionBodiesRun)
{
    // The apostrophes and semicolons in these comments would open a text or cut a statement if
    // comments were not recognised first.
    QString script = "create table tU (n integer primary key) -- the table's first line\n"
                     "GO\n"
                     "-- isn't a statement; nor is this\n"
                     "insert into tU values(1); -- one's enough?\n"
                     "insert into tU values(2)\n";
    // Only PostgreSQL knows plpgsql and dollar quoting. The body holds semicolons and a comment of
    // its own and must arrive as one statement; calling the function then adds a third row.
    if (GetParam() == db::Engine::PostgreSQL)
        script += "GO\n"
                  "create function tu_add(k integer) returns integer as $$\n"
                  "begin\n"
                  "  insert into tU values(k); -- a body's own statements\n"
                  "  return k;\n"
                  "end;\n"
                  "$$ language plpgsql;\n"
                  "select tu_add(3)\n";
    EXPECT_TRUE(RunUpgradeBatches(db(), SplitUpgradeBatches(script)));
    EXPECT_EQ(rows(), GetParam() == db::Engine::PostgreSQL ? 3 : 2);
}

RUN_ON_BOTH_ENGINES(UpgradeRunTest);

} // namespace
