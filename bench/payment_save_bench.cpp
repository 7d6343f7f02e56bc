// Saving an order of 10 garments through the till's new-order save, on a shop
// that already holds 1 000 000 garment rows of history, against a bare
// transaction that writes the same rows with prepared statements (the same
// pragmas on SQLite; libpq on PostgreSQL). The PostgreSQL pair runs when
// TEST_PG_DSN names a server. The medians of each pair and their ratio are
// printed at the end.
#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"

#include "counter/core/uDatabase.h"
#include "counter/sales/uRecPricing.h"
#include "counter/sales/uSal_PaySave.h"
#include "counter/tables/uSystBas_Clothes.h"
#include "counter/tables/uSystBas_ClothesPrice.h"
#include "counter/tables/uSystSal_Payment.h"
#include "platform/types/DateTime.h"
#include "schema/DemoShop.h"
#include "schema/ShopSchema.h"
#include "tests/support/ShopDb.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr int kGarments = 10;
constexpr int kHistory = 1000000;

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

// The order the save writes, priced from the demo shop's catalogue.
TPayOrder demoOrder(db::Connection& c)
{
    TPayOrder o;
    o.header.nPayType = -1;
    counter::TtBas_ClothesRec kind;
    counter::TtBas_ClothesPriceRec price;
    counter::TtBas_Clothes(c).GetRecord(QStringLiteral("0101"), kind);
    counter::TtBas_ClothesPrice(c).GetRecord(QStringLiteral("0101"), QStringLiteral("01"), price);
    for (int i = 1; i <= kGarments; ++i) {
        const QString tag = QStringLiteral("P-%1").arg(i, 3, 10, QLatin1Char('0'));
        o.lines.push_back(recpricing::NewLine(kind, price, tag, QStringLiteral("一般 ")));
        o.garments.push_back(recpricing::NewGarment(kind, tag, QDateTime::currentDateTime()));
        o.extras.emplace_back();
    }
    return o;
}

// A shop with its history and the data module on it.
struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<testsupport::ShopDb> server; // PostgreSQL only
    db::ConnectionSettings settings;
    std::unique_ptr<TdmDatabase> dm;
    TPayOrder order;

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
        } else {
            settings.file = QDir(dir.path()).filePath(QStringLiteral("data.db"));
            db::Connection c;
            if (!c.create(settings))
                throw std::runtime_error("cannot create the shop file");
            schema::createShopDatabase(c);
            schema::fillDemoShop(c);
            fillHistory(c);
        }
        dm = std::make_unique<TdmDatabase>(dir.path());
        if (!dm->adoCnn.open(settings))
            throw std::runtime_error("cannot open the shop");
        dm->PosNo = schema::kDemoPosNo;
        dm->ShopNo = QString::fromLatin1(schema::kDemoShopNo);
        dm->OperatorID = QString::fromLatin1(schema::kDemoOperatorId);
        dm->LoadAllSettings();
        order = demoOrder(dm->adoCnn);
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
        TSalPaySave save(*shop->dm);
        save.order = shop->order;
        save.amounts.totals = paycalc::OrderTotals(std::as_const(save.order).LinePointers(), 0, {});
        save.amounts.cash = save.amounts.totals.linesAndExtras();
        save.planDate = QDateTime::currentDateTime();
        if (!save.SaveNewOrder()) {
            state.SkipWithError("the save failed");
            return;
        }
    }
}

// The statements of the bare transaction, in the texts the table classes use.
struct BareStatements {
    QString docSetRead = QStringLiteral("select nSuffixStart from tSys_DocSet");
    QString docSetWrite = QStringLiteral("update tSys_DocSet set nSuffixStart=nSuffixStart+1");
    QString header = counter::TtSal_RecMast::Definition().schema.insertText();
    QString garment = counter::TtSal_Clothes::Definition().schema.insertText();
    QString line = counter::TtSal_RecDetl::Definition().schema.insertText();
    QString drawer = QStringLiteral("update tSal_MoneyBox set cCash=cCash+:cCash where nPosNo=:nPosNo");
    QString payment = counter::TtSal_Payment::Definition().schema.insertText();
};

// The value of a parameter: the keys of the row, 0 for numbers, empty text,
// no date.
QByteArray valueOf(const QString& name, const QString& docNo, const QString& seqNo, bool& isNull)
{
    isNull = false;
    if (name == QStringLiteral("sDocNo"))
        return docNo.toUtf8();
    if (name == QStringLiteral("sSeqNo"))
        return seqNo.toUtf8();
    if (name == QStringLiteral("nIndexNo") || name == QStringLiteral("nPosNo") || name == QStringLiteral("nClothesQty"))
        return "1";
    if (name.startsWith(u"dt")) {
        isNull = true;
        return {};
    }
    if (name.startsWith(u's'))
        return "";
    return "0";
}

struct SqliteBare {
    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> stmts;
    explicit SqliteBare(const QString& file)
    {
        if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
            throw std::runtime_error("cannot open");
        sqlite3_busy_timeout(db, 5000);
        // The pragmas of the system's own connection: a committed sale is
        // synced to disk in both.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
    }
    ~SqliteBare()
    {
        for (sqlite3_stmt* s : stmts)
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    sqlite3_stmt* prepare(const QString& sql)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        stmts.push_back(s);
        return s;
    }
    void run(sqlite3_stmt* s, const QString& docNo, const QString& seqNo)
    {
        sqlite3_reset(s);
        for (int i = 1; i <= sqlite3_bind_parameter_count(s); ++i) {
            const QString name = QString::fromUtf8(sqlite3_bind_parameter_name(s, i)).mid(1);
            bool isNull = false;
            const QByteArray v = valueOf(name, docNo, seqNo, isNull);
            if (isNull)
                sqlite3_bind_null(s, i);
            else
                sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    void exec(const char* sql)
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
};

void BM_SaveOrder_SQLite(benchmark::State& state) { saveOrders(state, db::Engine::SQLite); }

void BM_BareTransaction_SQLite(benchmark::State& state)
{
    Shop* shop = shopFor(db::Engine::SQLite, state);
    if (!shop)
        return;
    SqliteBare bare(shop->settings.file);
    const BareStatements t;
    sqlite3_stmt* docRead = bare.prepare(t.docSetRead);
    sqlite3_stmt* docWrite = bare.prepare(t.docSetWrite);
    sqlite3_stmt* header = bare.prepare(t.header);
    sqlite3_stmt* garment = bare.prepare(t.garment);
    sqlite3_stmt* line = bare.prepare(t.line);
    sqlite3_stmt* drawer = bare.prepare(t.drawer);
    sqlite3_stmt* payment = bare.prepare(t.payment);
    static int n = 0;
    for (auto _ : state) {
        const QString docNo = QStringLiteral("S%1").arg(++n, 8, 10, QLatin1Char('0'));
        bare.exec("BEGIN IMMEDIATE");
        bare.run(docRead, docNo, {});
        bare.run(docWrite, docNo, {});
        bare.run(header, docNo, {});
        for (int i = 1; i <= kGarments; ++i) {
            const QString seq = docNo + QStringLiteral("-%1").arg(i, 3, 10, QLatin1Char('0'));
            bare.run(garment, docNo, seq);
            bare.run(line, docNo, seq);
        }
        bare.run(drawer, docNo, {});
        bare.run(payment, docNo, {});
        bare.exec("COMMIT");
    }
}

void BM_SaveOrder_PostgreSQL(benchmark::State& state) { saveOrders(state, db::Engine::PostgreSQL); }

void BM_BareTransaction_PostgreSQL(benchmark::State& state)
{
    Shop* shop = shopFor(db::Engine::PostgreSQL, state);
    if (!shop)
        return;
    const db::ConnectionSettings& s = shop->settings;
    const QString conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5 options='-c search_path=%6'")
                                 .arg(s.host)
                                 .arg(s.port)
                                 .arg(s.database, s.user, s.password, s.searchPath);
    PGconn* pg = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(pg) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(pg));
        PQfinish(pg);
        return;
    }
    struct Prepared {
        QString name;
        QStringList params;
    };
    const BareStatements t;
    auto prepare = [&](const QString& name, QString sql) {
        Prepared p{name, {}};
        static const QRegularExpression param(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
        QString out;
        qsizetype last = 0;
        for (auto it = param.globalMatch(sql); it.hasNext();) {
            const auto m = it.next();
            out += sql.mid(last, m.capturedStart() - last);
            p.params << m.captured(1);
            out += QStringLiteral("$%1").arg(p.params.size());
            last = m.capturedEnd();
        }
        out += sql.mid(last);
        PGresult* r = PQprepare(pg, name.toUtf8().constData(), out.toUtf8().constData(), 0, nullptr);
        PQclear(r);
        return p;
    };
    auto run = [&](const Prepared& p, const QString& docNo, const QString& seqNo) {
        std::vector<QByteArray> values;
        std::vector<const char*> ptrs;
        for (const QString& name : p.params) {
            bool isNull = false;
            values.push_back(valueOf(name, docNo, seqNo, isNull));
            ptrs.push_back(isNull ? nullptr : values.back().constData());
        }
        for (size_t i = 0; i < ptrs.size(); ++i)
            if (ptrs[i])
                ptrs[i] = values[i].constData();
        PGresult* r =
            PQexecPrepared(pg, p.name.toUtf8().constData(), int(ptrs.size()), ptrs.data(), nullptr, nullptr, 0);
        const ExecStatusType st = PQresultStatus(r);
        PQclear(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            throw std::runtime_error(PQerrorMessage(pg));
    };
    auto exec = [&](const char* sql) { PQclear(PQexec(pg, sql)); };
    const Prepared docRead = prepare("docRead", t.docSetRead + QStringLiteral(" for update"));
    const Prepared docWrite = prepare("docWrite", t.docSetWrite);
    const Prepared header = prepare("header", t.header);
    const Prepared garment = prepare("garment", t.garment);
    const Prepared line = prepare("line", t.line);
    const Prepared drawer = prepare("drawer", t.drawer);
    const Prepared payment = prepare("payment", t.payment);
    static int n = 0;
    for (auto _ : state) {
        const QString docNo = QStringLiteral("P%1").arg(++n, 8, 10, QLatin1Char('0'));
        exec("BEGIN");
        run(docRead, docNo, {});
        run(docWrite, docNo, {});
        run(header, docNo, {});
        for (int i = 1; i <= kGarments; ++i) {
            const QString seq = docNo + QStringLiteral("-%1").arg(i, 3, 10, QLatin1Char('0'));
            run(garment, docNo, seq);
            run(line, docNo, seq);
        }
        run(drawer, docNo, {});
        run(payment, docNo, {});
        exec("COMMIT");
    }
    PQfinish(pg);
}

BENCHMARK(BM_SaveOrder_SQLite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareTransaction_SQLite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveOrder_PostgreSQL)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareTransaction_PostgreSQL)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    dates::PinLocalTimeZone(); // as the counter program does
    QApplication app(argc, argv);
    bench::initializeInTurns(argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("order save, SQLite: ours / bare", "BM_SaveOrder_SQLite", "BM_BareTransaction_SQLite");
    reporter.printRatio("order save, PostgreSQL: ours / bare", "BM_SaveOrder_PostgreSQL",
                        "BM_BareTransaction_PostgreSQL");
    benchmark::Shutdown();
    sqliteShop.reset();
    pgShop.reset();
    return 0;
}
