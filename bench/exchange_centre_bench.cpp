// Sending card journal rows to the centre row by row, as the upload does: per
// row a centre transaction with the existence test and the insert. Through
// the exchange class on each path (straight to the centre's PostgreSQL, and
// through PgBouncer over TLS), against a bare libpq client running the same
// statements on the same path. Each figure is the median of three
// repetitions of several iterations of kRows rows. Needs the centre of
// scripts/test-centre (TEST_CENTRE_DSN); each run works in a centre database
// of its own.
#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"

#include "exchange/uSystCst_CardExchange1.h"
#include "tests/support/CentreDb.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <libpq-fe.h>

#include <memory>
#include <stdexcept>

namespace {

// Rows in one iteration, each in a transaction of its own, so an iteration pays for 200 commits.
constexpr int kRows = 200;

// One centre database serves all benchmarks of the run. It is made at the first get() and lives
// until main resets it.
struct Centre {
    testsupport::CentreEnv env;
    std::unique_ptr<testsupport::CentreDb> db;
    // Counts on over all benchmarks, paths and repetitions. They write to the same table without
    // emptying it, and the number is part of each row's key, so it must not start again.
    int batch = 0;

    // Hands out the pointer itself, so that main can destroy the centre before it returns instead
    // of leaving that to the end of the process.
    static std::unique_ptr<Centre>& instance()
    {
        static std::unique_ptr<Centre> c;
        return c;
    }
    static Centre& get()
    {
        if (!instance())
            instance() = std::make_unique<Centre>();
        return *instance();
    }
    Centre()
    {
        if (!testsupport::centreEnv(env))
            throw std::runtime_error("TEST_CENTRE_DSN is not set (scripts/test-centre start DIR)");
        db = std::make_unique<testsupport::CentreDb>(env);
    }
    // True gives the path through PgBouncer, false the straight one to PostgreSQL.
    db::ConnectionSettings settings(bool server) const { return server ? db->throughServer(0) : db->direct(0); }
};

// Makes row i of a batch. The fields not set here, such as cFreeCost, nUpLoad and cCardAmt, keep
// the record's defaults, and the bare libpq client sends those too.
exchange::TtCst_CardExchangeRec journalRow(const QString& shopNo, int batch, int i)
{
    exchange::TtCst_CardExchangeRec r;
    // The 200 rows fall on 50 cards, C000000 to C000049, four rows to each.
    r.sCardNo = QStringLiteral("C%1").arg(i % 50, 6, 10, QChar(u'0'));
    r.nCardType = 1;
    r.cCashPay = Currency::fromDouble(25.5);
    r.nInputType = 1;
    r.sDocNo = QStringLiteral("D%1").arg(i);
    r.dtYmd = QDateTime(QDate(2024, 5, 6), QTime(10, 0)).addSecs(i);
    r.sEmployee = QStringLiteral("001");
    r.nFlag = 2;
    r.cLeftAmt = Currency::fromInt(100);
    // Shop S001, batch 3 and row 7 give S0010003000007. The padding keeps the parts apart: without
    // it, batch 1 with row 11 and batch 11 with row 1 would share a key.
    r.sExchID = QStringLiteral("%1%2%3").arg(shopNo).arg(batch, 4, 10, QChar(u'0')).arg(i, 6, 10, QChar(u'0'));
    r.sNewShopNo = shopNo;
    r.sShopNo = shopNo;
    r.nPos = 1;
    return r;
}

void ExchangeClass(benchmark::State& state)
{
    // The argument comes from figure(): 0 is the direct path, 1 the one through PgBouncer.
    const bool server = state.range(0) == 1;
    Centre& c = Centre::get();
    db::Connection centre;
    if (!centre.open(c.settings(server)))
        throw std::runtime_error(centre.lastError().toStdString());
    exchange::TtCst_CardExchange journal(centre);
    const QString shopNo = c.env.shops[0].shopNo;
    for (auto _ : state) {
        const int batch = ++c.batch;
        for (int i = 0; i < kRows; ++i) {
            const auto r = journalRow(shopNo, batch, i);
            // Opened before the test, so that the test and the insert share one transaction, as
            // they do in the bare clients.
            centre.beginTransaction();
            // The remote methods are handed the connection, the others use the one the journal was
            // built on. Here both are the same centre connection.
            const bool found =
                server ? journal.RecordExistsRemote(journal.KeyOf(r), centre) : journal.RecordExists(journal.KeyOf(r));
            // Keys are new in every batch, so a row that is found counts as a failure: nothing is
            // inserted and the run ends below.
            const bool ok = found ? false : (server ? journal.InsertRecordRemote(r, centre) : journal.InsertRecord(r));
            // The commit is tried only after a good insert. Throwing keeps a run with fewer rows
            // from passing as a fast one.
            if (!ok || !centre.commitTransaction())
                throw std::runtime_error("row not sent");
        }
    }
    // Makes the report show rows per second beside the time of a whole batch.
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BareLibpq(benchmark::State& state)
{
    const bool server = state.range(0) == 1;
    Centre& c = Centre::get();
    const db::ConnectionSettings s = c.settings(server);
    QString info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                       .arg(s.host)
                       .arg(s.port)
                       .arg(s.database, s.user, s.password);
    // The TLS part is added only when the path's settings ask for it; otherwise libpq's own
    // default applies.
    if (!s.sslMode.isEmpty())
        info += QStringLiteral(" sslmode=%1 sslrootcert=%2").arg(s.sslMode, s.sslRootCert);
    PGconn* pg = PQconnectdb(info.toUtf8().constData());
    if (PQstatus(pg) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(pg));
    // Runs one statement and tells whether it returned rows. That is the answer of the existence
    // test; BEGIN, the insert and COMMIT give false. It uses no named statement, so the server
    // parses the text anew each time.
    auto run = [&](const char* sql, int n, const char* const* values) {
        PGresult* res = PQexecParams(pg, sql, n, nullptr, values, nullptr, nullptr, 0);
        const ExecStatusType st = PQresultStatus(res);
        const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        // Has to be read before the result is cleared. The error text below belongs to the
        // connection and can still be read afterwards.
        const bool rows = PQntuples(res) > 0;
        PQclear(res);
        if (!ok)
            throw std::runtime_error(PQerrorMessage(pg));
        return rows;
    };
    const QString shopNo = c.env.shops[0].shopNo;
    // Taken from the class's own definition, so both sides put the same question to the server.
    const std::string exists = exchange::TtCst_CardExchange::Definition().texts.exists.toStdString();
    // The order of these 16 columns is the order of the array v below; a change to one needs the
    // same change to the other.
    const char* insert =
        "Insert into tCst_CardExchange(sCardNo,nCardType,cCashPay,nInputType,cFreeCost,sDocNo,dtYmd,sEmployee,nFlag,"
        "cLeftAmt,sExchID,sNewShopNo,sShopNo,nPos,nUpLoad,cCardAmt)"
        "Values($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13,$14,$15,$16)";
    std::string existsPg = exists;
    // Both names are 8 characters long, colon included. If the definition ever stopped using one
    // of them, find would return npos and replace would throw, so the change would not go
    // unnoticed.
    existsPg.replace(existsPg.find(":sExchID"), 8, "$1");
    existsPg.replace(existsPg.find(":sShopNo"), 8, "$2");
    for (auto _ : state) {
        const int batch = ++c.batch;
        for (int i = 0; i < kRows; ++i) {
            const auto r = journalRow(shopNo, batch, i);
            // Owns the bytes that values and key point into, so it has to live until the insert
            // has been sent.
            const QByteArray v[16] = {r.sCardNo.toUtf8(),
                                      QByteArray::number(r.nCardType),
                                      r.cCashPay.toString(4).toUtf8(),
                                      QByteArray::number(r.nInputType),
                                      r.cFreeCost.toString(4).toUtf8(),
                                      r.sDocNo.toUtf8(),
                                      r.dtYmd.toString("yyyy-MM-dd HH:mm:ss.zzz").toUtf8(),
                                      r.sEmployee.toUtf8(),
                                      QByteArray::number(r.nFlag),
                                      r.cLeftAmt.toString(4).toUtf8(),
                                      r.sExchID.toUtf8(),
                                      r.sNewShopNo.toUtf8(),
                                      r.sShopNo.toUtf8(),
                                      QByteArray::number(r.nPos),
                                      QByteArray::number(r.nUpLoad),
                                      r.cCardAmt.toString(4).toUtf8()};
            const char* values[16];
            for (int k = 0; k < 16; ++k)
                values[k] = v[k].constData();
            // Places 10 and 12 of the array are sExchID and sShopNo, in the order of $1 and $2 in
            // the test.
            const char* key[2] = {values[10], values[12]};
            run("BEGIN", 0, nullptr);
            if (run(existsPg.c_str(), 2, key))
                throw std::runtime_error("row exists");
            run(insert, 16, values);
            run("COMMIT", 0, nullptr);
        }
    }
    PQfinish(pg);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same rows once more through Qt's PostgreSQL driver alone, which shows how much of the
// class's time is the driver's and how much its own.
void BareQpsql(benchmark::State& state)
{
    const bool server = state.range(0) == 1;
    Centre& c = Centre::get();
    const db::ConnectionSettings s = c.settings(server);
    // Qt keeps connections by name, so each path gets its own: bare-qpsql-0 and bare-qpsql-1.
    const QString name = QStringLiteral("bare-qpsql-%1").arg(server);
    {
        // This block ends the life of the handle and its queries before removeDatabase below,
        // which warns and leaves queries unusable if the connection is still in use.
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        d.setHostName(s.host);
        d.setPort(s.port);
        d.setDatabaseName(s.database);
        d.setUserName(s.user);
        d.setPassword(s.password);
        // Qt's driver separates its options with semicolons, where the libpq string above uses
        // spaces.
        if (!s.sslMode.isEmpty())
            d.setConnectOptions(QStringLiteral("sslmode=%1;sslrootcert=%2").arg(s.sslMode, s.sslRootCert));
        if (!d.open())
            throw std::runtime_error(d.lastError().text().toStdString());
        const auto& texts = exchange::TtCst_CardExchange::Definition().texts;
        const auto& fields = exchange::TtCst_CardExchange::Definition().fields;
        const QString shopNo = c.env.shops[0].shopNo;
        auto must = [&](QSqlQuery& q) {
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
        };
        for (auto _ : state) {
            const int batch = ++c.batch;
            for (int i = 0; i < kRows; ++i) {
                const auto r = journalRow(shopNo, batch, i);
                QSqlQuery begin(d);
                begin.exec(QStringLiteral("BEGIN"));
                {
                    // A new query for every row, so the statement is prepared each time. The inner
                    // block lets go of it before the insert is prepared.
                    QSqlQuery q(d);
                    q.prepare(texts.exists);
                    q.bindValue(QStringLiteral(":sExchID"), r.sExchID);
                    q.bindValue(QStringLiteral(":sShopNo"), r.sShopNo);
                    must(q);
                    if (q.next())
                        throw std::runtime_error("row exists");
                }
                {
                    QSqlQuery q(d);
                    q.prepare(texts.insert);
                    // Walks the definition's list of fields. Each holds a pointer to a member of
                    // the record, and visit calls the lambda with that pointer's real type, so the
                    // branch is chosen when compiling.
                    for (const auto& f : fields)
                        std::visit(
                            [&](auto m) {
                                using T = std::decay_t<decltype(r.*m)>;
                                // Dates go as text with milliseconds, in the format the libpq
                                // client sends.
                                if constexpr (std::is_same_v<T, QDateTime>)
                                    q.bindValue(QStringLiteral(":") + f.column.name,
                                                (r.*m).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
                                else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, int> ||
                                                   std::is_same_v<T, double>)
                                    q.bindValue(QStringLiteral(":") + f.column.name, r.*m);
                            },
                            f.member);
                    must(q);
                }
                QSqlQuery commit(d);
                commit.exec(QStringLiteral("COMMIT"));
            }
        }
        d.close();
    }
    QSqlDatabase::removeDatabase(name);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void figure(benchmark::internal::Benchmark* b)
{
    // Real time, because the client mostly waits for the server and its processor time would leave
    // that out. Arg(0) and Arg(1) run each benchmark on both paths.
    b->ArgName("server")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    // The fixed count gives every benchmark the same load on each path: 3 times 5 batches, 3 000
    // rows.
    b->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
}
BENCHMARK(ExchangeClass)->Apply(figure);
BENCHMARK(BareLibpq)->Apply(figure);
BENCHMARK(BareQpsql)->Apply(figure);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::initializeInTurns(argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These are the endings that ArgName and Arg give the benchmark names, as in
    // ExchangeClass/server:0.
    for (const char* path : {"server:0", "server:1"}) {
        const std::string ours = std::string("ExchangeClass/") + path;
        // One side is made a std::string so that the texts are compared and not two pointers.
        const std::string label = std::string(path == std::string("server:0") ? "direct" : "through the server");
        reporter.printRatio((label + ": class / bare libpq").c_str(), ours, std::string("BareLibpq/") + path);
        reporter.printRatio((label + ": class / bare Qt driver").c_str(), ours, std::string("BareQpsql/") + path);
    }
    benchmark::Shutdown();
    // Done here while the application object still exists, since the centre holds database
    // connections.
    Centre::instance().reset(); // drops the run's centre database
    return 0;
}
