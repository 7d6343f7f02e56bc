#pragma once
// A plain script of the server's dump tool (what its restore program writes
// with --file) run on an open server connection, inside the transaction open
// there: a restore that a caller ends with its own work, or rolls back whole.

#include <QByteArray>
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
    // refused, since nothing but that client reads them. Throws Error at the
    // first failure, which the transaction then holds.
    void line(const QByteArray& line);
    // Runs what is left; throws Error as line does, also for a script that
    // ends inside the rows of a COPY.
    void finish();

private:
    void run(const QByteArray& sql, bool copyFollows);
    void sendRows(bool last);
    [[noreturn]] void failWith(pg_result* result, const QString& otherwise);

    Connection& c_;
    QByteArray sql_;
    QByteArray rows_;
    bool copying_ = false;
};

} // namespace db
