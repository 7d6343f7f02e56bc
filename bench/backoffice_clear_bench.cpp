// 数据清空 on a shop of many orders (CLEAR_BENCH_ORDERS, default 1000000), on
// both engines: orders spread over the four years 2022-2025 in the order of
// their numbers, two garments and a payment each, one in twenty still open
// (its garments on hooks), one in fifty void, one in a hundred not yet sent
// to the centre; a member with a card for every tenth order (a third of the
// cards with a chip, half of them holding money) and a card journal row for
// every order. The clearing takes 2022-2024 with every group ticked, at a
// shop that sends to a centre, on a link with the counter's own time limit
// (the watchdog's 6 s).
//
// - the window's counts before it asks: the cards with money of the range,
//   and whether the shop sends to a centre, looked for on the same shop with
//   no row ever sent (every table read to its end);
// - the clearing: its whole time, its longest statement (the time from one
//   statement's start to the next one's, an upper bound) and its longest
//   batch (between two reports of its progress), with what it cleared and kept.
//
// Goal: every count, statement and batch well within the link's 6 s limit.
// The clearing changes the shop, so each run generates it anew: SQLite into
// /tmp/clear-bench-<orders>.db, PostgreSQL (when TEST_PG_DSN names a server)
// into the schema clear_bench_<orders> of that server.
#include <benchmark/benchmark.h>

#include "bench/EngineShops.h"
#include "counter/backoffice/uSys_ClearData.h"
#include "schema/ShopSchema.h"
#include "tests/support/ShopDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

int orderCount()
{
    const int n = qEnvironmentVariableIntValue("CLEAR_BENCH_ORDERS");
    return n > 0 ? n : 1000000;
}

// The shop's rows, every one of them not yet sent (nUpLoad 0).
void fillShop(db::Connection& c, int orders)
{
    const bool pg = c.engine() == db::Engine::PostgreSQL;
    const bench::RowSeries rows = bench::rowSeries(c, orders);
    const QString& base = rows.base;
    const QString doc = pg ? QStringLiteral("'Y'||lpad(cast(i as text),7,'0')") : QStringLiteral("printf('Y%07d',i)");
    const QString card = pg ? QStringLiteral("'K'||lpad(cast(i / 10 as text),6,'0')")
                            : QStringLiteral("printf('K%06d',i / 10)");
    const db::Params p{{QStringLiteral(":dtBase"), QDateTime(QDate(2022, 1, 1), QTime(9, 0))}};
    const QString day = c.dialect().addDays(base, QStringLiteral("cast(i - 1 as bigint) * 1461 / %1").arg(orders));
    const auto series = [&](const QString& insert, const QString& select, const QString& where = {}) {
        c.exec(rows.with + insert + QStringLiteral(" select ") + select + QStringLiteral(" from ") + rows.numbers + where,
               p);
    };
    db::Transaction tx(c);
    series(QStringLiteral("insert into tSal_RecMast(sDocNo, dtYmd, nClothesQty, nPayFlag, nIsClose, cTotalAmt, "
                          "sCstName, nUpLoad)"),
           doc + QStringLiteral(", ") + day +
               QStringLiteral(", 2, 1, case when i % 20 = 0 then 0 when i % 50 = 0 then -1 else 1 end, 40, '顾客', 0"));
    for (int k = 1; k <= 2; ++k) {
        series(QStringLiteral("insert into tSal_RecDetl(sDocNo, sSeqNo, sClothesNo, nClothesQty, cTruePrice, nUpLoad)"),
               QStringLiteral("%1, %1||'-%2', '0101', 1, 20, 0").arg(doc).arg(k));
        series(QStringLiteral("insert into tSal_Clothes(sDocNo, sSeqNo, sClothesNo, nTakeFlag, sStkNo, nHookNo, "
                              "nUpLoad)"),
               QStringLiteral("%1, %1||'-%2', '0101', case when i % 20 = 0 then 0 else 1 end, 'A', "
                              "case when i % 20 = 0 then 1 + (i / 20) % 500 else -1 end, 0")
                   .arg(doc)
                   .arg(k));
    }
    series(QStringLiteral("insert into tSal_Payment(sDocNo, nIndexNo, cAmt, dtPayDate, nPayType, nUpLoad)"),
           doc + QStringLiteral(", 1, 40, ") + day + QStringLiteral(", 2, 0"));
    series(QStringLiteral("insert into tSal_CancelMast(nIndexNo, sSalNo, dtCancelDate, cAmt, nUpLoad)"),
           QStringLiteral("i, ") + doc + QStringLiteral(", ") + day + QStringLiteral(", 40, 0"),
           QStringLiteral(" where i % 50 = 0 and i % 20 <> 0"));
    series(QStringLiteral("insert into tCst_Customer(sNo, sName, dtRegDate, nUpLoad)"),
           card + QStringLiteral(", '会员', ") + day + QStringLiteral(", 0"), QStringLiteral(" where i % 10 = 0"));
    series(QStringLiteral("insert into tCst_Card(sCardNo, sCstNo, nCardType, dtRegDate, nICCard, nValid, "
                          "cInputCash, cFreeCost, nExchCount, nUpLoad)"),
           card + QStringLiteral(", ") + card + QStringLiteral(", 1, ") + day +
               QStringLiteral(", case when i % 30 = 0 then 1 else 0 end, 1, case when i % 20 = 0 then 50 else 0 "
                              "end, 0, 1, 0"),
           QStringLiteral(" where i % 10 = 0"));
    series(QStringLiteral("insert into tCst_CardExchange(sCardNo, nFlag, cCashPay, cFreeCost, dtYmd, sExchID, "
                          "nUpLoad)"),
           (pg ? QStringLiteral("'K'||lpad(cast((i * 7 % %1) / 10 as text),6,'0')")
               : QStringLiteral("printf('K%06d',(i * 7 % %1) / 10)"))
                   .arg(orders) +
               QStringLiteral(", 2, 5, 0, ") + day + QStringLiteral(", ") + doc + QStringLiteral(", 0"));
    for (int hook = 1; hook <= 500; ++hook)
        c.exec(QStringLiteral("insert into tBas_HangPoint(sStkNo, nHookNo, nQty, nHangFlag, sDocNo) "
                              "values('A', :h, 0, 1, '')"),
               {{QStringLiteral(":h"), hook}});
    if (!tx.commit())
        throw std::runtime_error("cannot write the shop");
}

// Every row sent but one in a hundred.
void markSent(db::Connection& c)
{
    db::Transaction tx(c);
    for (const char* t : {"tSal_RecMast", "tSal_RecDetl", "tSal_Clothes", "tSal_Payment", "tSal_CancelMast",
                          "tCst_Customer", "tCst_Card", "tCst_CardExchange"})
        c.exec(QStringLiteral("update %1 set nUpLoad = 1").arg(QLatin1String(t)));
    c.exec(QStringLiteral("update tSal_RecMast set nUpLoad = 0 where sDocNo like '%01'"));
    if (!tx.commit())
        throw std::runtime_error("cannot mark the shop sent");
}

// A fresh shop of the engine, made anew; its settings carry the link's own
// limits. Null with the benchmark skipped when there is no server.
struct Fresh {
    db::ConnectionSettings settings;
};

bool freshShop(benchmark::State& state, db::Engine engine, int orders, Fresh& out)
{
    db::ConnectionSettings unlimited;
    if (engine == db::Engine::PostgreSQL) {
        if (!testsupport::postgresSettings(unlimited)) {
            state.SkipWithError("TEST_PG_DSN is not set");
            return false;
        }
        const QString schema = QStringLiteral("clear_bench_%1").arg(orders);
        unlimited.watchdogMs = 0;
        unlimited.statementTimeoutMs = 0;
        db::Connection server;
        if (!server.open(unlimited))
            throw std::runtime_error(server.lastError().toStdString());
        server.exec(QStringLiteral("drop schema if exists %1 cascade").arg(schema));
        server.exec(QStringLiteral("create schema %1").arg(schema));
        unlimited.searchPath = schema;
    } else {
        unlimited.file = QStringLiteral("/tmp/clear-bench-%1.db").arg(orders);
        QFile::remove(unlimited.file);
        for (const char* end : {"-wal", "-shm"})
            QFile::remove(unlimited.file + QLatin1String(end));
    }
    std::fprintf(stderr, "generating the %s shop of %d orders\n",
                 engine == db::Engine::SQLite ? "SQLite" : "PostgreSQL", orders);
    db::Connection filler;
    const bool made = engine == db::Engine::SQLite ? filler.create(unlimited) : filler.open(unlimited);
    if (!made)
        throw std::runtime_error(filler.lastError().toStdString());
    schema::createShopDatabase(filler);
    fillShop(filler, orders);
    filler.exec(QStringLiteral("analyze"));
    out.settings = unlimited;
    const db::ConnectionSettings linkDefaults;
    out.settings.watchdogMs = linkDefaults.watchdogMs;
    out.settings.statementTimeoutMs = linkDefaults.statementTimeoutMs;
    return true;
}

const TClearRange kRange{QDate(2022, 1, 1), QDate(2024, 12, 31)};

void clearing(benchmark::State& state, db::Engine engine)
{
    const int orders = orderCount();
    for (auto _ : state) {
        state.PauseTiming();
        Fresh shop;
        if (!freshShop(state, engine, orders, shop))
            return;
        db::Connection c;
        if (!c.open(shop.settings))
            throw std::runtime_error(c.lastError().toStdString());
        QTemporaryDir folder; // no settings naming a centre
        QElapsedTimer t;
        t.start();
        const bool centre = ShopSendsToCentre(c, folder.path());
        state.counters["centreLookNeverSentMs"] = double(t.elapsed());
        if (centre)
            state.SkipWithError("a shop that never sent anything taken for one with a centre");
        {
            db::ConnectionSettings unlimited = shop.settings;
            unlimited.watchdogMs = 0;
            unlimited.statementTimeoutMs = 0;
            db::Connection marker;
            if (!marker.open(unlimited))
                throw std::runtime_error(marker.lastError().toStdString());
            markSent(marker);
            marker.exec(QStringLiteral("analyze"));
        }
        t.restart();
        if (!ShopSendsToCentre(c, folder.path()))
            state.SkipWithError("a shop that sent rows taken for one without a centre");
        state.counters["centreLookMs"] = double(t.elapsed());
        t.restart();
        const TCardsWithMoney money = CountCardsWithMoney(c, kRange);
        state.counters["cardCountMs"] = double(t.elapsed());
        state.counters["cardsWithMoney"] = money.cards;

        TClearChoice choice;
        choice.range = kRange;
        choice.sale = choice.member = choice.exchange = true;
        choice.keepUnsent = true;
        QElapsedTimer statement, batch;
        qint64 longestStatement = 0, longestBatch = 0;
        int statements = 0;
        c.setStatementHook([&](const QString&) {
            if (statement.isValid())
                longestStatement = std::max(longestStatement, statement.elapsed());
            statement.start();
            ++statements;
            return QString();
        });
        state.ResumeTiming();
        t.restart();
        batch.start();
        const TClearReport report = RunDataClearing(c, choice, [&](int, int) {
            longestBatch = std::max(longestBatch, batch.elapsed());
            batch.restart();
        });
        const qint64 whole = t.elapsed();
        state.PauseTiming();
        c.setStatementHook({});
        if (!report.failed.isEmpty())
            state.SkipWithError(report.failed.toStdString().c_str());
        state.counters["wholeS"] = double(whole) / 1000;
        state.counters["longestStatementMs"] = double(std::max(longestStatement, statement.elapsed()));
        state.counters["longestBatchMs"] = double(longestBatch);
        state.counters["statements"] = statements;
        state.counters["ordersCleared"] = report.Cleared(QStringLiteral("订单"));
        state.counters["ordersKept"] = report.Kept(QStringLiteral("订单"));
        state.counters["journalCleared"] = report.Cleared(QStringLiteral("会员卡交易记录"));
        std::printf("%s clearing of %d orders:\n%s\n", engine == db::Engine::SQLite ? "SQLite" : "PostgreSQL", orders,
                    qPrintable(report.Text()));
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const db::Engine e : {db::Engine::SQLite, db::Engine::PostgreSQL})
        benchmark::RegisterBenchmark(e == db::Engine::SQLite ? "Clearing/SQLite" : "Clearing/PostgreSQL",
                                     [e](benchmark::State& s) { clearing(s, e); })
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("goal: every count, statement and batch well within the link's 6 s limit at %d orders\n",
                orderCount());
    return 0;
}
