// The upload of a shop's day to the centre, row by row as the upload run
// does it: 10 000 orders with a garment each, from a shop file to the
// centre's PostgreSQL (straight, as the upload program reaches it). The
// upload run against a bare client (the SQLite C library for the shop,
// libpq for the centre) running the same statements in the same order: mark
// the rows being sent, load them, and per row a centre transaction with the
// existence test and the insert, then the shop's mark. Needs the centre of
// scripts/test-centre (TEST_CENTRE_DSN).
#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"

#include "exchange/uSystSal_Clothes1.h"
#include "exchange/uSystSal_RecMast1.h"
#include "exchange/uUploadRun.h"
#include "tests/exchange/exchange_fixture.h"
#include "tests/support/CentreDb.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr int kOrders = 10000;

struct Setup {
    testsupport::CentreEnv env;
    std::unique_ptr<testsupport::CentreDb> centre;
    QTemporaryDir dir;
    QString shopFile;

    static Setup& get()
    {
        static std::unique_ptr<Setup> s;
        if (!s)
            s = std::make_unique<Setup>();
        return *s;
    }
    static void reset() { get().centre.reset(); }

    Setup()
    {
        if (!testsupport::centreEnv(env))
            throw std::runtime_error("TEST_CENTRE_DSN is not set (scripts/test-centre start DIR)");
        centre = std::make_unique<testsupport::CentreDb>(env);
        shopFile = dir.filePath(QStringLiteral("data.db"));
        db::ConnectionSettings s;
        s.file = shopFile;
        db::Connection c;
        if (!c.create(s))
            throw std::runtime_error(c.lastError().toStdString());
        const auto& mast = exchange::TtSal_RecMast::Definition();
        const auto& clothes = exchange::TtSal_Clothes::Definition();
        exchangetest::ensureShopTable(c, mast);
        exchangetest::ensureShopTable(c, clothes);
        db::Transaction tx(c);
        for (int i = 0; i < kOrders; ++i) {
            auto m = exchangetest::filled(mast, 1);
            m.sDocNo = QStringLiteral("A%1").arg(i, 8, 10, QLatin1Char('0'));
            m.nUpLoad = 0;
            exchangetest::insertShopRow(c, mast, m);
            auto g = exchangetest::filled(clothes, 1);
            g.sDocNo = m.sDocNo;
            g.sSeqNo = QStringLiteral("T%1").arg(i, 8, 10, QLatin1Char('0'));
            g.nUpLoad = 0;
            exchangetest::insertShopRow(c, clothes, g);
        }
        if (!tx.commit())
            throw std::runtime_error("shop not filled");
    }

    // Between runs: the centre empty again, every shop row unsent.
    void startOver()
    {
        for (const char* t : {"tSal_RecMast", "tSal_Clothes"})
            centre->admin().exec(QStringLiteral("delete from ") + QLatin1String(t));
        db::ConnectionSettings s;
        s.file = shopFile;
        db::Connection c;
        if (!c.open(s))
            throw std::runtime_error(c.lastError().toStdString());
        c.exec(QStringLiteral("update tSal_RecMast set nUpLoad = 0"));
        c.exec(QStringLiteral("update tSal_Clothes set nUpLoad = 0"));
    }
};

void UploadRun(benchmark::State& state)
{
    Setup& s = Setup::get();
    db::Connection centre;
    if (!centre.open(s.centre->direct(0)))
        throw std::runtime_error(centre.lastError().toStdString());
    db::ConnectionSettings shopSettings;
    shopSettings.file = s.shopFile;
    db::Connection shop;
    if (!shop.open(shopSettings))
        throw std::runtime_error(shop.lastError().toStdString());
    exchange::UploadObserver quiet;
    for (auto _ : state) {
        state.PauseTiming();
        s.startOver();
        state.ResumeTiming();
        const exchange::UploadResult r =
            exchange::TUploadRun(shop, centre, s.env.shops[0].shopNo).Run({}, quiet, false);
        if (r.sent != 2 * kOrders)
            throw std::runtime_error("rows not sent");
    }
    state.SetItemsProcessed(state.iterations() * 2 * kOrders);
}

// The bare client's form of a text with named parameters: "$1.." in order,
// and the names in that order.
std::string positional(const QString& text, QStringList& names, bool dollar)
{
    static const QRegularExpression param(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QString out;
    qsizetype last = 0;
    auto it = param.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        names << m.captured(1);
        out += dollar ? QStringLiteral("$%1").arg(names.size()) : QStringLiteral("?");
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out.toStdString();
}

template <class Rec>
void bareTable(const exchange::ExchangeDef<Rec>& d, sqlite3* lite, PGconn* pg, const QString& shopNo)
{
    auto liteExec = [&](const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(lite, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK)
            throw std::runtime_error(err ? err : "sqlite");
    };
    auto pgRun = [&](const std::string& sql, const std::vector<const char*>& values) {
        PGresult* res =
            PQexecParams(pg, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
        const ExecStatusType st = PQresultStatus(res);
        const bool rows = PQntuples(res) > 0;
        PQclear(res);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            throw std::runtime_error(PQerrorMessage(pg));
        return rows;
    };
    liteExec((d.texts.markSending + QStringLiteral(" where nUpLoad = 0")).toStdString());

    QStringList selected;
    for (const auto& f : d.fields)
        if (!(f.column.flags & exchange::Stamped))
            selected << f.column.name;
    QStringList insertNames, existsNames, markNames;
    const std::string insert = positional(d.texts.insert, insertNames, true);
    const std::string exists = positional(d.texts.exists, existsNames, true);
    const std::string mark = positional(d.texts.markSentIfSending, markNames, false);

    // The rows in memory, as the run holds them.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::vector<bool>> nulls;
    sqlite3_stmt* load = nullptr;
    const std::string select = (d.texts.select + QStringLiteral(" where nUpLoad = 2")).toStdString();
    sqlite3_prepare_v2(lite, select.c_str(), -1, &load, nullptr);
    while (sqlite3_step(load) == SQLITE_ROW) {
        std::vector<std::string> row;
        std::vector<bool> isNull;
        for (int i = 0; i < selected.size(); ++i) {
            const unsigned char* t = sqlite3_column_text(load, i);
            isNull.push_back(t == nullptr);
            row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        rows.push_back(std::move(row));
        nulls.push_back(std::move(isNull));
    }
    sqlite3_finalize(load);

    sqlite3_stmt* marker = nullptr;
    sqlite3_prepare_v2(lite, mark.c_str(), -1, &marker, nullptr);
    const std::string shop = shopNo.toStdString();
    const std::string zero = "0";
    for (size_t r = 0; r < rows.size(); ++r) {
        auto valueOf = [&](const QString& name) -> const char* {
            if (name == QLatin1String("sShopNo"))
                return shop.c_str();
            if (name == QLatin1String("nUpLoad"))
                return zero.c_str();
            const qsizetype i = selected.indexOf(name);
            return nulls[r][static_cast<size_t>(i)] ? nullptr : rows[r][static_cast<size_t>(i)].c_str();
        };
        std::vector<const char*> key, values;
        for (const QString& n : existsNames)
            key.push_back(valueOf(n));
        for (const QString& n : insertNames)
            values.push_back(valueOf(n));
        pgRun("BEGIN", {});
        if (pgRun(exists, key))
            throw std::runtime_error("row exists");
        pgRun(insert, values);
        pgRun("COMMIT", {});
        for (int i = 0; i < markNames.size(); ++i)
            sqlite3_bind_text(marker, i + 1, valueOf(markNames[i]), -1, SQLITE_STATIC);
        if (sqlite3_step(marker) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(lite));
        sqlite3_reset(marker);
    }
    sqlite3_finalize(marker);
}

void BareClients(benchmark::State& state)
{
    Setup& s = Setup::get();
    const db::ConnectionSettings c = s.centre->direct(0);
    const QString info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                             .arg(c.host)
                             .arg(c.port)
                             .arg(c.database, c.user, c.password);
    PGconn* pg = PQconnectdb(info.toUtf8().constData());
    if (PQstatus(pg) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(pg));
    sqlite3* lite = nullptr;
    if (sqlite3_open(s.shopFile.toUtf8().constData(), &lite) != SQLITE_OK)
        throw std::runtime_error("shop file");
    sqlite3_exec(lite, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(lite, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr); // as the shop file is opened
    sqlite3_busy_timeout(lite, 5000);
    for (auto _ : state) {
        state.PauseTiming();
        s.startOver();
        state.ResumeTiming();
        bareTable(exchange::TtSal_Clothes::Definition(), lite, pg, s.env.shops[0].shopNo);
        bareTable(exchange::TtSal_RecMast::Definition(), lite, pg, s.env.shops[0].shopNo);
    }
    sqlite3_close(lite);
    PQfinish(pg);
    state.SetItemsProcessed(state.iterations() * 2 * kOrders);
}

BENCHMARK(UploadRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BareClients)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("upload of 10 000 orders with their garments: run / bare clients", "UploadRun", "BareClients");
    benchmark::Shutdown();
    Setup::reset(); // drops the run's centre database
    return 0;
}
