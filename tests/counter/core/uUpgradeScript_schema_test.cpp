// Statements the connection keeps prepared follow a schema change made by the
// upgrade script: a column whose type changed is read in its new type, and
// the table classes' texts are prepared again.

#include "counter/core/uUpgradeScript.h"
#include "counter/tables/uSystSys_IOSet.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"

namespace {

class UpgradeSchemaTest : public testsupport::EngineTest {
protected:
    testsupport::ScriptedDialogs dialogs;
};

TEST_P(UpgradeSchemaTest, PreparedStatementsFollowTheNewSchema)
{
    db().exec(QStringLiteral("create table tT (sKey varchar(10), nQty integer)"));
    db().exec(QStringLiteral("insert into tT values('A', 5)"));
    const QString read = QStringLiteral("select nQty from tT where sKey=:k");
    EXPECT_EQ(db().scalar(read, {{"k", "A"}}).toString(), QStringLiteral("5"));
    counter::TtSys_IOSetRec io;
    io.nPosNo = 3;
    counter::TtSys_IOSet ioSet(db());
    ASSERT_TRUE(ioSet.InsertRecord(io));
    ioSet.LoadRecords();

    // The script gives nQty a decimal type: a plan prepared for the old
    // result type must not be run again.
    ASSERT_TRUE(RunUpgradeBatches(db(), {QStringLiteral("create table tT2 as select sKey, nQty from tT;"
                                                        "drop table tT;"
                                                        "create table tT (sKey varchar(10), nQty numeric(19,4));"
                                                        "insert into tT select sKey, nQty + 0.5 from tT2;"
                                                        "drop table tT2")}));
    EXPECT_DOUBLE_EQ(db::Connection::readDouble(db().scalar(read, {{"k", "A"}})), 5.5);
    ioSet.LoadRecords();
    ASSERT_EQ(ioSet.Count(), 1);
    EXPECT_EQ(ioSet.Record(0).nPosNo, 3);
    io.nPosNo = 4;
    EXPECT_TRUE(ioSet.InsertRecord(io));
}

RUN_ON_BOTH_ENGINES(UpgradeSchemaTest);

} // namespace
