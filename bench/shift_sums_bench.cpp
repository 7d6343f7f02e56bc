// The sums of a shift on the shop file of a busy shop: a month of 30 days,
// each with 800 orders of 2 000 garments in all, their payments and 300 card
// movements. ComputeShift over the last day and over the whole month, for one
// POS and operator and for every POS and operator.
#include <benchmark/benchmark.h>

#include "counter/tables/uSystSal_Record.h"
#include "schema/ShopSchema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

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

void run(benchmark::State& state, const QDateTime& start, const QDateTime& end, bool everyone)
{
    counter::TtSal_Record rec(shop().c);
    for (auto _ : state) {
        rec.ClearRecords();
        rec.ComputeShift(everyone ? -1 : 1, everyone ? QString() : QStringLiteral("001"), start, end, 0);
        benchmark::DoNotOptimize(rec.Record(0).cTotalCash);
    }
}

void Day(benchmark::State& state)
{
    const QDateTime day = kFirstDay.addDays(kDays - 1);
    run(state, day, day.addDays(1), state.range(0) == 1);
}
void Month(benchmark::State& state) { run(state, kFirstDay, kFirstDay.addDays(kDays), state.range(0) == 1); }

BENCHMARK(Day)
    ->ArgName("everyone")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(Month)
    ->ArgName("everyone")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
