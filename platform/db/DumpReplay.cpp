#include "platform/db/DumpReplay.h"

#include "platform/db/Connection.h"
#include "platform/db/Failure.h"

#include <libpq-fe.h>

#include <memory>

namespace db {

namespace {

// Rows gathered before they go to the server in one piece.
constexpr qsizetype kRowsChunk = 1 << 20;

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

bool copyStart(const QByteArray& line) { return line.startsWith("COPY ") && line.endsWith(" FROM stdin;"); }

} // namespace

DumpReplay::DumpReplay(Connection& c) : c_(c)
{
    if (!c_.serverHandle())
        c_.fail(QStringLiteral("备份只能恢复到服务器数据库"));
    if (!c_.inTransaction())
        c_.fail(QStringLiteral("恢复须在事务中进行"));
}

void DumpReplay::line(const QByteArray& line)
{
    if (copying_) {
        if (line == "\\.") {
            sendRows(true);
            copying_ = false;
            return;
        }
        rows_ += line;
        rows_ += '\n';
        if (rows_.size() >= kRowsChunk)
            sendRows(false);
        return;
    }
    if (line.startsWith('\\')) {
        if (line.startsWith("\\restrict ") || line.startsWith("\\unrestrict "))
            return;
        c_.fail(QStringLiteral("备份文件中有不能执行的命令：") + QString::fromUtf8(line.left(40)));
    }
    if (copyStart(line)) {
        run(sql_ + line, true);
        sql_.clear();
        copying_ = true;
        return;
    }
    sql_ += line;
    sql_ += '\n';
}

void DumpReplay::finish()
{
    if (copying_)
        c_.fail(QStringLiteral("备份文件不完整：数据中途结束"));
    if (!sql_.trimmed().isEmpty())
        run(sql_, false);
    sql_.clear();
}

void DumpReplay::run(const QByteArray& sql, bool copyFollows)
{
    PGconn* pg = c_.serverHandle();
    // The script's statements as one simple query: the server runs them in
    // order and stops at the first failure (or at the COPY, whose rows follow).
    const Result r(PQexec(pg, sql.constData()));
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    const bool done = copyFollows ? status == PGRES_COPY_IN
                                  : status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ||
                                        status == PGRES_EMPTY_QUERY;
    if (!done)
        failWith(r.get(), QStringLiteral("备份中的语句未能执行"));
}

void DumpReplay::sendRows(bool last)
{
    PGconn* pg = c_.serverHandle();
    if (!rows_.isEmpty() && PQputCopyData(pg, rows_.constData(), int(rows_.size())) != 1)
        failWith(nullptr, QString::fromUtf8(PQerrorMessage(pg)));
    rows_.clear();
    if (!last)
        return;
    if (PQputCopyEnd(pg, nullptr) != 1)
        failWith(nullptr, QString::fromUtf8(PQerrorMessage(pg)));
    Result failed;
    while (PGresult* r = PQgetResult(pg)) {
        Result held(r);
        if (PQresultStatus(r) != PGRES_COMMAND_OK && !failed)
            failed = std::move(held);
    }
    if (failed)
        failWith(failed.get(), QStringLiteral("备份中的数据未能写入"));
}

void DumpReplay::failWith(::pg_result* result, const QString& otherwise)
{
    const char* code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* text = result ? PQresultErrorMessage(result) : nullptr;
    const QString engineText = text && *text ? QString::fromUtf8(text).trimmed() : otherwise;
    if (c_.linkBroken())
        c_.dropLink();
    c_.fail(describeEngineFailure(code ? QString::fromLatin1(code) : QString(), engineText),
            code ? QString::fromLatin1(code) : QString());
}

} // namespace db
