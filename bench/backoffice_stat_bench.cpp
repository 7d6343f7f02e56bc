// The heaviest report query: garments received in a year grouped by service,
// on a busy shop of about 250 000 garments (83 334 orders of 3 garments over
// the year), on SQLite and, when TEST_PG_DSN names a server, PostgreSQL.
// Goal: under 1 s per query.
//
// The same statement also runs through a bare client (sqlite3 or libpq,
// prepared once) on the same data in the same process, the two in turns; the
// ratio of the system's median to the bare one is printed at the end.
#include <benchmark/benchmark.h>

#include "bench/BareClients.h"
#include "bench/EngineShops.h"
#include "bench/RatioReporter.h"
#include "counter/backoffice/uClothesStat.h"
#include "schema/ShopSchema.h"
#include "tests/support/ShopDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// Measures how long the yearly report by service takes through the application's own query code
// and through a bare database client. A shop is filled with a computed year of orders and keeps
// both the system connection and the bare client on that same data. The benchmark functions fetch
// their shop from one shared holder, time the statement and check that it returns one row per
// service. After the runs, main frees the shops while the Qt application object still exists, then
// prints the ratios that the reporter gathered.
constexpr int kOrders = 83334;

// Writes everything in one transaction, with the rows computed inside the database from a number
// series, so each garment position needs one statement rather than one per order. A failed commit
// throws, so no benchmark runs on a partly filled shop.
void fillYear(db::Connection& c)
{
    const auto [with, numbers, base] = bench::rowSeries(c, kOrders);
    const db::Params p{{QStringLiteral(":dtBase"), QDateTime(QDate(2025, 1, 1), QTime(9, 0))}};
    db::Transaction tx(c);
    for (int s = 1; s <= 8; ++s)
        c.exec(QStringLiteral("insert into tBas_Service(sServiceNo, sServiceName) values(:n, :m)"),
               {{":n", QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'))}, {":m", QStringLiteral("服务%1").arg(s)}});
    // Adding i % 365 days to 1 January reaches 31 December at most, so every order falls inside
    // kYear. The first matching case wins: i = 150 divides by both 50 and 3 and gets -1. The total
    // of 60 is three garments at 20.
    c.exec(with +
               QStringLiteral("insert into tSal_RecMast(sDocNo, dtYmd, nClothesQty, nPayFlag, nIsClose, cTotalAmt) "
                              "select 'Y'||i, ") +
               c.dialect().addDays(base, QStringLiteral("i % 365")) +
               QStringLiteral(", 3, 1, case when i % 50 = 0 then -1 when i % 3 = 0 then 1 else 0 end, 60 from ") +
               numbers,
           p);
    // Each pass adds one garment to every order. The service is '0' plus 1 to 8, matching the
    // two-digit numbers inserted above: i = 7 with k = 1 gives 8 % 8 = 0, hence '01'. The three
    // garments of an order thus fall under three different services.
    for (int k = 1; k <= 3; ++k)
        c.exec(with +
               QStringLiteral("insert into tSal_RecDetl(sDocNo, sSeqNo, sClothesNo, sClothesName, nClothesQty, "
                              "sServiceNo, cTruePrice) select 'Y'||i, 'Y'||i||'-%1', '0101', '衬衫', 1, "
                              "'0'||(1 + (i + %1) % 8), 20 from ")
                   .arg(k) +
               numbers);
    if (!tx.commit())
        throw std::runtime_error("cannot write the year");
}

// Member order matters, because destruction runs in reverse: the bare client goes first, then the
// connections, and the temporary directory last, after the database file in it is closed.
struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<testsupport::ShopDb> server;
    db::Connection file;
    // Not owned: points into server or at file, depending on the engine.
    db::Connection* c = nullptr;
    std::unique_ptr<bench::BareClient> bare;

    explicit Shop(db::Engine engine)
    {
        if (engine == db::Engine::PostgreSQL) {
            server = std::make_unique<testsupport::ShopDb>(engine, true);
            c = &server->conn();
        } else {
            db::ConnectionSettings s;
            s.file = QDir(dir.path()).filePath(QStringLiteral("data.db"));
            if (!file.create(s))
                throw std::runtime_error("cannot create the shop file");
            schema::createShopDatabase(file);
            c = &file;
        }
        // The data is committed before the bare client is created, so its separate connection can
        // see the rows.
        fillYear(*c);
        if (engine == db::Engine::PostgreSQL)
            bare = std::make_unique<bench::BarePostgres>(qEnvironmentVariable("TEST_PG_DSN"),
                                                         server->settings().searchPath);
        else
            bare = std::make_unique<bench::BareSqlite>(file.settings().file);
    }
};

bench::EngineShops<Shop> shops;

const TStatFilter kYear{QDate(2025, 1, 1), QDate(2025, 12, 31), {}};

void statByService(benchmark::State& state, db::Engine engine)
{
    Shop* shop = shops.of(state, engine);
    if (!shop)
        return;
    for (auto _ : state) {
        const TReportRows rows = QueryReceived(*shop->c, kYear, TReceivedKind::ByService);
        // Eight services have garments, so any other row count means the data or the statement
        // changed.
        if (rows.size() != 8)
            state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(rows.data());
    }
}

// The same statement and values through the bare client.
void statByServiceBare(benchmark::State& state, db::Engine engine)
{
    Shop* shop = shops.of(state, engine);
    if (!shop)
        return;
    // Built once, outside the timed loop.
    const db::Where w = ReceivedStatement(kYear, TReceivedKind::ByService);
    for (auto _ : state)
        if (shop->bare->run(w.text, w.params) != 8)
            state.SkipWithError("unexpected result");
}

void BM_StatByService_SQLite(benchmark::State& s) { statByService(s, db::Engine::SQLite); }
void BM_StatByService_PostgreSQL(benchmark::State& s) { statByService(s, db::Engine::PostgreSQL); }
void BM_StatByServiceBare_SQLite(benchmark::State& s) { statByServiceBare(s, db::Engine::SQLite); }
void BM_StatByServiceBare_PostgreSQL(benchmark::State& s) { statByServiceBare(s, db::Engine::PostgreSQL); }

// The function names reappear as strings in main's printRatio calls, so rename both together.
BENCHMARK(BM_StatByService_SQLite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StatByServiceBare_SQLite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StatByService_PostgreSQL)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StatByServiceBare_PostgreSQL)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::initializeInTurns(argc, argv))
        return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The holder is a global and would otherwise outlive app, which is destroyed when main
    // returns.
    shops.reset();
    reporter.printRatio("SQLite, ours / bare sqlite3", "BM_StatByService_SQLite", "BM_StatByServiceBare_SQLite");
    reporter.printRatio("PostgreSQL, ours / bare libpq", "BM_StatByService_PostgreSQL",
                        "BM_StatByServiceBare_PostgreSQL");
    // Only printed: the exit code does not depend on the measured times.
    std::printf("goal: each query under 1000 ms\n");
    return 0;
}
