// Many shops uploading to the centre at once through PgBouncer, as the upload
// program sends: 50 and 200 shops, each signed in with a role of its own,
// each with its own shop file of unsent rows (its cards, their journal rows
// on the cards, orders and their garments), all starting together. The
// upload run against a bare client of both engines (the SQLite C library
// for the shop, libpq for the centre, every statement prepared once as the
// system's connection prepares it) that sends the same statements in the same
// batches: mark the rows being sent, load them, per batch a centre
// transaction with the inserts and, when the centre took fewer rows than
// were sent, its refusals; then the shop's marks
// in one transaction. Signing in is not timed. Five repetitions of each side,
// run in turns; the figure is the run's rows per second as a share of the
// bare client's (bare time / run time, medians). client_cpu_s is the
// processor time this program took meanwhile. Needs the centre of
// scripts/test-centre (TEST_CENTRE_DSN); it adds 200 shop roles to that
// centre for the run and drops them afterwards.
#include <benchmark/benchmark.h>

#include "bench/BareClients.h"
#include "bench/RatioReporter.h"

#include "exchange/CentreRules.h"
#include "exchange/uSystCst_Card1.h"
#include "exchange/uSystCst_CardExchange1.h"
#include "exchange/uSystSal_Clothes1.h"
#include "exchange/uSystSal_RecMast1.h"
#include "exchange/uUploadRun.h"
#include "tests/exchange/exchange_fixture.h"
#include "tests/support/CentreDb.h"
#include "tests/support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <barrier>
#include <chrono>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

constexpr int kMaxShops = 200;
constexpr int kCards = 10;   // a shop's cards, each issued with a journal row
constexpr int kSpends = 100; // journal rows spending from them
constexpr int kOrders = 100; // orders, each with a garment
constexpr int kRowsPerShop = kCards + kCards + kSpends + 2 * kOrders;
constexpr int kBatchRows = exchange::TUploadRun::kBatchRows;

struct Shop {
    QString no, role, password, file;
};

QString secret()
{
    QString out;
    for (int i = 0; i < 24; ++i)
        out += QChar(u'a' + QRandomGenerator::global()->bounded(26));
    return out;
}

struct Setup {
    testsupport::CentreEnv env;
    std::unique_ptr<testsupport::CentreDb> centre;
    QTemporaryDir dir;
    std::vector<Shop> shops;

    static std::unique_ptr<Setup>& instance()
    {
        static std::unique_ptr<Setup> s;
        return s;
    }
    static Setup& get()
    {
        if (!instance())
            instance() = std::make_unique<Setup>();
        return *instance();
    }

    Setup()
    {
        if (!testsupport::centreEnv(env))
            throw std::runtime_error("TEST_CENTRE_DSN is not set (scripts/test-centre start DIR)");
        centre = std::make_unique<testsupport::CentreDb>(env);
        db::Connection server;
        if (!server.open(env.admin))
            throw std::runtime_error(server.lastError().toStdString());
        const QString folder = QFileInfo(env.rootCert).absolutePath(); // the test centre's files
        QFile users(folder + QStringLiteral("/userlist.txt"));
        if (!users.open(QIODevice::Append))
            throw std::runtime_error("PgBouncer's user list cannot be written");
        for (int i = 0; i < kMaxShops; ++i) {
            Shop s{QStringLiteral("B%1").arg(i, 3, 10, QChar(u'0')),
                   QStringLiteral("bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(i), secret(),
                   dir.filePath(QStringLiteral("shop%1/data.db").arg(i))};
            server.exec(QStringLiteral("create role %1 login password '%2' in role centre_shop").arg(s.role, s.password));
            centre->admin().exec(QStringLiteral("insert into tCentre_ShopRole(sRoleName, sShopNo) values(:r, :s)"),
                                 {{"r", s.role}, {"s", s.no}});
            const QString verifier = server.scalar(QStringLiteral("select rolpassword from pg_authid where rolname = :r"),
                                                   {{"r", s.role}})
                                         .toString();
            users.write(QStringLiteral("\"%1\" \"%2\"\n").arg(s.role, verifier).toUtf8());
            makeShopFile(s);
            shops.push_back(s);
        }
        users.close();
        QFile pid(folder + QStringLiteral("/pgbouncer.pid"));
        if (pid.open(QIODevice::ReadOnly))
            ::kill(static_cast<pid_t>(pid.readAll().trimmed().toLongLong()), SIGHUP); // reads its user list again
        QThread::sleep(1);
    }

    ~Setup()
    {
        centre.reset(); // drops the run's centre database
        db::Connection server;
        if (!server.open(env.admin))
            return;
        for (const Shop& s : shops) {
            try {
                server.exec(QStringLiteral("drop role if exists %1").arg(s.role));
            } catch (const db::Error&) {
            }
        }
    }

    // The shop's unsent rows: its cards issued with 1000.00 each, spends
    // from them, orders with a garment each.
    static void makeShopFile(const Shop& s)
    {
        QDir().mkpath(QFileInfo(s.file).absolutePath());
        db::ConnectionSettings settings;
        settings.file = s.file;
        db::Connection c;
        if (!c.create(settings))
            throw std::runtime_error(c.lastError().toStdString());
        const auto& cards = exchange::TtCst_Card::Definition();
        const auto& journal = exchange::TtCst_CardExchange::Definition();
        const auto& mast = exchange::TtSal_RecMast::Definition();
        const auto& clothes = exchange::TtSal_Clothes::Definition();
        exchangetest::ensureShopTable(c, cards);
        exchangetest::ensureShopTable(c, journal);
        exchangetest::ensureShopTable(c, mast);
        exchangetest::ensureShopTable(c, clothes);
        db::Transaction tx(c);
        const QDateTime start(QDate(2025, 6, 2), QTime(9, 0));
        int moment = 0, exch = 0;
        auto movement = [&](int card, int kind, int amount, int left) {
            auto x = exchangetest::filled(journal, 2);
            x.sExchID = s.no + QStringLiteral("X%1").arg(++exch, 6, 10, QChar(u'0'));
            x.sCardNo = s.no + QStringLiteral("C%1").arg(card, 2, 10, QChar(u'0'));
            x.nFlag = kind;
            x.cCashPay = Currency::fromInt(amount);
            x.cFreeCost = Currency();
            x.cLeftAmt = Currency::fromInt(left);
            x.sNewShopNo = s.no;
            x.dtYmd = start.addSecs(++moment);
            x.nUpLoad = 0;
            exchangetest::insertShopRow(c, journal, x);
        };
        int left[kCards];
        for (int k = 0; k < kCards; ++k) {
            auto r = exchangetest::filled(cards, 1);
            r.sCardNo = s.no + QStringLiteral("C%1").arg(k, 2, 10, QChar(u'0'));
            r.sShopNo = s.no;
            r.nICCard = 1;
            r.nValid = 1;
            r.nUpLoad = 0;
            exchangetest::insertShopRow(c, cards, r);
            left[k] = 1000;
            movement(k, 0, 1000, 1000);
        }
        for (int k = 0; k < kSpends; ++k) {
            left[k % kCards] -= 1;
            movement(k % kCards, 2, 1, left[k % kCards]);
        }
        for (int k = 0; k < kOrders; ++k) {
            auto m = exchangetest::filled(mast, 1);
            m.sDocNo = QStringLiteral("D%1").arg(k, 6, 10, QChar(u'0'));
            m.nUpLoad = 0;
            exchangetest::insertShopRow(c, mast, m);
            auto g = exchangetest::filled(clothes, 1);
            g.sDocNo = m.sDocNo;
            g.sSeqNo = QStringLiteral("T%1").arg(k, 6, 10, QChar(u'0'));
            g.nUpLoad = 0;
            exchangetest::insertShopRow(c, clothes, g);
        }
        if (!tx.commit())
            throw std::runtime_error("shop not filled");
    }

    // Between runs: the centre without the shops' rows, every shop row unsent.
    void startOver(int count)
    {
        for (const char* t : {"tSal_RecMast", "tSal_Clothes", "tCst_CardExchange", "centre_data.tCst_Card",
                              "centre_data.tCentre_CardImage", "tCentre_Refusal"})
            centre->admin().exec(QStringLiteral("delete from ") + QLatin1String(t));
        for (int i = 0; i < count; ++i) {
            bench::BareSqlite shop(shops[static_cast<size_t>(i)].file);
            for (const char* t : {"tCst_Card", "tCst_CardExchange", "tSal_RecMast", "tSal_Clothes"})
                shop.exec(QStringLiteral("update %1 set nUpLoad = 0").arg(QLatin1String(t)).toUtf8().constData());
        }
    }

    db::ConnectionSettings centreOf(const Shop& s) const
    {
        db::ConnectionSettings c = centre->throughServer(0);
        c.user = s.role;
        c.password = s.password;
        return c;
    }
};

// Runs work(i) for `count` shops at once, each on a thread of its own that
// first signs in (open(i), not timed); measures from the moment all are
// signed in to the moment the last is done.
double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Took {
    double seconds = 0;
    double clientCpu = 0; // the processor time of this program meanwhile
};

template <class Open, class Work>
Took atOnce(int count, Open open, Work work)
{
    std::barrier ready(count + 1), done(count + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            auto links = open(i);
            ready.arrive_and_wait();
            work(i, *links);
            done.arrive_and_wait();
        });
    ready.arrive_and_wait();
    const auto start = std::chrono::steady_clock::now();
    const double cpu = processSeconds();
    done.arrive_and_wait();
    Took took;
    took.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    took.clientCpu = processSeconds() - cpu;
    for (std::thread& t : threads)
        t.join();
    return took;
}

void UploadRun(benchmark::State& state)
{
    Setup& s = Setup::get();
    const int count = static_cast<int>(state.range(0));
    struct Links {
        db::Connection shop, centre;
    };
    for (auto _ : state) {
        s.startOver(count);
        std::vector<int> sent(static_cast<size_t>(count));
        const Took took = atOnce(
            count,
            [&](int i) {
                auto links = std::make_unique<Links>();
                const Shop& shop = s.shops[static_cast<size_t>(i)];
                db::ConnectionSettings file;
                file.file = shop.file;
                if (!links->shop.open(file) || !links->centre.open(s.centreOf(shop)))
                    bench::die("a shop cannot sign in: " + links->centre.lastError().toStdString());
                return links;
            },
            [&](int i, Links& links) {
                exchange::UploadObserver quiet;
                sent[static_cast<size_t>(i)] =
                    exchange::TUploadRun(links.shop, links.centre, s.shops[static_cast<size_t>(i)].no)
                        .Run({}, quiet, false)
                        .sent;
            });
        for (int n : sent)
            if (n != kRowsPerShop)
                bench::die("the run sent " + std::to_string(n) + " rows of a shop");
        state.SetIterationTime(took.seconds);
        state.counters["client_cpu_s"] = took.clientCpu;
    }
    state.SetItemsProcessed(state.iterations() * count * kRowsPerShop);
}

// One table as the run sends it, by the bare clients.
template <class Rec>
void bareTable(const exchange::ExchangeDef<Rec>& d, const char* orderBy, bool mayBeRefused, bench::BareSqlite& lite,
               bench::BarePostgres& pg, const std::string& shopNo)
{
    lite.change(d.texts.markSending + QStringLiteral(" where nUpLoad = 0"), {});
    QString select = d.texts.select + QStringLiteral(" where nUpLoad = 2");
    if (orderBy)
        select += QStringLiteral(" order by ") + QLatin1String(orderBy);
    const auto rows = lite.fetch(select);
    QStringList selected;
    for (const auto& f : d.fields)
        if (!(f.column.flags & exchange::Stamped))
            selected << f.column.name;
    // Where each parameter's value comes from: a selected column, or the stamp.
    auto sources = [&](const std::vector<QString>& names) {
        std::vector<int> out;
        for (const QString& n : names)
            out.push_back(n == QLatin1String("sShopNo") ? -1
                          : n == QLatin1String("nUpLoad") ? -2
                                                          : static_cast<int>(selected.indexOf(n)));
        return out;
    };
    const std::vector<int> insertFrom = sources(pg.names(d.texts.insert));
    const std::vector<int> markFrom = sources(lite.names(d.texts.markSentIfSending));
    const QString refusals = QString::fromLatin1(exchange::kRefusedNow);
    auto values = [&](const std::vector<std::optional<std::string>>& row, const std::vector<int>& from) {
        std::vector<const char*> out;
        for (int k : from)
            out.push_back(k == -1 ? shopNo.c_str() : k == -2 ? "0" : row[static_cast<size_t>(k)] ? row[static_cast<size_t>(k)]->c_str() : nullptr);
        return out;
    };
    for (size_t first = 0; first < rows.size(); first += kBatchRows) {
        const size_t last = std::min(rows.size(), first + kBatchRows);
        pg.exec("BEGIN");
        bool untaken = false;
        for (size_t r = first; r < last; ++r)
            untaken = pg.change(d.texts.insert, values(rows[r], insertFrom)) == 0 || untaken;
        if (untaken && mayBeRefused)
            pg.run(refusals, {}, -1);
        pg.exec("COMMIT");
        lite.exec("BEGIN IMMEDIATE");
        for (size_t r = first; r < last; ++r)
            lite.change(d.texts.markSentIfSending, values(rows[r], markFrom));
        lite.exec("COMMIT");
    }
}

void BareClients(benchmark::State& state)
{
    Setup& s = Setup::get();
    const int count = static_cast<int>(state.range(0));
    struct Links {
        std::unique_ptr<bench::BareSqlite> shop;
        std::unique_ptr<bench::BarePostgres> centre;
    };
    for (auto _ : state) {
        s.startOver(count);
        const Took took = atOnce(
            count,
            [&](int i) {
                auto links = std::make_unique<Links>();
                const Shop& shop = s.shops[static_cast<size_t>(i)];
                const db::ConnectionSettings c = s.centreOf(shop);
                links->shop = std::make_unique<bench::BareSqlite>(shop.file);
                links->shop->exec("PRAGMA journal_mode=WAL");
                links->shop->exec("PRAGMA synchronous=FULL"); // as the shop file is opened
                links->centre = std::make_unique<bench::BarePostgres>(
                    QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5 sslmode=%6 sslrootcert=%7")
                        .arg(c.host)
                        .arg(c.port)
                        .arg(c.database, c.user, c.password, c.sslMode, c.sslRootCert),
                    QStringLiteral("public"));
                return links;
            },
            [&](int i, Links& links) {
                const std::string no = s.shops[static_cast<size_t>(i)].no.toStdString();
                bareTable(exchange::TtCst_Card::Definition(), "sCardNo", true, *links.shop, *links.centre, no);
                bareTable(exchange::TtCst_CardExchange::Definition(), "sCardNo, dtYmd, sExchID", true, *links.shop,
                          *links.centre, no);
                bareTable(exchange::TtSal_Clothes::Definition(), nullptr, false, *links.shop, *links.centre, no);
                bareTable(exchange::TtSal_RecMast::Definition(), nullptr, false, *links.shop, *links.centre, no);
            });
        state.SetIterationTime(took.seconds);
        state.counters["client_cpu_s"] = took.clientCpu;
    }
    state.SetItemsProcessed(state.iterations() * count * kRowsPerShop);
}

void figure(benchmark::internal::Benchmark* b)
{
    b->ArgName("shops")->Arg(50)->Arg(kMaxShops)->UseManualTime()->Unit(benchmark::kMillisecond);
    b->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
}
BENCHMARK(UploadRun)->Apply(figure);
BENCHMARK(BareClients)->Apply(figure);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testsupport::ScriptedDialogs quiet; // a failing row's box goes nowhere
    bench::initializeInTurns(argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* shops : {"50", "200"}) {
        const std::string ours = std::string("UploadRun/shops:") + shops;
        const std::string bare = std::string("BareClients/shops:") + shops;
        reporter.printRatio((std::string(shops) + " shops at once through PgBouncer: run / bare clients").c_str(), ours,
                            bare);
        if (reporter.ms.count(ours) && reporter.ms.count(bare))
            std::printf("%s shops: the run moves %.2f of the bare clients' rows per second\n", shops,
                        reporter.ms.at(bare) / reporter.ms.at(ours));
    }
    benchmark::Shutdown();
    Setup::instance().reset();
    return 0;
}
