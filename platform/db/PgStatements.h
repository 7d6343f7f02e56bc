#pragma once
// The statements a server connection keeps prepared through libpq itself, on
// the link Qt's driver opened: each text is prepared once per server session
// under a name of the link's own, then run with PQexecPrepared and its values
// as text, so the server plans it once and never reads a value as SQL. The
// rows come back as the query interface the readers of a select are given,
// with the values of the types Qt's driver hands over, so a reader sees no
// difference between the two ways a statement runs.

#include "platform/db/TextKey.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;
class QSqlDriver;
class QSqlResult;
class QVariant;

namespace db {

class BoundValues;

// A result of libpq's, freed with its holder.
struct PgResultFree {
    void operator()(pg_result* r) const;
};
using PgResult = std::unique_ptr<pg_result, PgResultFree>;

class PgStatements {
public:
    struct Statement {
        std::string name;
        QStringList names; // the parameter at each position: $1 is names[0]
        quint64 lastUse = 0;
    };

    // The statement kept for sql, or null.
    const Statement* find(const QString& sql);
    // Prepares sql, given in its positional form with its parameter names,
    // and keeps it; null with the server's answer in *failure when refused.
    const Statement* prepare(pg_conn* pg, const QString& sql, const QString& positional, QStringList names,
                             PgResult* failure);
    // Runs a kept statement with its values.
    static PgResult run(pg_conn* pg, const Statement& st, const BoundValues& values);
    // Runs a text without values as it stands, not kept.
    static PgResult runOnce(pg_conn* pg, const QString& sql);

    // One statement of a pipeline: a kept statement with its values (none:
    // values null), or a single statement's text without values.
    struct Step {
        const Statement* statement = nullptr;
        const BoundValues* values = nullptr;
        QByteArray text;
    };
    // Sends the steps in one round trip and returns their answers in order.
    // A step the server skipped after an earlier one failed answers as
    // aborted; a step never answered (the link went) answers null. False,
    // with nothing sent, when the link takes no pipeline.
    static bool runPipeline(pg_conn* pg, const std::vector<Step>& steps, std::vector<PgResult>& answers);
    // The step that asks for the server's id of the open transaction
    // (txid_current_if_assigned()), which a write or a locked read before it
    // may just have given it, and the id its answer tells (empty: none yet).
    static Step transactionIdStep();
    static QString transactionIdOf(const pg_result* answer);

    // The statement of sql goes out of use (its table may have changed); the
    // server frees it at the next flush.
    void retire(const QString& sql);
    // Every statement goes out of use (the schema changed).
    void retireAll();
    // Frees the retired statements on the server, when the link is outside
    // a transaction (a failed free would end a transaction).
    void flushRetired(pg_conn* pg);
    // The server session ended with its statements: forgets them all.
    void forgetAll();
    size_t size() const { return byText_.size(); }

private:
    void makeRoom();
    std::unordered_map<QString, Statement, TextKeyHash> byText_;
    std::vector<std::string> retired_;
    quint64 tick_ = 0;
    quint64 named_ = 0;
};

// Whether the server carried the statement out.
bool succeeded(const pg_result* r);
// The failure's SQLSTATE ("23505"), empty when the server gave none.
QString sqlState(const pg_result* r);
// The failure as Qt's driver words it: the server's text, then its SQLSTATE
// in brackets.
QString failureText(pg_conn* pg, const pg_result* r);
// Rows a statement touched (a select: the rows it returned).
int rowsTouched(const pg_result* r);
// The value at row and column as Qt's driver hands it over: numeric columns
// as doubles, or as their exact decimal text when exact.
QVariant pgValue(const pg_result* r, int row, int column, bool exact);
// The rows of a result behind the query interface; the query that takes it owns it.
QSqlResult* pgRows(const QSqlDriver* driver, PgResult result, bool exact);

} // namespace db
