// Saving an order of 10 garments through the till's new-order save, on a shop
// that already holds 1 000 000 garment rows of history, against a bare
// transaction that writes the same rows with prepared statements bound by
// position (the same pragmas on SQLite; libpq on PostgreSQL). The PostgreSQL
// pair runs when TEST_PG_DSN names a server, and with it four counters
// saving orders at once on that server against one counter alone: the till's
// save, the bare transaction, and the bare transaction's writes without the
// numbering row every order number comes from. The medians of each pair,
// their ratio, the round trips of each save and the throughput of four
// counters over one are printed at the end.
#include <benchmark/benchmark.h>

#include "bench/BareClients.h"
#include "bench/RatioReporter.h"
#include "bench/StatementLog.h"

#include "counter/core/uDatabase.h"
#include "counter/sales/uSal_PaySave.h"
#include "platform/types/DateTime.h"
#include "platform/ui/Dialogs.h"
#include "schema/DemoShop.h"
#include "schema/ShopSchema.h"
#include "tests/support/BareOrderSave.h"
#include "tests/support/ShopDb.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

namespace {

constexpr int kGarments = 10;
constexpr int kHistory = 1000000;
constexpr int kCounters = 4;
constexpr int kOrdersPerCounter = 10; // each counter's orders in one round of the throughput figure

// History: orders of 10 garments, each garment with its line.
void fillHistory(db::Connection& c)
{
    const bool pg = c.engine() == db::Engine::PostgreSQL;
    const QString numbers = pg ? QStringLiteral("generate_series(1,%1) n(i)").arg(kHistory) : QStringLiteral("n");
    const QString with =
        pg ? QString()
           : QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<%1) ").arg(kHistory);
    db::Transaction tx(c);
    c.exec(with +
           QStringLiteral("insert into tSal_Clothes(sDocNo,sSeqNo,sClothesNo,sClothesName,nTakeFlag,nHangFlag,"
                          "nHookNo,nUpLoad) select 'H'||(i/10),'H'||i,'0101','衬衫',1,1,-1,1 from ") +
           numbers);
    c.exec(with +
           QStringLiteral("insert into tSal_RecDetl(sDocNo,sSeqNo,sClothesNo,sClothesName,nClothesQty,"
                          "sServiceNo,cServicePrice) select 'H'||(i/10),'H'||i,'0101','衬衫',1,'01',15 from ") +
           numbers);
    c.exec(with +
           QStringLiteral("insert into tSal_RecMast(sDocNo,nClothesQty,nPayFlag,nIsClose,cCash) "
                          "select 'H'||i,10,1,1,150 from ") +
           numbers + QStringLiteral(" where i % 10 = 0"));
    if (!tx.commit())
        throw std::runtime_error("cannot write the history");
}

// A save that would ask the clerk something failed: the first text is kept
// for the benchmark to report, and every question is answered no.
class Refusals final : public ui::DialogSeam {
public:
    ui::Answer message(QWidget*, const QString&, const QString& text, ui::Buttons, ui::Icon) override
    {
        std::lock_guard lock(m_);
        if (first_.isEmpty())
            first_ = text;
        return ui::Answer::No;
    }
    int execModal(QDialog&) override { return QDialog::Rejected; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString first()
    {
        std::lock_guard lock(m_);
        return first_;
    }

private:
    std::mutex m_;
    QString first_;
};

Refusals refusals;

// One counter's data module on the shop, as the counter program logs in.
std::unique_ptr<TdmDatabase> openCounter(const QString& folder, const db::ConnectionSettings& settings, int posNo)
{
    auto dm = std::make_unique<TdmDatabase>(folder);
    if (!dm->adoCnn.open(settings))
        throw std::runtime_error("cannot open the shop: " + dm->adoCnn.lastError().toStdString());
    dm->PosNo = posNo;
    dm->ShopNo = QString::fromLatin1(schema::kDemoShopNo);
    dm->OperatorID = QString::fromLatin1(schema::kDemoOperatorId);
    dm->LoadAllSettings();
    dm->PosNo = posNo;
    return dm;
}

bool saveOne(TdmDatabase& dm, const TPayOrder& order)
{
    TSalPaySave save(dm);
    testsupport::prepareCashSave(save, order);
    return save.SaveNewOrder();
}

// A shop with its history and the data module on it.
struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<testsupport::ShopDb> server; // PostgreSQL only
    db::ConnectionSettings settings;
    std::unique_ptr<TdmDatabase> dm;
    TPayOrder order;
    int statements = 0; // the statements of one save
    int roundTrips = 0; // the answers it waits for (the server's), some statements going together

    explicit Shop(db::Engine engine)
    {
        if (engine == db::Engine::PostgreSQL) {
            server = std::make_unique<testsupport::ShopDb>(engine, true);
            settings = server->settings();
            schema::fillDemoShop(server->conn());
            // The history is written once, on a link without the limits a
            // counter's statements have: on a loaded machine it takes longer.
            db::ConnectionSettings filling = settings;
            filling.watchdogMs = 0;
            filling.statementTimeoutMs = 0;
            db::Connection c;
            if (!c.open(filling))
                throw std::runtime_error("cannot open the shop server");
            fillHistory(c);
            // The drawers of the counters that save at once.
            for (int pos = 1; pos <= kCounters; ++pos)
                c.exec(QStringLiteral("insert into tSal_MoneyBox(nPosNo,cBakAmt,cCash,cTicket,dtYmd,nSts) "
                                      "values(:p,0,0,0,:d,1)"),
                       {{"p", pos}, {"d", QDateTime(QDate::currentDate(), QTime(0, 0))}});
            c.exec(QStringLiteral("analyze"));
        } else {
            settings.file = QDir(dir.path()).filePath(QStringLiteral("data.db"));
            db::Connection c;
            if (!c.create(settings))
                throw std::runtime_error("cannot create the shop file");
            schema::createShopDatabase(c);
            schema::fillDemoShop(c);
            fillHistory(c);
        }
        dm = openCounter(dir.path(), settings, schema::kDemoPosNo);
        order = testsupport::demoShopOrder(dm->adoCnn, kGarments);
        // The first save prepares the link's statements (and makes the
        // drawer's row on the shop file); the second is counted.
        if (!saveOne(*dm, order))
            throw std::runtime_error("the save failed: " + refusals.first().toStdString());
        const int before = dm->adoCnn.roundTrips();
        statements = int(bench::statementsOf(dm->adoCnn, [&] { saveOne(*dm, order); }).size());
        roundTrips = server ? dm->adoCnn.roundTrips() - before : statements;
    }
};

std::unique_ptr<Shop> sqliteShop, pgShop;

Shop* shopFor(db::Engine engine, benchmark::State& state)
{
    std::unique_ptr<Shop>& s = engine == db::Engine::SQLite ? sqliteShop : pgShop;
    if (!s) {
        db::ConnectionSettings pg;
        if (engine == db::Engine::PostgreSQL && !testsupport::postgresSettings(pg)) {
            state.SkipWithError("TEST_PG_DSN is not set");
            return nullptr;
        }
        s = std::make_unique<Shop>(engine);
    }
    return s.get();
}

void saveOrders(benchmark::State& state, db::Engine engine)
{
    Shop* shop = shopFor(engine, state);
    if (!shop)
        return;
    for (auto _ : state) {
        if (!saveOne(*shop->dm, shop->order)) {
            state.SkipWithError(("the save failed: " + refusals.first().toStdString()).c_str());
            return;
        }
    }
    state.counters["round_trips"] = shop->roundTrips;
}

// The value of each parameter of the bare statements, worked out once from
// its name: the keys of the row, the POS, 1 for counts, null for dates,
// empty text, 0 for other numbers.
enum class Value { DocNo, SeqNo, PosNo, One, Null, Empty, Zero, Next };

Value valueOf(const QString& name)
{
    if (name == u"sDocNo")
        return Value::DocNo;
    if (name == u"sSeqNo")
        return Value::SeqNo;
    if (name == u"next")
        return Value::Next;
    if (name == u"nPosNo" || name == u"keyPosNo")
        return Value::PosNo;
    if (name == u"nIndexNo" || name == u"nClothesQty")
        return Value::One;
    if (name.startsWith(u"dt"))
        return Value::Null;
    if (name.startsWith(u's'))
        return Value::Empty;
    return Value::Zero;
}

// A bare client's statement: its positional text and the value of each position.
struct BareStatement {
    std::string sql;
    std::vector<Value> values;
    explicit BareStatement(const QString& text, bool dollar)
    {
        const bench::Statement st = bench::positional(text, dollar);
        sql = st.sql.toStdString();
        for (const QString& name : st.names)
            values.push_back(valueOf(name));
    }
};

// The texts of one run's values, by position; null stays null.
struct RunValues {
    std::string docNo, seqNo, next, posNo = "1";
    const char* text(Value v) const
    {
        switch (v) {
        case Value::DocNo: return docNo.c_str();
        case Value::SeqNo: return seqNo.c_str();
        case Value::Next: return next.c_str();
        case Value::PosNo: return posNo.c_str();
        case Value::One: return "1";
        case Value::Null: return nullptr;
        case Value::Empty: return "";
        case Value::Zero: return "0";
        }
        return nullptr;
    }
};

// The bare transaction's statements in the order they are sent, prepared
// once by the client; the number's read hands back the counter it advances.
// Without the numbering row: the same writes under numbers of the client's own.
template <class Client>
void runBareSave(Client& client, const testsupport::BareOrderSave& t, const RunValues& base, bool numberRow = true)
{
    RunValues v = base;
    client.exec(t.begin);
    if (numberRow) {
        v.next = std::to_string(client.readCounter(t.numberRead) + 1);
        client.run(t.numberWrite, v);
    }
    client.run(t.header, v);
    const std::string doc = v.docNo;
    for (int i = 1; i <= kGarments; ++i) {
        v.seqNo = doc + "-" + std::to_string(i);
        client.run(t.garment, v);
        client.run(t.line, v);
    }
    client.run(t.payment, v);
    client.run(t.drawer, v);
    client.exec(t.commit);
}

// Column of nSuffixStart in the numbering row's select.
int counterColumn()
{
    const auto& fields = counter::TtSys_DocSet::Definition().schema.columns;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == u"nSuffixStart")
            return int(i);
    throw std::runtime_error("no counter column");
}

class BareLite {
public:
    BareLite(const BareLite&) = delete;
    BareLite& operator=(const BareLite&) = delete;
    explicit BareLite(const QString& file)
    {
        if (sqlite3_open(file.toUtf8().constData(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open");
        sqlite3_busy_timeout(db_, 5000);
        // The pragmas of the system's own connection: a committed sale is
        // synced to disk in both.
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
    }
    ~BareLite()
    {
        for (auto& [text, st] : prepared_)
            sqlite3_finalize(st.second);
        sqlite3_close(db_);
    }
    void exec(const QString& sql)
    {
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    void run(const QString& text, const RunValues& v) { step(text, v, nullptr); }
    long long readCounter(const QString& text)
    {
        long long value = 0;
        step(text, {}, &value);
        return value;
    }

private:
    void step(const QString& text, const RunValues& v, long long* counter)
    {
        auto it = prepared_.find(text);
        if (it == prepared_.end()) {
            BareStatement st(text, false);
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db_, st.sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(db_));
            it = prepared_.emplace(text, std::make_pair(std::move(st.values), s)).first;
        }
        sqlite3_stmt* s = it->second.second;
        const std::vector<Value>& values = it->second.first;
        for (size_t i = 0; i < values.size(); ++i) {
            const char* t = v.text(values[i]);
            if (t)
                sqlite3_bind_text(s, int(i + 1), t, -1, SQLITE_STATIC);
            else
                sqlite3_bind_null(s, int(i + 1));
        }
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            if (counter)
                *counter = sqlite3_column_int64(s, counterColumn());
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }

    sqlite3* db_ = nullptr;
    std::map<QString, std::pair<std::vector<Value>, sqlite3_stmt*>> prepared_;
};

class BarePq {
public:
    BarePq(const BarePq&) = delete;
    BarePq& operator=(const BarePq&) = delete;
    explicit BarePq(const db::ConnectionSettings& s)
    {
        const QString conninfo =
            QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5 options='-c search_path=%6'")
                .arg(s.host)
                .arg(s.port)
                .arg(s.database, s.user, s.password, s.searchPath);
        pg_ = PQconnectdb(conninfo.toUtf8().constData());
        if (PQstatus(pg_) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(pg_));
    }
    ~BarePq() { PQfinish(pg_); }
    void exec(const QString& sql) { check(PQexec(pg_, sql.toUtf8().constData())); }
    void run(const QString& text, const RunValues& v) { check(execute(text, v)); }
    // Each statement with its values, all in one round trip; a text without
    // values (the COMMIT) as it stands.
    void runTogether(const std::vector<std::pair<QString, RunValues>>& steps)
    {
        std::vector<const std::pair<std::vector<Value>, std::string>*> kept;
        for (const auto& [text, v] : steps)
            kept.push_back(text == QLatin1String("COMMIT") ? nullptr : &prepare(text)->second);
        if (PQenterPipelineMode(pg_) != 1)
            throw std::runtime_error("no pipeline");
        for (size_t i = 0; i < steps.size(); ++i) {
            if (!kept[i]) {
                PQsendQueryParams(pg_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0);
                continue;
            }
            const std::vector<Value>& values = kept[i]->first;
            std::vector<const char*> texts(values.size());
            for (size_t k = 0; k < values.size(); ++k)
                texts[k] = steps[i].second.text(values[k]);
            PQsendQueryPrepared(pg_, kept[i]->second.c_str(), int(texts.size()), texts.data(), nullptr, nullptr, 0);
        }
        PQpipelineSync(pg_);
        for (size_t i = 0; i < steps.size(); ++i) {
            check(PQgetResult(pg_));
            while (PGresult* more = PQgetResult(pg_))
                PQclear(more);
        }
        PQclear(PQgetResult(pg_)); // the sync point
        PQexitPipelineMode(pg_);
    }
    long long readCounter(const QString& text)
    {
        PGresult* r = execute(text, {});
        const long long value = PQntuples(r) > 0 ? std::atoll(PQgetvalue(r, 0, counterColumn())) : 0;
        check(r);
        return value;
    }

private:
    using Kept = std::map<QString, std::pair<std::vector<Value>, std::string>>;
    Kept::iterator prepare(const QString& text)
    {
        auto it = prepared_.find(text);
        if (it == prepared_.end()) {
            BareStatement st(text, true);
            const std::string name = "bare" + std::to_string(prepared_.size());
            check(PQprepare(pg_, name.c_str(), st.sql.c_str(), 0, nullptr));
            it = prepared_.emplace(text, std::make_pair(std::move(st.values), name)).first;
        }
        return it;
    }
    PGresult* execute(const QString& text, const RunValues& v)
    {
        const auto it = prepare(text);
        const std::vector<Value>& values = it->second.first;
        std::vector<const char*> texts(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            texts[i] = v.text(values[i]);
        return PQexecPrepared(pg_, it->second.second.c_str(), int(texts.size()), texts.data(), nullptr, nullptr, 0);
    }
    void check(PGresult* r)
    {
        const ExecStatusType st = PQresultStatus(r);
        PQclear(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            throw std::runtime_error(PQerrorMessage(pg_));
    }

    PGconn* pg_ = nullptr;
    Kept prepared_;
};

// The same under the numbering row, every write after the number's read
// sent in one round trip with the COMMIT: how far counters go at once when
// the row is held for as short a time as a client can hold it.
void runBareSaveTogether(BarePq& client, const testsupport::BareOrderSave& t, const RunValues& base)
{
    RunValues v = base;
    client.exec(t.begin);
    v.next = std::to_string(client.readCounter(t.numberRead) + 1);
    std::vector<std::pair<QString, RunValues>> steps{{t.numberWrite, v}, {t.header, v}};
    for (int i = 1; i <= kGarments; ++i) {
        v.seqNo = v.docNo + "-" + std::to_string(i);
        steps.emplace_back(t.garment, v);
        steps.emplace_back(t.line, v);
    }
    steps.emplace_back(t.payment, v);
    steps.emplace_back(t.drawer, v);
    steps.emplace_back(t.commit, v);
    client.runTogether(steps);
}

template <class Client>
void bareSaves(benchmark::State& state, db::Engine engine, const char* prefix)
{
    Shop* shop = shopFor(engine, state);
    if (!shop)
        return;
    std::unique_ptr<Client> bare;
    if constexpr (std::is_same_v<Client, BareLite>)
        bare = std::make_unique<Client>(shop->settings.file);
    else
        bare = std::make_unique<Client>(shop->settings);
    const testsupport::BareOrderSave t(engine);
    static int n = 0;
    for (auto _ : state) {
        RunValues v;
        v.docNo = prefix + std::to_string(++n);
        runBareSave(*bare, t, v);
    }
    state.counters["round_trips"] = double(t.statements(kGarments).size());
}

void BM_SaveOrder_SQLite(benchmark::State& state) { saveOrders(state, db::Engine::SQLite); }
void BM_BareTransaction_SQLite(benchmark::State& state) { bareSaves<BareLite>(state, db::Engine::SQLite, "S"); }
void BM_SaveOrder_PostgreSQL(benchmark::State& state) { saveOrders(state, db::Engine::PostgreSQL); }
void BM_BareTransaction_PostgreSQL(benchmark::State& state) { bareSaves<BarePq>(state, db::Engine::PostgreSQL, "P"); }

// Counters on the shop server, each on a thread of its own with its own link
// (a link is used by the thread that opened it), each at a POS of its own.
// A round has every counter save its orders at once.
class Counters {
public:
    // One counter's round: saves its orders; why one failed, or empty.
    using Round = std::function<std::string()>;
    // Made on the counter's own thread, for the counter's POS.
    using Opening = std::function<Round(int posNo)>;

    Counters(int count, const Opening& open)
    {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this, open, i] { work(open, i + 1); });
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return ready_ == int(threads_.size()); });
    }
    ~Counters()
    {
        {
            std::lock_guard lock(m_);
            quit_ = true;
        }
        cv_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    // Empty when every order of the round was saved.
    std::string round()
    {
        std::unique_lock lock(m_);
        ++round_;
        done_ = 0;
        cv_.notify_all();
        cv_.wait(lock, [&] { return done_ == int(threads_.size()); });
        return failure_;
    }

private:
    void work(const Opening& open, int posNo)
    {
        Round round;
        std::string failure;
        try {
            round = open(posNo);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        std::unique_lock lock(m_);
        if (!failure.empty())
            failure_ = failure;
        ++ready_;
        cv_.notify_all();
        for (int seen = 0;;) {
            cv_.wait(lock, [&] { return quit_ || round_ != seen; });
            if (quit_)
                return;
            seen = round_;
            lock.unlock();
            failure = round ? round() : failure;
            lock.lock();
            if (!failure.empty())
                failure_ = failure;
            ++done_;
            cv_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex m_;
    std::condition_variable cv_;
    int ready_ = 0, round_ = 0, done_ = 0;
    bool quit_ = false;
    std::string failure_;
};

void countersAtOnce(benchmark::State& state, const Counters::Opening& open)
{
    Counters counters(int(state.range(0)), open);
    for (auto _ : state) {
        const std::string failure = counters.round();
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * kOrdersPerCounter);
}

// The till's save at each counter.
void BM_Counters_PostgreSQL(benchmark::State& state)
{
    Shop* shop = shopFor(db::Engine::PostgreSQL, state);
    if (!shop)
        return;
    countersAtOnce(state, [shop](int posNo) -> Counters::Round {
        std::shared_ptr<TdmDatabase> dm = openCounter(shop->dir.path(), shop->settings, posNo);
        return [shop, dm] {
            for (int k = 0; k < kOrdersPerCounter; ++k)
                if (!saveOne(*dm, shop->order))
                    return "a save failed: " + refusals.first().toStdString();
            return std::string();
        };
    });
}

// The bare transaction at each counter: how far the server lets counters
// that take their numbers from the one numbering row go at once, and how far
// the same writes go without that row.
enum class BareKind { NumberRow, NumberRowTogether, OwnNumbers };

void bareCounters(benchmark::State& state, BareKind kind)
{
    Shop* shop = shopFor(db::Engine::PostgreSQL, state);
    if (!shop)
        return;
    static std::atomic<int> n{0};
    countersAtOnce(state, [shop, kind](int posNo) -> Counters::Round {
        auto bare = std::make_shared<BarePq>(shop->settings);
        auto t = std::make_shared<testsupport::BareOrderSave>(db::Engine::PostgreSQL);
        return [bare, t, posNo, kind] {
            for (int k = 0; k < kOrdersPerCounter; ++k) {
                RunValues v;
                v.docNo = "C" + std::to_string(posNo) + "-" + std::to_string(++n);
                v.posNo = std::to_string(posNo);
                if (kind == BareKind::NumberRowTogether)
                    runBareSaveTogether(*bare, *t, v);
                else
                    runBareSave(*bare, *t, v, kind == BareKind::NumberRow);
            }
            return std::string();
        };
    });
}

void BM_BareCounters_PostgreSQL(benchmark::State& state) { bareCounters(state, BareKind::NumberRow); }
void BM_BareCountersTogether_PostgreSQL(benchmark::State& state) { bareCounters(state, BareKind::NumberRowTogether); }
void BM_BareCountersOwnNumbers_PostgreSQL(benchmark::State& state) { bareCounters(state, BareKind::OwnNumbers); }

#define FIVE_TIMES(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
FIVE_TIMES(BM_SaveOrder_SQLite);
FIVE_TIMES(BM_BareTransaction_SQLite);
FIVE_TIMES(BM_SaveOrder_PostgreSQL);
FIVE_TIMES(BM_BareTransaction_PostgreSQL);
FIVE_TIMES(BM_Counters_PostgreSQL)->ArgName("counters")->Arg(1)->Arg(kCounters)->UseRealTime();
FIVE_TIMES(BM_BareCounters_PostgreSQL)->ArgName("counters")->Arg(1)->Arg(kCounters)->UseRealTime();
FIVE_TIMES(BM_BareCountersTogether_PostgreSQL)->ArgName("counters")->Arg(1)->Arg(kCounters)->UseRealTime();
FIVE_TIMES(BM_BareCountersOwnNumbers_PostgreSQL)->ArgName("counters")->Arg(1)->Arg(kCounters)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    dates::PinLocalTimeZone(); // as the counter program does
    QApplication app(argc, argv);
    ui::installDialogs(&refusals);
    if (!bench::initializeInTurns(argc, argv))
        return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("order save, SQLite: ours / bare", "BM_SaveOrder_SQLite", "BM_BareTransaction_SQLite");
    reporter.printRatio("order save, PostgreSQL: ours / bare", "BM_SaveOrder_PostgreSQL",
                        "BM_BareTransaction_PostgreSQL");
    const testsupport::BareOrderSave bare(db::Engine::PostgreSQL);
    for (const auto* shop : {sqliteShop.get(), pgShop.get()})
        if (shop)
            std::printf("round trips of a save, %s: ours %d (%d statements), bare %lld\n",
                        shop->server ? "PostgreSQL" : "SQLite", shop->roundTrips, shop->statements,
                        static_cast<long long>(bare.statements(kGarments).size()));
    for (const char* who : {"BM_Counters_PostgreSQL", "BM_BareCounters_PostgreSQL",
                            "BM_BareCountersTogether_PostgreSQL", "BM_BareCountersOwnNumbers_PostgreSQL"}) {
        const auto one = reporter.ms.find(std::string(who) + "/counters:1");
        const auto many = reporter.ms.find(std::string(who) + "/counters:" + std::to_string(kCounters));
        if (one != reporter.ms.end() && many != reporter.ms.end() && many->second > 0)
            std::printf("%s, %d counters at once: %.2fx the orders per second of one (goal >= 3x)\n", who, kCounters,
                        kCounters * one->second / many->second);
    }
    benchmark::Shutdown();
    sqliteShop.reset();
    pgShop.reset();
    ui::installDialogs(nullptr);
    return 0;
}
