// Saving an order-sized batch (a header and 20 rows: 10 garments, 10 lines)
// in one transaction through the data layer (guard, named parameters, the
// connection's prepared statements) against a bare client doing the same
// statements in the same process: sqlite3 on a shop file, and libpq with
// statements prepared once when TEST_PG_DSN names a server. The two sides
// run five times each, in turns; the ratio of their medians is printed at the
// end.
#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"

#include "platform/db/Connection.h"
#include "platform/types/DateTime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <libpq-fe.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// Garment rows per order. With the header an order is 21 inserts, and the header's nQty carries
// this number too.
constexpr int kRows = 20;

// Both engines run these two texts as they stand, so a column type has to be one that SQLite and
// PostgreSQL both accept.
const char* const kCreate[] = {
    "create table tBenchMast (sDocNo varchar(20) primary key, sCardNo varchar(20), sCstName varchar(50), "
    "dtYmd timestamp, nQty integer, cTotal numeric(19,4), cPaid numeric(19,4), sOperator varchar(20))",
    "create table tBenchDetl (sDocNo varchar(20), sSeqNo varchar(30) primary key, sClothesNo varchar(10), "
    "sClothesName varchar(50), nQty integer, cPrice numeric(19,4), cTruePrice numeric(19,4), "
    "dtTake timestamp, sServiceNo varchar(10), nUpLoad integer)",
};
// The bare clients lose the names in numbered() and bind by position, so the columns, the names
// here and the values in Order::mast must keep one order.
const char* const kInsertMast = "insert into tBenchMast(sDocNo,sCardNo,sCstName,dtYmd,nQty,cTotal,cPaid,sOperator) "
                                "values(:sDocNo,:sCardNo,:sCstName,:dtYmd,:nQty,:cTotal,:cPaid,:sOperator)";
// The same rule of order holds between this text and each entry of Order::rows.
const char* const kInsertDetl =
    "insert into tBenchDetl(sDocNo,sSeqNo,sClothesNo,sClothesName,nQty,cPrice,cTruePrice,dtTake,sServiceNo,nUpLoad) "
    "values(:sDocNo,:sSeqNo,:sClothesNo,:sClothesName,:nQty,:cPrice,:cTruePrice,:dtTake,:sServiceNo,:nUpLoad)";

// The same statements with numbered parameters, for the bare clients.
std::string numbered(const char* sql, char mark)
{
    // "values(:sDocNo,:sCardNo)" becomes "values(?,?)" with the mark '?' and "values($1,$2)" with
    // '$'. Numbers follow the place in the text, so a name used twice would take two numbers and
    // need two values.
    std::string out;
    int n = 0;
    for (const char* p = sql; *p; ++p) {
        if (*p == ':') {
            // Stops on the last character of the name, so that the loop's own step lands on the
            // comma or bracket after it and that is copied.
            while (p[1] && (isalnum(static_cast<unsigned char>(p[1])) || p[1] == '_'))
                ++p;
            out += mark;
            // SQLite numbers plain question marks itself, from left to right; PostgreSQL needs the
            // number written out.
            if (mark == '$')
                out += std::to_string(++n);
        } else {
            out += *p;
        }
    }
    return out;
}

// The bare clients send this text, while throughLayer builds the same moment as a QDateTime.
// Change both together, or the two sides store different rows.
const std::string kWhen = "2026-12-16 10:30:00.000";

// The values of one order: the header's and each row's, as text.
struct Order {
    std::vector<std::string> mast;
    std::vector<std::vector<std::string>> rows;
};

// The number n makes the keys: n = 7 gives sDocNo A7 and sSeqNo A7-0 to A7-19. Both are primary
// keys, so a caller must not repeat n on the same tables.
Order makeOrder(long n)
{
    Order o;
    const std::string doc = "A" + std::to_string(n);
    o.mast = {doc, "C0001", "张三", kWhen, std::to_string(kRows), "256.5000", "256.5000", "001"};
    for (int i = 0; i < kRows; ++i)
        o.rows.push_back(
            {doc, doc + "-" + std::to_string(i), "0101", "西装上衣", "1", "25.5000", "25.6500", kWhen, "01", "0"});
    return o;
}

// Saves order n with one commit for all 21 inserts. Numbers and dates go in as typed values and
// amounts as text, with the same contents that makeOrder gives the bare clients.
void throughLayer(db::Connection& c, long n)
{
    // Built inside the timed part, as in both bare loops, so that making the texts weighs on
    // either side of the ratio.
    const Order o = makeOrder(n);
    db::Transaction tx(c);
    c.exec(QString::fromLatin1(kInsertMast), {{"sDocNo", QString::fromStdString(o.mast[0])},
                                              {"sCardNo", QString::fromStdString(o.mast[1])},
                                              {"sCstName", QString::fromStdString(o.mast[2])},
                                              {"dtYmd", QDateTime(QDate(2026, 12, 16), QTime(10, 30))},
                                              {"nQty", kRows},
                                              {"cTotal", QStringLiteral("256.5000")},
                                              {"cPaid", QStringLiteral("256.5000")},
                                              {"sOperator", "001"}});
    const QString detl = QString::fromLatin1(kInsertDetl);
    for (const auto& r : o.rows)
        c.exec(detl, {{"sDocNo", QString::fromStdString(r[0])},
                      {"sSeqNo", QString::fromStdString(r[1])},
                      {"sClothesNo", QString::fromStdString(r[2])},
                      {"sClothesName", QString::fromStdString(r[3])},
                      {"nQty", 1},
                      {"cPrice", QStringLiteral("25.5000")},
                      {"cTruePrice", QStringLiteral("25.6500")},
                      {"dtTake", QDateTime(QDate(2026, 12, 16), QTime(10, 30))},
                      {"sServiceNo", "01"},
                      {"nUpLoad", 0}});
    // An order that was not stored must not count as a measured one, so a failed commit throws and
    // ends the run.
    if (!tx.commit())
        throw db::Error(QStringLiteral("commit failed"));
}

// Each figure and its bare one five times, in turns (bench::initializeInTurns).
void fiveTimes(benchmark::internal::Benchmark* b)
{
    // No iteration count is fixed here: the library picks one, so the benchmarks must be able to
    // make any number of orders.
    b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

// --- SQLite ----------------------------------------------------------------

struct SqliteFile {
    // The folder is deleted with this object. Both benchmarks declare the file before they open it
    // and are done with their connection before the folder goes.
    QTemporaryDir dir;
    db::ConnectionSettings settings;
    SqliteFile()
    {
        settings.file = QDir(dir.path()).filePath(QStringLiteral("data.db"));
        // A connection for making the tables only; it ends with the constructor, before the
        // measured one is opened.
        db::Connection c;
        if (!c.create(settings))
            throw db::Error(c.lastError());
        for (const char* sql : kCreate)
            c.exec(QString::fromLatin1(sql));
    }
};

void BM_OrderLayerSqlite(benchmark::State& state)
{
    // The library may call this function several times while it looks for an iteration count. A
    // new file each time lets n start from 1 again without meeting an old key.
    SqliteFile file;
    db::Connection c;
    c.open(file.settings);
    long n = 0;
    for (auto _ : state)
        throughLayer(c, ++n);
}
BENCHMARK(BM_OrderLayerSqlite)->Apply(fiveTimes);

void BM_OrderBareSqlite(benchmark::State& state)
{
    SqliteFile file;
    sqlite3* h = nullptr;
    sqlite3_open(file.settings.file.toUtf8().constData(), &h);
    sqlite3_busy_timeout(h, 5000);
    // The journal mode stays with the file, but synchronous belongs to the connection and has to
    // be set on this handle. FULL in WAL mode syncs the log at every commit, which weighs heavily
    // in the figure, so the ratio is fair only while the layer's connection runs with the same two
    // settings.
    sqlite3_exec(h, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(h, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_stmt* mast = nullptr;
    sqlite3_stmt* detl = nullptr;
    // SQLite keeps its own copy of the statement text, so the temporary string may go at the end
    // of the line.
    sqlite3_prepare_v2(h, numbered(kInsertMast, '?').c_str(), -1, &mast, nullptr);
    sqlite3_prepare_v2(h, numbered(kInsertDetl, '?').c_str(), -1, &detl, nullptr);
    // Binds everything as text; the column affinity turns "1" into an integer and "25.5000" into a
    // number on storing. Parameters count from 1, hence i + 1.
    const auto run = [](sqlite3_stmt* st, const std::vector<std::string>& values) {
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(st, int(i + 1), values[i].c_str(), int(values[i].size()), SQLITE_TRANSIENT);
        // The step does the insert, and the reset makes the statement ready for the next row. Old
        // bindings survive a reset, but each call binds all parameters again.
        sqlite3_step(st);
        sqlite3_reset(st);
    };
    long n = 0;
    for (auto _ : state) {
        const Order o = makeOrder(++n);
        // Takes the write lock at once instead of at the first insert.
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        run(mast, o.mast);
        for (const auto& r : o.rows)
            run(detl, r);
        if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError("commit failed");
    }
    // Statements go before the connection: sqlite3_close refuses to close while one is still open.
    sqlite3_finalize(mast);
    sqlite3_finalize(detl);
    sqlite3_close(h);
}
BENCHMARK(BM_OrderBareSqlite)->Apply(fiveTimes);

// --- PostgreSQL --------------------------------------------------------------

bool serverSettings(db::ConnectionSettings& s, std::string& dsn)
{
    // The variable is needed in two forms: split into settings for the layer, and whole for libpq.
    dsn = qEnvironmentVariable("TEST_PG_DSN").toStdString();
    if (dsn.empty())
        return false;
    s.engine = db::Engine::PostgreSQL;
    // "host=db port=5433" sets host to db and port to 5433. A value cannot hold a space or quotes
    // here. Other keys are passed over in the settings but still reach libpq through dsn.
    for (const QString& part : QString::fromStdString(dsn).split(u' ', Qt::SkipEmptyParts)) {
        // Cuts at the first equals sign only, so a password such as a=b stays whole.
        const qsizetype eq = part.indexOf(u'=');
        const QString key = part.left(eq), value = part.mid(eq + 1);
        if (key == u"host")
            s.host = value;
        else if (key == u"port")
            s.port = value.toInt();
        else if (key == u"dbname")
            s.database = value;
        else if (key == u"user")
            s.user = value;
        else if (key == u"password")
            s.password = value;
    }
    return true;
}

// Fresh tables in a schema of their own, dropped afterwards.
struct ServerTables {
    db::ConnectionSettings settings;
    std::string dsn;
    // Set as the last step of the constructor; until then the benchmarks must not use the tables,
    // and the destructor has nothing to drop.
    bool ok = false;
    db::Connection admin;
    ServerTables()
    {
        if (!serverSettings(settings, dsn) || !admin.open(settings))
            return;
        // Clears what an interrupted run left behind, since the create below would fail on an
        // existing schema.
        admin.exec(QStringLiteral("drop schema if exists bench_orders cascade"));
        admin.exec(QStringLiteral("create schema bench_orders"));
        // Set after admin was opened, so only connections opened from here on work inside the
        // schema.
        settings.searchPath = QStringLiteral("bench_orders");
        db::Connection c;
        c.open(settings);
        for (const char* sql : kCreate)
            c.exec(QString::fromLatin1(sql));
        ok = true;
    }
    ~ServerTables()
    {
        // Members outlive the destructor's body, so admin is still there to do the drop. The
        // measured connection is declared after the tables and therefore gone by now, holding no
        // lock on them.
        if (ok)
            admin.exec(QStringLiteral("drop schema bench_orders cascade"));
    }
};

void BM_OrderLayerPostgres(benchmark::State& state)
{
    ServerTables tables;
    if (!tables.ok) {
        state.SkipWithError("TEST_PG_DSN is not set");
        return;
    }
    db::Connection c;
    c.open(tables.settings);
    long n = 0;
    for (auto _ : state)
        throughLayer(c, ++n);
}
BENCHMARK(BM_OrderLayerPostgres)->Apply(fiveTimes);

void BM_OrderBarePostgres(benchmark::State& state)
{
    ServerTables tables;
    if (!tables.ok) {
        state.SkipWithError("TEST_PG_DSN is not set");
        return;
    }
    PGconn* pg = PQconnectdb(tables.dsn.c_str());
    // The DSN knows nothing of the schema, and the statements name their tables without one.
    PQclear(PQexec(pg, "SET search_path TO bench_orders"));
    // With no parameter types given, the server takes them from the columns. The statement lives
    // as long as this connection and is then run by its name.
    PQclear(PQprepare(pg, "mast", numbered(kInsertMast, '$').c_str(), 0, nullptr));
    PQclear(PQprepare(pg, "detl", numbered(kInsertDetl, '$').c_str(), 0, nullptr));
    const auto run = [pg](const char* name, const std::vector<std::string>& values) {
        // Only pointers into values, which outlives the call. Null lengths and formats mean that
        // all parameters are zero-terminated text.
        std::vector<const char*> p;
        for (const std::string& v : values)
            p.push_back(v.c_str());
        PQclear(PQexecPrepared(pg, name, int(p.size()), p.data(), nullptr, nullptr, 0));
    };
    long n = 0;
    for (auto _ : state) {
        const Order o = makeOrder(++n);
        PQclear(PQexec(pg, "BEGIN"));
        run("mast", o.mast);
        for (const auto& r : o.rows)
            run("detl", r);
        PGresult* r = PQexec(pg, "COMMIT");
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            state.SkipWithError("commit failed");
        PQclear(r);
    }
    PQfinish(pg);
}
BENCHMARK(BM_OrderBarePostgres)->Apply(fiveTimes);

} // namespace

int main(int argc, char** argv)
{
    dates::PinLocalTimeZone(); // as the counter program does
    QCoreApplication app(argc, argv);
    if (!bench::initializeInTurns(argc, argv))
        return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* engine : {"Sqlite", "Postgres"}) {
        // Gives "order of 21 rows, Sqlite: layer / bare". The engine's name also completes the two
        // benchmark names, so it must match the ends of the functions' names.
        const std::string label = "order of " + std::to_string(kRows + 1) + " rows, " + engine + ": layer / bare";
        reporter.printRatio(label.c_str(), std::string("BM_OrderLayer") + engine, std::string("BM_OrderBare") + engine);
    }
    benchmark::Shutdown();
    return 0;
}
