// The engines' failures as a clerk reads them: the cause in Chinese first,
// the engine's own text after it, by code where the engine gives one and by
// text where it does not (an injected fault, a driver without codes).

#include "platform/db/Connection.h"
#include "platform/db/Failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

struct CauseCase {
    const char* name;
    const char* code;
    const char* text;
    const char* cause; // a piece of the Chinese cause; null: none known
    bool engineTextShown = true;
};

const CauseCase kCauses[] = {
    {"sqlite_disk_full", "13", "database or disk is full", "磁盘空间已满"},
    {"sqlite_io_full_by_text", "", "write failed: No space left on device", "磁盘空间已满"},
    {"pg_disk_full", "53100", "could not extend file: No space left on device", "服务器磁盘空间已满"},
    {"sqlite_busy_extended", "517", "database is locked", "正被其他程序使用"},
    {"sqlite_read_only", "8", "attempt to write a readonly database", "只读"},
    {"pg_deadlock", "40P01", "ERROR:  deadlock detected", "死锁"},
    // The wait for another counter says it all; the statement and its
    // context are no business of the clerk's.
    {"pg_lock_timeout", "55P03",
     "ERROR:  canceling statement due to lock timeout\nCONTEXT:  while updating tuple (0,1) in relation \"tsys_docset\"",
     "释放数据超时", false},
    {"pg_statement_timeout", "57014", "canceling statement due to statement timeout", "响应超时"},
    {"pg_admin_shutdown", "57P01", "FATAL:  terminating connection due to administrator command", "服务器已断开"},
    {"pg_link_lost", "", "server closed the connection unexpectedly", "连接已断开"},
    {"pg_connection_class", "08006", "connection failure", "连接已断开"},
    {"pg_value_too_long", "22001", "value too long for type character varying(20)", "超过了允许的长度"},
    {"sqlite_unique", "2067", "UNIQUE constraint failed: tT.sKey", "数据重复"},
    {"sqlstate_is_not_a_sqlite_code", "42501", "permission denied for table tT", nullptr},
    {"unknown", "", "something else", nullptr},
};

class FailureCause : public testing::TestWithParam<CauseCase> {};

TEST_P(FailureCause, ChineseCauseThenTheEngineText)
{
    const CauseCase& c = GetParam();
    const QString text = db::describeEngineFailure(QString::fromLatin1(c.code), QString::fromUtf8(c.text));
    if (!c.cause) {
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        return;
    }
    const qsizetype at = text.indexOf(QString::fromUtf8(c.cause));
    ASSERT_GE(at, 0) << text.toStdString();
    if (!c.engineTextShown) {
        EXPECT_EQ(text, db::chineseCause(QString::fromLatin1(c.code), QString::fromUtf8(c.text)));
        return;
    }
    EXPECT_GT(text.indexOf(QString::fromUtf8(c.text).trimmed()), at) << "the engine's text comes after the cause";
}

INSTANTIATE_TEST_SUITE_P(Causes, FailureCause, testing::ValuesIn(kCauses),
                         [](const testing::TestParamInfo<CauseCase>& i) { return std::string(i.param.name); });

// SQLite calls a -shm or journal file that could not grow an I/O error; what
// the system said at the failure tells a full disk from a disk fault, and a
// file of the program's own that could not be written is told the same way.
TEST(SystemFailure, AFullDiskIsToldAsOneWhateverTheEngineCallsIt)
{
    const struct {
        int code;
        int systemErrno;
        const char* text;
        const char* cause; // null: none known
    } lite[] = {
        {4874, ENOSPC, "disk I/O error", "磁盘空间已满"}, // SQLITE_IOERR_SHMSIZE
        {778, EDQUOT, "disk I/O error", "磁盘空间已满"},  // SQLITE_IOERR_WRITE over a quota
        {778, EIO, "disk I/O error", "读写数据库文件出错"},
        {10, 0, "disk I/O error", "读写数据库文件出错"},
        {13, 0, "database or disk is full", "磁盘空间已满"},
        // Not a failure of the file system: an errno left from before says nothing.
        {1, ENOSPC, "no such table: tT", nullptr},
    };
    for (const auto& c : lite) {
        const QString text = db::describeLiteFailure(c.code, c.systemErrno, QString::fromUtf8(c.text));
        if (c.cause)
            EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.cause))) << c.code << ' ' << text.toStdString();
        else
            EXPECT_EQ(text, QString::fromUtf8(c.text));
    }
    EXPECT_TRUE(db::describeFileFailure(qt_error_string(ENOSPC)).startsWith(QStringLiteral("磁盘空间已满")));
    EXPECT_EQ(db::describeFileFailure(qt_error_string(EACCES)), qt_error_string(EACCES));
}

TEST(FailureMessage, WhatFailedThenWhy)
{
    EXPECT_EQ(db::failureMessage(QStringLiteral("支付失败"), QString()), QStringLiteral("支付失败"));
    EXPECT_EQ(db::failureMessage(QStringLiteral("支付失败"), db::Error(QStringLiteral("磁盘空间已满"))),
              QStringLiteral("支付失败\n原因：磁盘空间已满"));
}

} // namespace
