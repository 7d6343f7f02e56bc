// The sums of a shift on the shop file of a busy shop: a month of 30 days,
// each with 800 orders of 2 000 garments in all, their payments and 300 card
// movements. ComputeShift over the last day and over the whole month, for one
// POS and operator and for every POS and operator, against a bare sqlite3
// client that sends the same statements (taken from one run of the system's
// code) with the same values in the same process, the two in turns; the
// ratios of their medians are printed at the end.
#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"
#include "bench/StatementLog.h"
#include "counter/tables/uSystSal_Record.h"
#include "schema/ShopSchema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kDays = 30;
constexpr int kOrdersPerDay = 800;
constexpr int kGarmentsPerDay = 2000;
constexpr int kCardMovesPerDay = 300;
const QDateTime kFirstDay(QDate(2026, 4, 1), QTime(0, 0));

struct Shop {
    QTemporaryDir dir;
    db::Connection c;

    Shop()
    {
        db::ConnectionSettings s;
        s.file = dir.filePath(QStringLiteral("data.db"));
        if (!c.create(s))
            throw std::runtime_error(c.lastError().toStdString());
        schema::createShopDatabase(c);
        fill();
    }

    // Rows spread evenly over the day from 08:00 (one per i), by a recursive count.
    void insertSpread(const QString& insertSelect, int perDay)
    {
        const int total = perDay * kDays;
        c.exec(
            QStringLiteral("with recursive n(i) as (select 0 union all select i+1 from n where i<%1) ").arg(total - 1) +
                insertSelect,
            {{"first", kFirstDay}, {"perDay", perDay}});
    }

    void fill()
    {
        db::Transaction tx(c);
        // The moment of row i, in the stored form: its day plus 08:00 plus its share of twelve hours.
        const QString when =
            QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', :first, '+' || (i / :perDay) || ' days', '+8 hours', '+' || "
                           "((i % :perDay) * 43200 / :perDay) || ' seconds')");
        insertSpread(QStringLiteral("insert into tSal_RecMast(sDocNo,dtYmd,dtPayDate,nClothesQty,nPayFlag,nPayTime,"
                                    "nIsClose,cTotalAmt,nPos,sRecvEmployee,cCash) "
                                    "select 'D'||i,%1,%1,3,1,0,1,60,1+i%2,'00'||(1+i%3),60 from n")
                         .arg(when),
                     kOrdersPerDay);
        insertSpread(QStringLiteral("insert into tSal_Payment(sDocNo,nIndexNo,nPosNo,nPayType,cAmt,sEmployeeID,"
                                    "dtPayDate) select 'D'||i,1,1+i%2,i%5,60,'00'||(1+i%3),%1 from n")
                         .arg(when),
                     kOrdersPerDay);
        c.exec(QStringLiteral("with recursive n(i) as (select 0 union all select i+1 from n where i<%1) "
                              "insert into tSal_RecDetl(sDocNo,sSeqNo,sClothesNo,nClothesQty,cServicePrice) "
                              "select 'D'||(i*2/5),'S'||i,'0101',1,20 from n")
                   .arg(kGarmentsPerDay * kDays - 1));
        insertSpread(QStringLiteral("insert into tCst_CardExchange(sCardNo,cCashPay,cFreeCost,dtYmd,sEmployee,nFlag,"
                                    "sExchID,sNewShopNo,sShopNo,nPos,cCardAmt,cCash,cCredit) "
                                    "select 'C'||(i%500),50,10,%1,'00'||(1+i%3),i%10,'X'||i,'0001','0001',1+i%2,0,"
                                    "50,0 from n")
                         .arg(when),
                     kCardMovesPerDay);
        if (!tx.commit())
            throw std::runtime_error("cannot fill the shop");
        c.exec(QStringLiteral("analyze"));
    }
};

Shop& shop()
{
    static Shop s;
    return s;
}

struct Period {
    QDateTime start, end;
};

Period periodOf(bool month)
{
    const QDateTime day = kFirstDay.addDays(kDays - 1);
    return month ? Period{kFirstDay, kFirstDay.addDays(kDays)} : Period{day, day.addDays(1)};
}

void computeShift(counter::TtSal_Record& rec, const Period& p, bool everyone)
{
    rec.ClearRecords();
    rec.ComputeShift(everyone ? -1 : 1, everyone ? QString() : QStringLiteral("001"), p.start, p.end, 0);
    benchmark::DoNotOptimize(rec.Record(0).cTotalCash);
}

void run(benchmark::State& state, bool month)
{
    counter::TtSal_Record rec(shop().c);
    const Period p = periodOf(month);
    for (auto _ : state)
        computeShift(rec, p, state.range(0) == 1);
}

void Day(benchmark::State& state) { run(state, false); }
void Month(benchmark::State& state) { run(state, true); }

// The bare client: the statements one ComputeShift sends, each prepared once,
// its ":name" parameters bound from the run's values in their stored form,
// and every column of every row read.
class BareShift {
public:
    BareShift(const QString& file, const Period& p, bool everyone)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the shop file");
        sqlite3_exec(db_, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr); // as the system reads
        const QString stored = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
        values_ = {{"dtStart", p.start.toString(stored).toStdString()},
                   {"dtEnd", p.end.toString(stored).toStdString()},
                   {"nPos", everyone ? "-1" : "1"},
                   {"sEmployee", everyone ? "" : "001"}};
        counter::TtSal_Record rec(shop().c);
        const QStringList texts = bench::statementsOf(shop().c, [&] { computeShift(rec, p, everyone); });
        for (const QString& sql : texts) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(db_));
            statements_.push_back(st);
        }
    }
    ~BareShift()
    {
        for (sqlite3_stmt* st : statements_)
            sqlite3_finalize(st);
        sqlite3_close(db_);
    }
    void run()
    {
        for (sqlite3_stmt* st : statements_) {
            for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
                const std::string& v = values_.at(sqlite3_bind_parameter_name(st, i) + 1);
                sqlite3_bind_text(st, i, v.c_str(), int(v.size()), SQLITE_STATIC);
            }
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int k = 0; k < sqlite3_column_count(st); ++k)
                    benchmark::DoNotOptimize(sqlite3_column_double(st, k));
            sqlite3_reset(st);
        }
    }

private:
    sqlite3* db_ = nullptr;
    std::map<std::string, std::string> values_;
    std::vector<sqlite3_stmt*> statements_;
};

void bare(benchmark::State& state, bool month)
{
    BareShift b(shop().c.settings().file, periodOf(month), state.range(0) == 1);
    for (auto _ : state)
        b.run();
}

void Day_bare(benchmark::State& state) { bare(state, false); }
void Month_bare(benchmark::State& state) { bare(state, true); }

void shape(benchmark::internal::Benchmark* b)
{
    b->ArgName("everyone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
}

BENCHMARK(Day)->Apply(shape);
BENCHMARK(Day_bare)->Apply(shape);
BENCHMARK(Month)->Apply(shape);
BENCHMARK(Month_bare)->Apply(shape);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::initializeInTurns(argc, argv))
        return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* period : {"Day", "Month"})
        for (const char* who : {"everyone:0", "everyone:1"}) {
            const std::string label = std::string("shift sums, ") + period + ", " + who + ": ours / bare";
            reporter.printRatio(label.c_str(), std::string(period) + "/" + who, std::string(period) + "_bare/" + who);
        }
    benchmark::Shutdown();
    return 0;
}
