// Receiving at the counter, on the demo shop in a SQLite file: adding one
// garment through the window (its price rows, express levels, tag number and
// extras are read from the database each time), and re-pricing an order of 50
// lines: the totals alone, and an express level changed on one line, which
// re-reads the service's rates and totals the order again. Adding a garment is
// set against a bare sqlite3 client that runs the statements one addition
// sends (taken from a run of the window), each prepared once, with the same
// values, in the same process, the two in turns; the ratio of their medians
// is printed at the end.
#include <benchmark/benchmark.h>

#include "bench/BareClients.h"
#include "bench/RatioReporter.h"
#include "bench/StatementLog.h"

#include "counter/core/uDatabase.h"
#include "counter/sales/uRecClothes.h"
#include "counter/sales/uRecOrder.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "platform/secret/Secret.h"
#include "platform/types/DateTime.h"
#include "schema/DemoShop.h"
#include "schema/ShopSchema.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kOrderLines = 50;
// Demo kinds in counted units, taken in turn.
const char* const kKinds[] = {"0101", "0102", "0201", "0203", "0301", "0302"};

// The demo shop and a receiving window on it.
struct Counter {
    QTemporaryDir dir;
    std::unique_ptr<TdmDatabase> dm;
    std::unique_ptr<TfrmRecClothes> window;

    Counter()
    {
        db::ConnectionSettings s;
        s.file = QDir(dir.path()).filePath(QStringLiteral("data.db"));
        {
            db::Connection c;
            if (!c.create(s))
                throw std::runtime_error("cannot create the shop file");
            schema::createShopDatabase(c);
            schema::fillDemoShop(c);
        }
        dm = std::make_unique<TdmDatabase>(dir.path());
        if (!dm->adoCnn.open(s))
            throw std::runtime_error("cannot open the shop file");
        dmDatabase = dm.get();
        IsSuperUser = true;
        dm->PosNo = schema::kDemoPosNo;
        window = std::make_unique<TfrmRecClothes>(nullptr, 2001, QStringLiteral("收衣"));
        window->FormShow();
    }
    ~Counter()
    {
        window.reset();
        dmDatabase = nullptr;
        dm.reset();
    }
    void fill(int lines)
    {
        window->btnClearClick();
        for (int i = 0; i < lines; ++i)
            window->AddGarment(QString::fromLatin1(kKinds[i % std::size(kKinds)]));
    }
};

// The clerk agrees to drop the order when the benchmark clears it.
class Agree final : public ui::DialogSeam {
public:
    ui::Answer message(QWidget*, const QString&, const QString&, ui::Buttons, ui::Icon) override
    {
        return ui::Answer::Yes;
    }
    int execModal(QDialog&) override { return QDialog::Rejected; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

// Made on first use, gone before the application.
std::unique_ptr<Counter> shared;

Counter& counter()
{
    if (!shared)
        shared = std::make_unique<Counter>();
    return *shared;
}

void BM_AddGarment(benchmark::State& state)
{
    Counter& c = counter();
    c.window->btnClearClick();
    int i = 0;
    for (auto _ : state) {
        if (c.window->Order().Count() == kOrderLines) {
            state.PauseTiming();
            c.window->btnClearClick();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(c.window->AddGarment(QString::fromLatin1(kKinds[i++ % std::size(kKinds)])));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddGarment)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// The same statements through bare sqlite3, the kinds taken in the same turn,
// each with the statements and values its own addition sent.
void BM_AddGarment_bare(benchmark::State& state)
{
    Counter& c = counter();
    struct Addition {
        QStringList texts;
        db::Params values;
    };
    std::vector<Addition> additions;
    for (const char* kind : kKinds) {
        c.window->btnClearClick();
        const QString clothesNo = QString::fromLatin1(kind);
        Addition a;
        a.texts = bench::statementsOf(c.dm->adoCnn, [&] { c.window->AddGarment(clothesNo); });
        a.values = {{"sClothesNo", clothesNo},
                    {"sServiceNo", c.window->Order().Line(0).sServiceNo},
                    {"nPosNo", schema::kDemoPosNo}};
        additions.push_back(a);
    }
    c.window->btnClearClick();
    bench::BareSqlite bare(c.dm->adoCnn.settings().file);
    size_t i = 0;
    for (auto _ : state) {
        const Addition& a = additions[i++ % additions.size()];
        for (const QString& sql : a.texts)
            bare.run(sql, a.values, -1);
    }
    state.counters["statements"] = double(additions.front().texts.size());
}
BENCHMARK(BM_AddGarment_bare)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_TotalsOf50Lines(benchmark::State& state)
{
    Counter& c = counter();
    c.fill(kOrderLines);
    for (auto _ : state) {
        c.window->UpdateTotals();
        benchmark::DoNotOptimize(c.window->Order().SumGarmentAmount());
    }
}
BENCHMARK(BM_TotalsOf50Lines)->Unit(benchmark::kMicrosecond);

void BM_ExpressLevelIn50Lines(benchmark::State& state)
{
    Counter& c = counter();
    c.fill(kOrderLines);
    c.window->SetCurrentRow(kOrderLines / 2);
    int level = 0;
    for (auto _ : state)
        c.window->lbSpeedClick(level++ % 4);
}
BENCHMARK(BM_ExpressLevelIn50Lines)->Unit(benchmark::kMicrosecond);

void BM_Split50Pieces(benchmark::State& state)
{
    Counter& c = counter();
    for (auto _ : state) {
        state.PauseTiming();
        c.fill(1);
        state.ResumeTiming();
        c.window->SplitByQuantity(0, kOrderLines);
    }
}
BENCHMARK(BM_Split50Pieces)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    dates::PinLocalTimeZone(); // as the counter program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    secret::SetMinimalHashCostForTests(true); // the demo operator's hash is not measured
    Agree agree;
    ui::installDialogs(&agree);
    if (!bench::initializeInTurns(argc, argv))
        return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("adding a garment: ours / bare", "BM_AddGarment", "BM_AddGarment_bare");
    benchmark::Shutdown();
    shared.reset();
    ui::installDialogs(nullptr);
    return 0;
}
