#include "platform/db/DumpReplay.h"

#include "platform/db/Connection.h"
#include "platform/db/Failure.h"

#include <libpq-fe.h>

#include <algorithm>
#include <memory>

namespace db {

namespace {

// Rows gathered before they go to the server in one piece.
constexpr qsizetype kRowsChunk = 1 << 20;

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

bool isLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_' || (ch & 0x80); }
bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool isWordChar(char ch) { return isLetter(ch) || isDigit(ch) || ch == '$'; }
bool isBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f'; }

// Where the text goes on after the blanks and comments from i on.
qsizetype pastBlanksAndComments(const QByteArray& sql, qsizetype i)
{
    const qsizetype n = sql.size();
    int depth = 0;
    while (i < n) {
        if (depth > 0) {
            if (sql.mid(i, 2) == "/*")
                ++depth, i += 2;
            else if (sql.mid(i, 2) == "*/")
                --depth, i += 2;
            else
                ++i;
        } else if (isBlank(sql[i])) {
            ++i;
        } else if (sql.mid(i, 2) == "--") {
            while (i < n && sql[i] != '\n')
                ++i;
        } else if (sql.mid(i, 2) == "/*") {
            depth = 1;
            i += 2;
        } else {
            return i;
        }
    }
    return n;
}

// The first words of a statement, upper-cased, past blanks and comments; the
// words end at the first character that is neither a letter nor a blank.
QList<QByteArray> leadingWords(const QByteArray& sql, int count)
{
    QList<QByteArray> words;
    qsizetype i = pastBlanksAndComments(sql, 0);
    while (i < sql.size() && isLetter(sql[i]) && words.size() < count) {
        const qsizetype start = i;
        while (i < sql.size() && isWordChar(sql[i]))
            ++i;
        words << sql.mid(start, i - start).toUpper();
        i = pastBlanksAndComments(sql, i);
    }
    return words;
}

enum class Control { None, PassOver, Refuse };

// Whether a statement begins, ends or splits a transaction. The dump tool
// writes a bare BEGIN and COMMIT around large objects: inside the restore's
// own transaction they are passed over. Any other such statement has no
// place in a restore that is done whole or not at all.
Control transactionControl(const QByteArray& sql)
{
    const QList<QByteArray> w = leadingWords(sql, 3);
    if (w.isEmpty())
        return Control::None;
    const QByteArray& first = w[0];
    const bool bare = w.size() == 1 || (w.size() == 2 && (w[1] == "WORK" || w[1] == "TRANSACTION"));
    if ((first == "BEGIN" || first == "COMMIT" || first == "END") && bare)
        return Control::PassOver;
    if (first == "START" && w.size() == 2 && w[1] == "TRANSACTION")
        return Control::PassOver;
    for (const char* word : {"BEGIN", "START", "COMMIT", "END", "ROLLBACK", "ABORT", "SAVEPOINT", "RELEASE"})
        if (first == word)
            return Control::Refuse;
    if (first == "PREPARE" && w.size() >= 2 && w[1] == "TRANSACTION")
        return Control::Refuse;
    return Control::None;
}

bool copyFromStdin(const QByteArray& sql)
{
    const QList<QByteArray> w = leadingWords(sql, 1);
    return !w.isEmpty() && w[0] == "COPY" && sql.trimmed().toUpper().endsWith(" FROM STDIN;");
}

QString shortText(const QByteArray& sql) { return QString::fromUtf8(sql.trimmed().left(60)); }

} // namespace

DumpReplay::DumpReplay(Connection& c) : c_(c)
{
    if (!c_.serverHandle())
        c_.fail(QStringLiteral("备份只能恢复到服务器数据库"));
    if (!c_.inTransaction())
        c_.fail(QStringLiteral("恢复须在事务中进行"));
    c_.sendHeld(); // the script runs on the link itself, inside the transaction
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
    if (in_ == In::Code && line.startsWith('\\')) {
        if (line.startsWith("\\restrict ") || line.startsWith("\\unrestrict "))
            return;
        c_.fail(QStringLiteral("备份文件中有不能执行的命令：") + QString::fromUtf8(line.left(40)));
    }
    // The statement ends at a semicolon in plain code; in the body of a
    // CREATE FUNCTION or PROCEDURE written as BEGIN ATOMIC ... END (or in
    // parentheses) only once that body is closed, as the dump tool's client
    // reads it.
    const qsizetype n = line.size();
    qsizetype from = 0; // where the statement's part of this line begins
    for (qsizetype i = 0; i < n; ++i) {
        if (in_ != In::Code) {
            i = pastQuoted(line, i);
            continue;
        }
        const char ch = line[i];
        const char next = i + 1 < n ? line[i + 1] : '\0';
        if (ch == '-' && next == '-') {
            break; // the rest of the line is a comment
        } else if (ch == '/' && next == '*') {
            in_ = In::Comment;
            commentDepth_ = 1;
            ++i;
        } else if (ch == '\'') {
            const bool escaped =
                i > 0 && (line[i - 1] == 'E' || line[i - 1] == 'e') && (i == 1 || !isWordChar(line[i - 2]));
            in_ = escaped ? In::EscapedText : In::Text;
        } else if (ch == '"') {
            in_ = In::Name;
        } else if (ch == '$' && !isDigit(next)) {
            qsizetype end = i + 1;
            while (end < n && isWordChar(line[end]) && line[end] != '$')
                ++end;
            if (end < n && line[end] == '$') {
                dollarTag_ = line.mid(i, end - i + 1);
                in_ = In::Dollar;
                i = end;
            }
        } else if (isLetter(ch)) {
            qsizetype end = i;
            while (end < n && isWordChar(line[end]))
                ++end;
            word(line.mid(i, end - i));
            i = end - 1;
        } else if (isDigit(ch)) {
            while (i + 1 < n && isWordChar(line[i + 1]))
                ++i;
        } else if (ch == '(') {
            ++parenDepth_;
        } else if (ch == ')') {
            parenDepth_ = std::max(0, parenDepth_ - 1);
        } else if (ch == ';' && parenDepth_ == 0 && beginDepth_ == 0) {
            const QByteArray sql = stmt_ + line.mid(from, i + 1 - from);
            stmt_.clear();
            from = i + 1;
            statement(sql, line.mid(from).trimmed().isEmpty());
            if (copying_)
                return;
        }
    }
    stmt_ += line.mid(from);
    stmt_ += '\n';
}

qsizetype DumpReplay::pastQuoted(const QByteArray& line, qsizetype i)
{
    const char ch = line[i];
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    switch (in_) {
    case In::Text:
    case In::Name: {
        const char quote = in_ == In::Text ? '\'' : '"';
        if (ch == quote && next == quote)
            return i + 1;
        if (ch == quote)
            in_ = In::Code;
        return i;
    }
    case In::EscapedText:
        if (ch == '\\' || (ch == '\'' && next == '\''))
            return i + 1;
        if (ch == '\'')
            in_ = In::Code;
        return i;
    case In::Dollar:
        if (ch == '$' && line.mid(i, dollarTag_.size()) == dollarTag_) {
            in_ = In::Code;
            return i + dollarTag_.size() - 1;
        }
        return i;
    case In::Comment:
        if (ch == '/' && next == '*') {
            ++commentDepth_;
            return i + 1;
        }
        if (ch == '*' && next == '/') {
            if (--commentDepth_ == 0)
                in_ = In::Code;
            return i + 1;
        }
        return i;
    case In::Code: break;
    }
    return i;
}

void DumpReplay::word(const QByteArray& w)
{
    const QByteArray upper = w.toUpper();
    if (head_.size() < 4)
        head_ << upper;
    const auto routine = [&](qsizetype at) {
        return head_.size() > at && (head_[at] == "FUNCTION" || head_[at] == "PROCEDURE");
    };
    const bool createsRoutine =
        !head_.isEmpty() && head_[0] == "CREATE" &&
        (routine(1) || (head_.size() >= 3 && head_[1] == "OR" && head_[2] == "REPLACE" && routine(3)));
    if (!createsRoutine || parenDepth_ > 0)
        return;
    if (upper == "BEGIN" || (upper == "CASE" && beginDepth_ > 0))
        ++beginDepth_;
    else if (upper == "END" && beginDepth_ > 0)
        --beginDepth_;
}

void DumpReplay::statement(const QByteArray& sql, bool restOfLineBlank)
{
    head_.clear();
    parenDepth_ = 0;
    beginDepth_ = 0;
    switch (transactionControl(sql)) {
    case Control::PassOver: return;
    case Control::Refuse: c_.fail(QStringLiteral("备份文件中有不能执行的事务语句：") + shortText(sql));
    case Control::None: break;
    }
    askHook(sql);
    if (!copyFromStdin(sql)) {
        sql_ += sql;
        return;
    }
    // The rows follow from the next line on.
    if (!restOfLineBlank)
        c_.fail(QStringLiteral("备份文件中的数据格式不对：") + shortText(sql));
    run(sql_ + sql, true);
    sql_.clear();
    copying_ = true;
}

void DumpReplay::finish()
{
    if (copying_)
        c_.fail(QStringLiteral("备份文件不完整：数据中途结束"));
    if (in_ != In::Code || pastBlanksAndComments(stmt_, 0) < stmt_.size())
        c_.fail(QStringLiteral("备份文件不完整：语句中途结束"));
    if (!sql_.trimmed().isEmpty())
        run(sql_, false);
    sql_.clear();
    stmt_.clear();
}

void DumpReplay::askHook(const QByteArray& sql)
{
    if (!c_.hook_)
        return;
    const QString injected = c_.hook_(QString::fromUtf8(sql.trimmed()));
    if (injected.isEmpty())
        return;
    // What came before has run on the server, as when the server itself
    // refuses this statement.
    if (!sql_.trimmed().isEmpty())
        run(sql_, false);
    sql_.clear();
    c_.fail(describeEngineFailure({}, injected));
}

void DumpReplay::run(const QByteArray& sql, bool copyFollows)
{
    PGconn* pg = c_.serverHandle();
    // The script's statements as one simple query: the server runs them in
    // order and stops at the first failure (or at the COPY, whose rows follow).
    const Result r(PQexec(pg, sql.constData()));
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    const bool done = copyFollows
                          ? status == PGRES_COPY_IN
                          : status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY;
    if (!done)
        failWith(r.get(), QStringLiteral("备份中的语句未能执行"));
    if (!copyFollows)
        expectTransactionOpen();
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
    expectTransactionOpen();
}

void DumpReplay::expectTransactionOpen()
{
    // Nothing the script holds may end the caller's transaction; should the
    // server still find a way, the restore stops here rather than go on
    // outside it.
    if (PQtransactionStatus(c_.serverHandle()) != PQTRANS_INTRANS)
        c_.fail(QStringLiteral("备份中的语句结束了恢复所在的事务，恢复已停止"));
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
