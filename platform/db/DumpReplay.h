#pragma once
// A plain script of the server's dump tool (what its restore program writes
// with --file) run on an open server connection, inside the transaction open
// there: a restore that a caller ends with its own work, or rolls back whole.

#include <QByteArray>
#include <QList>
#include <QString>

struct pg_result;

namespace db {

class Connection;

class DumpReplay {
public:
    // c: an open PostgreSQL connection, in a transaction.
    explicit DumpReplay(Connection& c);
    DumpReplay(const DumpReplay&) = delete;
    DumpReplay& operator=(const DumpReplay&) = delete;

    // The script's next line, without its line end. Statements go to the
    // server as they are complete; the rows after "COPY ... FROM stdin;" go
    // as its data up to the line "\.". A line of the dump tool's own client
    // ("\restrict", "\unrestrict") is passed over; any other such line is
    // refused, since nothing but that client reads them.
    //
    // The script never ends the caller's transaction: the dump tool's own
    // BEGIN and COMMIT (around large objects) are passed over, and any other
    // statement that begins, ends or splits a transaction (ROLLBACK,
    // SAVEPOINT, PREPARE TRANSACTION, ...) is refused. Statements are told
    // apart outside quoted text, quoted names, dollar-quoted bodies and
    // comments, so a function body keeps its own. The connection's statement
    // hook (tests) is asked before each statement, after the ones before it
    // have run on the server. Throws Error at the first failure, which the
    // transaction then holds.
    void line(const QByteArray& line);
    // Runs what is left; throws Error as line does, also for a script that
    // ends inside the rows of a COPY or inside a statement.
    void finish();

private:
    // Where the scan of the script stands at the end of a line.
    enum class In { Code, Text, EscapedText, Name, Dollar, Comment };

    // Past the character at i of text, a name, a body or a comment: the
    // index of the last character it took.
    qsizetype pastQuoted(const QByteArray& line, qsizetype i);
    // A word of plain code in the statement being read.
    void word(const QByteArray& w);
    void statement(const QByteArray& sql, bool restOfLineBlank);
    void run(const QByteArray& sql, bool copyFollows);
    void sendRows(bool last);
    void askHook(const QByteArray& sql);
    void expectTransactionOpen();
    [[noreturn]] void failWith(pg_result* result, const QString& otherwise);

    Connection& c_;
    QByteArray sql_;  // complete statements not sent yet
    QByteArray stmt_; // the statement begun on earlier lines
    QByteArray rows_;
    bool copying_ = false;
    In in_ = In::Code;
    QByteArray dollarTag_; // "$body$" while in a dollar-quoted body
    int commentDepth_ = 0;
    // The statement's first words, and how deep its parentheses and its
    // routine body's BEGIN ... END stand.
    QList<QByteArray> head_;
    int parenDepth_ = 0;
    int beginDepth_ = 0;
};

} // namespace db
