// The list reports on shops of many orders (REPORT_BENCH_ORDERS, the sizes
// as a list, default "10000,100000,1000000"): orders spread evenly over the
// four years 2022-2025, two garments each, every seventh one unpaid. Two layouts
// (REPORT_BENCH_LAYOUT): "cycling" (the default) gives order i the day i % 1461,
// so every year spans the whole range of order numbers; "rising" gives the
// days in the order of the numbers, as a real shop's are, so a year's orders
// are one stretch of them and the latest year's the last.
//
// - the first screen of the garment query over 2025: goal under 200 ms; the
//   same over 2025 (the last year), 2023 (a middle one) and 2027 (a year
//   without orders, an empty list); at every size, with the growth from the
//   smallest size to the largest printed at the end;
// - at the largest size only, the whole garment list of 2025 read page by
//   page into the grid's rows: the memory it takes (goal under 300 MB at
//   1 000 000 orders);
// - the same list filled into the garment window's grid and exported to a
//   spreadsheet file: the peak memory of the list plus its export (goal under
//   300 MB at 1 000 000 orders) and the longest wait of the window meanwhile,
//   and how soon the window is free after "停止" half way;
//   and printed as a page report into a PDF file: the peak memory of the list
//   plus its print;
// - the unpaid orders of a month, and the garments received on one day by
//   service right after the same statistics over a year: goal within 2x the
//   same statement through a bare client (sqlite3, libpq) in this process,
//   the two in turns, at every size.
//
// Every timed figure runs five times, all of them in turns.
//
// Each shop is generated once and reused by later runs: SQLite into
// /tmp/report-bench-<orders>.db, PostgreSQL (when TEST_PG_DSN names a server)
// into the schema report_bench_<orders> of that server.
#include <benchmark/benchmark.h>

#include "bench/BareClients.h"
#include "bench/EngineShops.h"
#include "bench/RatioReporter.h"
#include "counter/backoffice/uClothesStat.h"
#include "counter/backoffice/uReportPages.h"
#include "counter/backoffice/uSal_ClothesQuery.h"
#include "counter/backoffice/uReportGrid.h"
#include "platform/printers/Printers.h"
#include "schema/ShopSchema.h"
#include "tests/support/EventLoopWatch.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShopDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

std::vector<int> orderCounts()
{
    std::vector<int> out;
    for (const QString& part : qEnvironmentVariable("REPORT_BENCH_ORDERS", QStringLiteral("10000,100000,1000000"))
                                   .split(u',', Qt::SkipEmptyParts))
        if (const int n = part.trimmed().toInt(); n > 0)
            out.push_back(n);
    std::sort(out.begin(), out.end());
    return out;
}

bool risingLayout() { return qEnvironmentVariable("REPORT_BENCH_LAYOUT") == QLatin1String("rising"); }

// The kept shop's name: the cycling layout keeps the names it always had.
QString keptName(const char* separator, int orders)
{
    return QStringLiteral("report%1bench%1%2%3")
        .arg(QLatin1String(separator), risingLayout() ? QStringLiteral("rising") + QLatin1String(separator) : QString())
        .arg(orders);
}

void fillShop(db::Connection& c, int orders)
{
    const bool pg = c.engine() == db::Engine::PostgreSQL;
    const auto [with, numbers, base] = bench::rowSeries(c, orders);
    const QString doc = pg ? QStringLiteral("'Y'||lpad(cast(i as text),7,'0')") : QStringLiteral("printf('Y%07d',i)");
    const db::Params p{{QStringLiteral(":dtBase"), QDateTime(QDate(2022, 1, 1), QTime(9, 0))}};
    db::Transaction tx(c);
    for (int s = 1; s <= 8; ++s)
        c.exec(QStringLiteral("insert into tBas_Service(sServiceNo, sServiceName) values(:n, :m)"),
               {{":n", QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'))}, {":m", QStringLiteral("服务%1").arg(s)}});
    const QString day = c.dialect().addDays(
        base, risingLayout() ? QStringLiteral("cast(i - 1 as bigint) * 1461 / %1").arg(orders)
                             : QStringLiteral("i % 1461"));
    c.exec(with +
               QStringLiteral("insert into tSal_RecMast(sDocNo, dtYmd, nClothesQty, nPayFlag, nIsClose, cTotalAmt, "
                              "sCstName, sTel, sRecvEmployee) select ") +
               doc + QStringLiteral(", ") + day +
               QStringLiteral(", 2, case when i % 7 = 0 then 0 else 1 end, case when i % 50 = 0 then -1 when i % 3 "
                              "= 0 then 1 else 0 end, 40, '顾客', '1390000', '0001' from ") +
               numbers,
           p);
    for (int k = 1; k <= 2; ++k) {
        c.exec(with +
                   QStringLiteral("insert into tSal_RecDetl(sDocNo, sSeqNo, sClothesNo, sClothesName, nClothesQty, "
                                  "sServiceNo, cTruePrice) select %1, %1||'-%2', '0101', '衬衫', 1, "
                                  "'0'||(1 + (i + %2) % 8), 20 from ")
                       .arg(doc)
                       .arg(k) +
                   numbers);
        c.exec(with +
                   QStringLiteral("insert into tSal_Clothes(sDocNo, sSeqNo, sClothesNo, sClothesName, sColorName, "
                                  "sBrandName, nSendFlag, nHangFlag, nTakeFlag, sStkNo, nHookNo, dtSendDate) "
                                  "select %1, %1||'-%2', '0101', '衬衫', '白色', '无', 1, 1, 0, 'A', i % 500, ")
                       .arg(doc)
                       .arg(k) +
                   day + QStringLiteral(" from ") + numbers,
               p);
    }
    if (!tx.commit())
        throw std::runtime_error("cannot write the shop");
}

// The PostgreSQL shop of this size: a schema of its own on the server named
// by TEST_PG_DSN, generated once (under a passing name, renamed when whole)
// and kept for later runs.
db::ConnectionSettings keptServerShop(int orders)
{
    db::ConnectionSettings admin;
    if (!testsupport::postgresSettings(admin))
        throw std::runtime_error("TEST_PG_DSN is not set");
    // Generating takes minutes at full size: no statement limit.
    admin.watchdogMs = 0;
    admin.statementTimeoutMs = 0;
    const QString kept = keptName("_", orders);
    const QString making = kept + QStringLiteral("_part");
    db::Connection server;
    if (!server.open(admin))
        throw std::runtime_error(server.lastError().toStdString());
    const auto exists = [&](const QString& schema) {
        return db::Connection::readInt(server.scalar(
                   QStringLiteral("select count(*) from pg_namespace where nspname = :s"), {{":s", schema}})) > 0;
    };
    db::ConnectionSettings shop = admin;
    if (!exists(kept)) {
        std::fprintf(stderr, "generating the server shop of %d orders (kept as %s)\n", orders, qPrintable(kept));
        server.exec(QStringLiteral("drop schema if exists %1 cascade").arg(making));
        server.exec(QStringLiteral("create schema %1").arg(making));
        shop.searchPath = making;
        {
            db::Connection filler;
            if (!filler.open(shop))
                throw std::runtime_error(filler.lastError().toStdString());
            schema::createShopDatabase(filler);
            fillShop(filler, orders);
            filler.exec(QStringLiteral("analyze"));
        }
        server.exec(QStringLiteral("alter schema %1 rename to %2").arg(making, kept));
    }
    shop.searchPath = kept;
    return shop;
}

// The SQLite shop of this size, generated once into a file and kept.
QString keptShopFile(int orders)
{
    const QString file = QStringLiteral("/tmp/%1.db").arg(keptName("-", orders));
    if (QFileInfo::exists(file))
        return file;
    const QString making = file + QStringLiteral(".part");
    QFile::remove(making);
    db::ConnectionSettings s;
    s.file = making;
    {
        db::Connection c;
        if (!c.create(s))
            throw std::runtime_error("cannot create the shop file");
        schema::createShopDatabase(c);
        fillShop(c, orders);
        c.exec(QStringLiteral("analyze"));
    }
    if (!QFile::rename(making, file))
        throw std::runtime_error("cannot keep the shop file");
    return file;
}

struct Shop {
    db::ConnectionSettings settings;
    db::Connection c; // the report's own connection
    std::unique_ptr<bench::BareClient> bare;

    Shop(db::Engine engine, int orders)
    {
        if (engine == db::Engine::PostgreSQL) {
            settings = keptServerShop(orders);
        } else {
            settings.file = keptShopFile(orders);
        }
        {
            // A kept shop gains the indexes added to the schema since it was
            // made, as an upgraded shop would.
            db::ConnectionSettings unlimited = settings;
            unlimited.watchdogMs = 0;
            unlimited.statementTimeoutMs = 0;
            db::Connection upgrade;
            if (!upgrade.open(unlimited))
                throw std::runtime_error(upgrade.lastError().toStdString());
            schema::ensureShopIndexes(upgrade);
        }
        if (!OpenReportConnection(c, settings))
            throw std::runtime_error(c.lastError().toStdString());
        if (engine == db::Engine::PostgreSQL) {
            bare = std::make_unique<bench::BarePostgres>(qEnvironmentVariable("TEST_PG_DSN"), settings.searchPath);
            // The bare client, too, plans each statement for its values.
            bare->exec("set plan_cache_mode = force_custom_plan");
        } else {
            bare = std::make_unique<bench::BareSqlite>(settings.file);
        }
    }
};

// Every shop stays open while the figures of all sizes run in turns.
std::map<std::pair<db::Engine, int>, std::unique_ptr<Shop>> shops;

// The shop of the engine and size; null, with the benchmark skipped, when
// TEST_PG_DSN names no server for PostgreSQL.
Shop* shopOf(benchmark::State& state, db::Engine engine, int orders)
{
    std::unique_ptr<Shop>& shop = shops[{engine, orders}];
    if (!shop) {
        db::ConnectionSettings pg;
        if (engine == db::Engine::PostgreSQL && !testsupport::postgresSettings(pg)) {
            state.SkipWithError("TEST_PG_DSN is not set");
            return nullptr;
        }
        shop = std::make_unique<Shop>(engine, orders);
    }
    return shop.get();
}

TClothesSearch yearOf(int year)
{
    TClothesSearch s;
    s.start = QDate(year, 1, 1);
    s.end = QDate(year, 12, 31);
    return s;
}

TClothesSearch year2025() { return yearOf(2025); }

// The process's own memory (the shop file mapped for reading is not counted).
double anonymousMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The first screen of a year's garments: 100 rows, or none for 2027.
void firstScreenOf(benchmark::State& state, db::Engine engine, int orders, int year)
{
    Shop* shop = shopOf(state, engine, orders);
    if (!shop)
        return;
    const TReportQuery q = ClothesQueryPages(yearOf(year), shop->c.dialect());
    const size_t expected = year <= 2025 ? 100 : 0;
    for (auto _ : state) {
        TReportPager pages(shop->c, q);
        const TReportTable screen = pages.next(100);
        if (screen.rowCount() != expected)
            state.SkipWithError("unexpected result");
    }
}

void firstScreen(benchmark::State& state, db::Engine engine, int orders) { firstScreenOf(state, engine, orders, 2025); }
void firstScreenMiddleYear(benchmark::State& state, db::Engine engine, int orders)
{
    firstScreenOf(state, engine, orders, 2023);
}
void firstScreenEmptyYear(benchmark::State& state, db::Engine engine, int orders)
{
    firstScreenOf(state, engine, orders, 2027);
}

void wholeList(benchmark::State& state, db::Engine engine, int orders)
{
    Shop* shop = shopOf(state, engine, orders);
    if (!shop)
        return;
    const TReportQuery q = ClothesQueryPages(year2025(), shop->c.dialect());
    for (auto _ : state) {
        const double before = anonymousMb();
        TReportPager pages(shop->c, q);
        TReportTable all = q.emptyTable();
        while (!pages.done())
            all.append(pages.next(2000));
        state.counters["rows"] = double(all.rowCount());
        state.counters["MB"] = anonymousMb() - before;
    }
}

// The highest anonymous memory of the process while work runs, sampled.
double peakAnonymousMbDuring(const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    double peak = anonymousMb();
    std::thread sampler([&] {
        while (!done.load()) {
            peak = std::max(peak, anonymousMb());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    work();
    done.store(true);
    sampler.join();
    return std::max(peak, anonymousMb());
}

// The garment window's list of the year, filled as the window fills it, then
// written out by `output` (false when nothing was written): the memory of the
// list, and the peak of the list with its output, from before the list.
void listThenOutput(benchmark::State& state, db::Engine engine, int orders,
                    const std::function<bool(TReportGrid&)>& output)
{
    Shop* shop = shopOf(state, engine, orders);
    if (!shop)
        return;
    for (auto _ : state) {
        const double before = anonymousMb();
        TReportGrid grid(ClothesQueryColumns(), QString());
        grid.start(ClothesQueryPages(year2025(), shop->c.dialect()), shop->settings);
        if (!grid.finishFill()) {
            state.SkipWithError("the list did not fill");
            break;
        }
        const double listed = anonymousMb();
        QElapsedTimer writing;
        writing.start();
        bool written = false;
        const double peak = peakAnonymousMbDuring([&] { written = output(grid); });
        state.counters["outputS"] = double(writing.elapsed()) / 1000;
        if (!written)
            state.SkipWithError("nothing written");
        state.counters["rows"] = double(grid.rowCount());
        state.counters["listMB"] = listed - before;
        state.counters["peakMB"] = peak - before;
    }
}

double fileMb(const QString& path) { return double(QFileInfo(path).size()) / (1 << 20); }

// Exported to a spreadsheet file as the window's "导出" does, its rows
// written away from the window's thread: heldMs is the longest the window's
// event loop waited meanwhile. Given up with "停止" once the bar is half way
// (stopHalfWay): stopS is the time from the click until the window is free
// again, and no file is left.
void exportYear(benchmark::State& state, db::Engine engine, int orders, bool stopHalfWay)
{
    QTemporaryDir folder;
    testsupport::ScriptedDialogs dialogs;
    const QString path = folder.filePath(QStringLiteral("garments.xlsx"));
    listThenOutput(state, engine, orders, [&](TReportGrid& grid) {
        dialogs.fileNames = {path};
        QElapsedTimer sinceStop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* bar = w->findChild<QProgressBar*>(QStringLiteral("pb1"));
                auto* stop = w->findChild<QPushButton*>(QStringLiteral("btnStop"));
                if (bar && stop && stop->isVisible() && bar->maximum() > 0 && bar->value() * 2 >= bar->maximum()) {
                    sinceStop.start();
                    stop->click();
                    poll.stop();
                    return;
                }
            }
        });
        if (stopHalfWay)
            poll.start(10);
        testsupport::EventLoopWatch watch;
        ExportReportGrid(grid, QStringLiteral("衣物查询"));
        state.counters["heldMs"] = double(watch.longestMs());
        if (!stopHalfWay) {
            state.counters["fileMB"] = fileMb(path);
            return QFileInfo::exists(path);
        }
        state.counters["stopS"] = sinceStop.isValid() ? double(sinceStop.elapsed()) / 1000 : -1;
        return sinceStop.isValid() && !QFileInfo::exists(path);
    });
}

void exportWholeList(benchmark::State& state, db::Engine engine, int orders)
{
    exportYear(state, engine, orders, false);
}
void exportStoppedHalfWay(benchmark::State& state, db::Engine engine, int orders)
{
    exportYear(state, engine, orders, true);
}

// Printed as a page report (its first columns, one line a garment) into a
// PDF file. The job runs on a thread of its own here, which prints without
// the window's time limit, to its end.
void printWholeList(benchmark::State& state, db::Engine engine, int orders)
{
    QTemporaryDir folder;
    printers::setPdfFolderForTest(folder.path());
    const TReportColumns printed(ClothesQueryColumns().begin(), ClothesQueryColumns().begin() + 6);
    listThenOutput(state, engine, orders, [&](TReportGrid& grid) {
        QString refused;
        std::thread job([&] { refused = PrintReportList(QStringLiteral("衣物查询"), true, printed, grid.table()); });
        job.join();
        state.counters["fileMB"] = fileMb(printers::lastPdfFile());
        return refused.isEmpty() && QFileInfo::exists(printers::lastPdfFile());
    });
    printers::setPdfFolderForTest({});
}

TStatFilter month() { return {QDate(2025, 3, 1), QDate(2025, 3, 31), {}}; }

void unpaidMonth(benchmark::State& state, db::Engine engine, int orders)
{
    Shop* shop = shopOf(state, engine, orders);
    if (!shop)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(SelectReportTable(shop->c, UnpaidOrderPages(month())).rowCount());
}

void unpaidMonthBare(benchmark::State& state, db::Engine engine, int orders)
{
    Shop* shop = shopOf(state, engine, orders);
    if (!shop)
        return;
    const TReportQuery q = UnpaidOrderPages(month());
    for (auto _ : state)
        benchmark::DoNotOptimize(shop->bare->run(q.select + QStringLiteral(" order by sDocNo"), q.params));
}

const TStatFilter kYear{QDate(2025, 1, 1), QDate(2025, 12, 31), {}};
const TStatFilter kDay{QDate(2025, 6, 2), QDate(2025, 6, 2), {}};

void dayAfterYear(benchmark::State& state, db::Engine engine, int orders)
{
    Shop* shop = shopOf(state, engine, orders);
    if (!shop)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        benchmark::DoNotOptimize(QueryReceived(shop->c, kYear, TReceivedKind::ByService).size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(QueryReceived(shop->c, kDay, TReceivedKind::ByService).size());
    }
}

void dayAfterYearBare(benchmark::State& state, db::Engine engine, int orders)
{
    Shop* shop = shopOf(state, engine, orders);
    if (!shop)
        return;
    const db::Where year = ReceivedStatement(kYear, TReceivedKind::ByService);
    const db::Where day = ReceivedStatement(kDay, TReceivedKind::ByService);
    for (auto _ : state) {
        state.PauseTiming();
        shop->bare->run(year.text, year.params);
        state.ResumeTiming();
        shop->bare->run(day.text, day.params);
    }
}

using Figure = void (*)(benchmark::State&, db::Engine, int);

struct Timed {
    const char* name;
    Figure run;
    bool everySize; // else at the largest size only
    int iterations; // 0: as the library chooses
    int repetitions;
};

// The timed figures: the screens and statistics five times at every size;
// the whole list and its outputs once, at the largest size. The statistics
// of a day run the year's first (untimed, seconds at full size): a fixed
// count keeps the run to minutes.
const Timed kTimed[] = {
    {"ClothesFirstScreen", firstScreen, true, 0, 5},
    {"ClothesFirstScreenMiddleYear", firstScreenMiddleYear, true, 0, 5},
    {"ClothesFirstScreenEmptyYear", firstScreenEmptyYear, true, 0, 5},
    {"ClothesWholeList", wholeList, false, 1, 1},
    {"ClothesExport", exportWholeList, false, 1, 1},
    {"ClothesExportStopped", exportStoppedHalfWay, false, 1, 1},
    {"ClothesPrint", printWholeList, false, 1, 1},
    {"UnpaidMonth", unpaidMonth, true, 0, 5},
    {"UnpaidMonthBare", unpaidMonthBare, true, 0, 5},
    {"StatDayAfterYear", dayAfterYear, true, 10, 5},
    {"StatDayAfterYearBare", dayAfterYearBare, true, 10, 5},
};

const char* engineName(db::Engine e) { return e == db::Engine::SQLite ? "SQLite" : "PostgreSQL"; }

std::string figureKey(const char* name, db::Engine e, int orders)
{
    return std::string(name) + "/" + engineName(e) + "/" + std::to_string(orders);
}

void registerFigures()
{
    const std::vector<int> sizes = orderCounts();
    for (const db::Engine e : {db::Engine::SQLite, db::Engine::PostgreSQL})
        for (const int orders : sizes)
            for (const Timed& t : kTimed) {
                if (!t.everySize && orders != sizes.back())
                    continue;
                auto* b = benchmark::RegisterBenchmark(figureKey(t.name, e, orders).c_str(),
                                                       [t, e, orders](benchmark::State& s) { t.run(s, e, orders); });
                b->Unit(benchmark::kMillisecond);
                if (t.iterations > 0)
                    b->Iterations(t.iterations);
                if (t.repetitions > 1)
                    b->Repetitions(t.repetitions)->ReportAggregatesOnly(true);
            }
}

// The ratios to the bare clients, and each screen's growth from the smallest
// shop to the largest.
void printSummary(const bench::RatioReporter& reporter)
{
    const std::vector<int> sizes = orderCounts();
    for (const db::Engine e : {db::Engine::SQLite, db::Engine::PostgreSQL}) {
        for (const int orders : sizes) {
            const std::string at = std::string(", ") + engineName(e) + ", " + std::to_string(orders) + " orders";
            reporter.printRatio(("unpaid month" + at + ": ours / bare").c_str(), figureKey("UnpaidMonth", e, orders),
                                figureKey("UnpaidMonthBare", e, orders));
            reporter.printRatio(("one day after a year" + at + ": ours / bare").c_str(),
                                figureKey("StatDayAfterYear", e, orders), figureKey("StatDayAfterYearBare", e, orders));
        }
        if (sizes.size() < 2)
            continue;
        for (const Timed& t : kTimed) {
            if (!t.everySize)
                continue;
            const auto small = reporter.ms.find(figureKey(t.name, e, sizes.front()));
            const auto large = reporter.ms.find(figureKey(t.name, e, sizes.back()));
            if (small == reporter.ms.end() || large == reporter.ms.end() || small->second <= 0)
                continue;
            std::printf("growth of %s, %s, %d to %d orders: %.3f ms to %.3f ms = %.2fx\n", t.name, engineName(e),
                        sizes.front(), sizes.back(), small->second, large->second, large->second / small->second);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The export runs in the garment window's grid: widgets, no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!bench::initializeInTurns(argc, argv))
        return 1;
    registerFigures();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    shops.clear();
    printSummary(reporter);
    std::printf("goals: first screen under 200 ms, whole list (and the list plus its export or print) under 300 MB at "
                "1 000 000 orders, ratios within 2x\n");
    return 0;
}
