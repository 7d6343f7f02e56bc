// The owner's job that moves the centre's cards (CentreApply), on a
// throwaway centre (TEST_CENTRE_DSN):
// - Apply: the rows of 200 chip cards, ten each (an issue and nine
//   movements, with the shop's reading of the card), taken link by link,
//   against a bare loop that inserts the same rows into a table of the
//   journal's columns without any rule (one prepared insert a row, one
//   transaction): rows per second of both and their ratio.
// - Peak: 1 000 shops uploading at once, each its batch of ten rows of its
//   own card, all committed before the job starts: how long the job takes
//   until the last of the 10 000 rows is moved (latency_s), the time the
//   last shop of a peak waits for its movement to be on its card.
// Each figure is the median of three repetitions; the rows are made anew
// (not timed) before each.
#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"

#include "tests/support/CentreDb.h"

#include <QCoreApplication>
#include <libpq-fe.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct Centre {
    testsupport::CentreEnv env;
    std::unique_ptr<testsupport::CentreDb> db;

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
        db->admin().exec("create table bare_journal as select * from tCst_CardExchange where false");
    }

    // Shops of four characters (S000 ...), each issuing its cards: an image
    // of each card with its count and balance after its ten rows, and the
    // rows: an issue of 1 000.00 and nine spends of 10.00.
    void makeRows(int shops, int cardsPerShop)
    {
        db::Connection& a = db->admin();
        a.exec("truncate tCst_CardExchange, centre_data.tCst_Card, centre_data.tCentre_CardImage, bare_journal");
        const QString cards = QStringLiteral("select 'S' || lpad(s::text, 3, '0') as shop, "
                                             "'K' || lpad(s::text, 3, '0') || '-' || c as card "
                                             "from generate_series(0, %1) s, generate_series(1, %2) c")
                                  .arg(shops - 1)
                                  .arg(cardsPerShop);
        a.exec(QStringLiteral("insert into centre_data.tCentre_CardImage(sCardNo, sShopNo, bIssuer, nExchCount, "
                              "cBalance, jCard) select card, shop, true, 10, 910, jsonb_build_object('scardno', card, "
                              "'sshopno', shop, 'niccard', 1, 'nvalid', 1, 'nexchcount', 10, 'cinputcash', 910, "
                              "'cfreecost', 0) from (%1) x")
                   .arg(cards));
        a.exec(QStringLiteral("insert into tCst_CardExchange(sExchID, sShopNo, sCardNo, nFlag, cCashPay, cFreeCost, "
                              "cLeftAmt, sNewShopNo, dtYmd) select card || '-' || k, shop, card, "
                              "case when k = 0 then 0 else 2 end, case when k = 0 then 1000 else 10 end, 0, "
                              "1000 - 10 * k, shop, timestamp '2025-06-01 09:00' + k * interval '1 minute' "
                              "from (%1) x, generate_series(0, 9) k")
                   .arg(cards));
    }

    int drain()
    {
        int rows = 0;
        while (const int decided = db->admin().scalar("select CentreApply(20)").toInt()) // within the link's watchdog
            rows += decided;
        return rows;
    }

    int movedRows()
    {
        return db->admin().scalar("select count(*) from tCst_CardExchange where nCardMoved = 1").toInt();
    }
};

void Apply(benchmark::State& state)
{
    Centre& c = Centre::get();
    constexpr int kShops = 20, kCards = 10;
    for (auto _ : state) {
        state.PauseTiming();
        c.makeRows(kShops, kCards);
        state.ResumeTiming();
        c.drain();
    }
    if (c.movedRows() != kShops * kCards * 10)
        state.SkipWithError("not every row was moved");
    state.SetItemsProcessed(state.iterations() * kShops * kCards * 10);
}

void BareInsertLoop(benchmark::State& state)
{
    Centre& c = Centre::get();
    constexpr int kRows = 20 * 10 * 10;
    db::ConnectionSettings s = c.db->admin().settings();
    const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5 sslmode=require")
                                .arg(s.host)
                                .arg(s.port)
                                .arg(s.database, s.user, s.password)
                                .toUtf8();
    PGconn* pg = PQconnectdb(info.constData());
    if (PQstatus(pg) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(pg));
        PQfinish(pg);
        return;
    }
    PQclear(PQprepare(pg, "ins",
                      "insert into bare_journal(sExchID, sShopNo, sCardNo, nFlag, cCashPay, cFreeCost, cLeftAmt, "
                      "sNewShopNo, dtYmd) values ($1, $2, $3, $4, $5, 0, $6, $2, now())",
                      0, nullptr));
    for (auto _ : state) {
        state.PauseTiming();
        PQclear(PQexec(pg, "truncate bare_journal"));
        state.ResumeTiming();
        PQclear(PQexec(pg, "begin"));
        for (int i = 0; i < kRows; ++i) {
            const std::string id = "B" + std::to_string(i), card = "K" + std::to_string(i / 10);
            const std::string kind = i % 10 == 0 ? "0" : "2", pay = i % 10 == 0 ? "1000" : "10";
            const std::string left = std::to_string(1000 - 10 * (i % 10));
            const char* values[] = {id.c_str(), "S000", card.c_str(), kind.c_str(), pay.c_str(), left.c_str()};
            PQclear(PQexecPrepared(pg, "ins", 6, values, nullptr, nullptr, 0));
        }
        PQclear(PQexec(pg, "commit"));
    }
    PQfinish(pg);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void Peak(benchmark::State& state)
{
    Centre& c = Centre::get();
    constexpr int kShops = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        c.makeRows(kShops, 1);
        state.ResumeTiming();
        c.drain();
    }
    if (c.movedRows() != kShops * 10)
        state.SkipWithError("not every row was moved");
    state.SetItemsProcessed(state.iterations() * kShops * 10);
}

void figure(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
}
BENCHMARK(Apply)->Apply(figure);
BENCHMARK(BareInsertLoop)->Apply(figure);
BENCHMARK(Peak)->Apply(figure);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::initializeInTurns(argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("rows moved by the job / rows of a bare insert loop (time per 2 000 rows)", "Apply",
                        "BareInsertLoop");
    std::printf("latency of the last of 10 000 rows of 1 000 shops at peak: %.2f s\n", reporter.ms["Peak"] / 1000.0);
    benchmark::Shutdown();
    Centre::instance().reset(); // drops the run's centre database
    return 0;
}
