// Member lookups, the main window's lists and the day numbers on a shop
// database of 10 000, 100 000 and 1 000 000 members (with as many garments
// and card journal rows), on SQLite and, when TEST_PG_DSN is set, on
// PostgreSQL.
//
// Each figure runs twice on the same data in the same run: through the
// system's code, and through a bare client (sqlite3 or libpq, each statement
// prepared once) sending the same statements and reading the same columns.
// At the end the medians, their ratio and the goal of each figure are printed,
// and the growth of every figure with a goal from the smallest size to the
// largest.
//
// The data is generated when a size is first needed, in a temporary folder
// (SQLite) or a schema of its own (PostgreSQL), and removed at the end. With
// BENCH_DATA_DIR set, the SQLite files and the PostgreSQL schemas are kept and
// used again by the next run. BENCH_SIZES ("10000,100000,1000000") chooses
// the sizes.
#include <benchmark/benchmark.h>

#include "bench/BareClients.h"

#include "counter/core/uMainLists.h"
#include "counter/core/uMainQueries.h"
#include "counter/tables/TextSearch.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_CardExchange.h"
#include "counter/tables/uSystCst_Customer.h"
#include "platform/db/Connection.h"
#include "platform/types/DateTime.h"
#include "schema/ShopSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using db::Engine;

// The fixed "now" of the generated shop: open orders fall due around it.
const QDateTime kNow(QDate(2025, 6, 10), QTime(10, 0));
const QString kShop = QStringLiteral("0001");
constexpr int kProbes = 16; // members looked up in turn
constexpr int kCustomersPerDay = 900;
constexpr int kJournalPerDay = 1000;
constexpr int kGarmentsPerOrder = 4;
constexpr int kOpenOrders = 400;
// Kept data (BENCH_DATA_DIR) of another version of the generation is made anew.
constexpr int kDataVersion = 2;

// ---------------------------------------------------------------------------
// Data generation, written once with the few engine differences below.

struct Gen {
    Engine e;
    QString series(qint64 n) const
    {
        return e == Engine::SQLite
                   ? QStringLiteral("with recursive s(i) as (select 1 union all select i+1 from s where i < %1) ")
                         .arg(n)
                   : QString();
    }
    QString from(qint64 n) const
    {
        return e == Engine::SQLite ? QStringLiteral(" from s")
                                   : QStringLiteral(" from generate_series(1::bigint, %1::bigint) as s(i)").arg(n);
    }
    QString pad(const QString& x, int w) const
    {
        return e == Engine::SQLite ? QStringLiteral("substr('0000000000' || (%1), -%2)").arg(x).arg(w)
                                   : QStringLiteral("lpad((%1)::text, %2, '0')").arg(x).arg(w);
    }
    // "yymmdd" of 2015-01-01 plus a number of days.
    QString dayCode(const QString& days) const
    {
        return e == Engine::SQLite
                   ? QStringLiteral("substr(strftime('%Y%m%d', '2015-01-01', '+' || (%1) || ' days'), 3)").arg(days)
                   : QStringLiteral("to_char(date '2015-01-01' + (%1)::int, 'YYMMDD')").arg(days);
    }
    // A date-time in the stored form: base plus a number of minutes.
    QString moment(const char* base, const QString& minutes) const
    {
        return e == Engine::SQLite
                   ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%S.000', '%1', '+' || (%2) || ' minutes')")
                         .arg(base, minutes)
                   : QStringLiteral("(timestamp '%1' + (%2) * interval '1 minute')").arg(base, minutes);
    }
};

QString nameOf(const QString& i)
{
    return QStringLiteral(
               "substr('王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗', cast((%1) % 20 + 1 as integer), 1) || "
               "substr('伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂', cast(((%1) / 20) % 26 + 1 as integer), 1) || "
               "substr('华文建国志海红玉春金', cast(((%1) / 520) % 10 + 1 as integer), 1)")
        .arg(i);
}

// Every hundredth card (from the fiftieth on) is a company's: three of
// twenty characters picked by its number, then the tail most company names
// share, so the last characters of a name are in many cards while the whole
// name is in a card or two.
constexpr int kCompanyEvery = 100;
constexpr int kCompanyAt = 50;
QString cardNameOf(const QString& i)
{
    QStringList picks;
    for (int weight : {1, 20, 400})
        picks << QStringLiteral("substr('恒泰鑫盛达兴隆昌富瑞祥安宏远德丰嘉和永新', "
                                "cast(((%1) / %2 / %3) % 20 + 1 as integer), 1)")
                     .arg(i)
                     .arg(kCompanyEvery)
                     .arg(weight);
    return QStringLiteral("case when (%1) % %2 = %3 then %4 || '科技有限公司' else %5 end")
        .arg(i)
        .arg(kCompanyEvery)
        .arg(kCompanyAt)
        .arg(picks.join(QStringLiteral(" || ")), nameOf(i));
}

QString telOf(const Gen& g, const QString& i)
{
    return QStringLiteral("'1' || (3 + (%1) % 7) || ").arg(i) +
           g.pad(QStringLiteral("((%1) * 48271) % 1000000000").arg(i), 9);
}

QString cardNoOf(const Gen& g, const QString& i) { return QStringLiteral("'M' || ") + g.pad(i, 7); }

QString customerNoOf(const Gen& g, const QString& i)
{
    return QStringLiteral("'%1' || ").arg(kShop) + g.dayCode(QStringLiteral("(%1) / %2").arg(i).arg(kCustomersPerDay)) +
           QStringLiteral(" || ") + g.pad(QStringLiteral("(%1) % %2 + 1").arg(i).arg(kCustomersPerDay), 3);
}

void generate(db::Connection& c, qint64 n)
{
    const Gen g{c.engine()};
    const qint64 orders = n / kGarmentsPerOrder;
    const QString i = QStringLiteral("i");
    c.exec(QStringLiteral("insert into tCst_CardType(nTypeNo,sTypeName) values(1,'金卡'),(2,'银卡'),(3,'普通卡')"));
    c.exec(
        g.series(n) +
        QStringLiteral("insert into tCst_Customer(sNo,sName,nSex,dtBirthDay,sAddress,sTel1,dtRegDate,nUpLoad,nSmsMk) "
                       "select %1, %2, i % 2, %3, '深圳市福田区' || i || '号', %4, %5, 1, 0")
            .arg(customerNoOf(g, i), nameOf(i), g.moment("2000-01-01", QStringLiteral("((i * 7919) % 366) * 1440")),
                 telOf(g, i), g.moment("2015-01-01", QStringLiteral("i * 3"))) +
        g.from(n));
    c.exec(g.series(n) +
           QStringLiteral("insert into tCst_Card(sCardNo,nCardType,cCardCost,cInputCash,cFreeCost,nICCard,sCstNo,"
                          "sCstName,sTel,sShopNo,dtRegDate,nValid,nUpLoad,nValue) "
                          "select %1, 1 + i % 3, 10, i % 1000, 0, 1, %2, %3, %4, '%5', %6, "
                          "case when i % 50 = 0 then 0 else 1 end, 1, i % 500")
               .arg(cardNoOf(g, i), customerNoOf(g, i), cardNameOf(i), telOf(g, i), kShop,
                    g.moment("2015-01-01", QStringLiteral("i * 3"))) +
           g.from(n));
    // Orders of the last years; all handed out but the last kOpenOrders, which
    // fall due from a day before now to a day after.
    c.exec(g.series(orders) +
           QStringLiteral("insert into tSal_RecMast(sDocNo,dtYmd,sCstName,nClothesQty,dtPlanDate,nIsClose) "
                          "select 'D' || %1, %2, %3, %4, "
                          "case when i > %5 then %6 else %7 end, case when i > %5 then 0 else 1 end")
               .arg(g.pad(i, 8), g.moment("2019-01-01", QStringLiteral("i * 3")), nameOf(i))
               .arg(kGarmentsPerOrder)
               .arg(orders - kOpenOrders)
               .arg(g.moment("2025-06-09 10:00:00", QStringLiteral("(i - %1) * 7").arg(orders - kOpenOrders)),
                    g.moment("2019-01-04", QStringLiteral("i * 3"))) +
           g.from(orders));
    c.exec(g.series(n) +
           QStringLiteral(
               "insert into tSal_Clothes(sDocNo,sSeqNo,sClothesName,nHangFlag,nTakeFlag) "
               "select 'D' || %1, 'T' || %2, substr('西装衬衫大衣裤子裙子毛衣', cast((i % 6) * 2 + 1 as integer), 2), "
               "case when (i - 1) / %3 >= %4 and i % 3 <> 0 then 0 else 1 end, 0")
               .arg(g.pad(QStringLiteral("(i - 1) / %1 + 1").arg(kGarmentsPerOrder), 8), g.pad(i, 9))
               .arg(kGarmentsPerOrder)
               .arg(orders - kOpenOrders) +
           g.from(n));
    c.exec(g.series(n) +
           QStringLiteral("insert into tCst_CardExchange(sCardNo,nCardType,cCashPay,nInputType,cFreeCost,dtYmd,nFlag,"
                          "cLeftAmt,sExchID,sNewShopNo,sShopNo,nPos,nUpLoad,cCardAmt,cCash,cCredit) "
                          "select %1, 1, 20, 0, 0, %2, 2, 100, '%3' || %4 || %5, '%3', '%3', 1, 1, 0, 0, 0")
               .arg(cardNoOf(g, QStringLiteral("(i * 7) % %1 + 1").arg(n)), g.moment("2015-01-01", QStringLiteral("i")),
                    kShop, g.dayCode(QStringLiteral("(i - 1) / %1").arg(kJournalPerDay)),
                    g.pad(QStringLiteral("(i - 1) % %1 + 1").arg(kJournalPerDay), 6)) +
           g.from(n));
}

// The search indexes are dropped before the rows come and built over them after.
void dropSearchIndexes(db::Connection& c)
{
    if (c.engine() == Engine::SQLite) {
        for (const char* suffix : {"_ai", "_ad", "_au"})
            c.exec(QStringLiteral("drop trigger tCst_Card_Search%1").arg(QLatin1String(suffix)));
        c.exec(QStringLiteral("drop table tCst_Card_Search"));
        return;
    }
    for (const char* col : {"sCardNo", "sCstName", "sTel"})
        c.exec(QStringLiteral("drop index if exists ix_tCst_Card_%1_trgm").arg(QLatin1String(col)));
}

using bench::BareClient;
using bench::BarePostgres;
using bench::BareSqlite;
using bench::die;

// ---------------------------------------------------------------------------
// One generated shop database of one size on one engine.

QString pgDsn() { return qEnvironmentVariable("TEST_PG_DSN"); }

db::ConnectionSettings pgSettings()
{
    db::ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    for (const QString& part : pgDsn().split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        const QString key = part.left(eq), value = part.mid(eq + 1);
        if (key == u"host")
            s.host = value;
        else if (key == u"port")
            s.port = value.toInt();
        else if (key == u"dbname")
            s.database = value;
        else if (key == u"user")
            s.user = value;
        else if (key == u"password")
            s.password = value;
    }
    return s;
}

struct Probe {
    QString tel, lastFour, name;
    QString company; // the name of a company's card near the probed one
};

class Shop {
public:
    Shop(Engine e, qint64 n) : engine_(e), n_(n)
    {
        const QString keepDir = qEnvironmentVariable("BENCH_DATA_DIR");
        keep_ = !keepDir.isEmpty();
        const QString tag = QStringLiteral("bench_shop_%1").arg(n);
        db::ConnectionSettings s;
        if (e == Engine::SQLite) {
            const QString dir = keep_ ? keepDir : tmp_.path();
            QDir().mkpath(dir);
            s.file = QDir(dir).filePath(tag + QStringLiteral(".db"));
        } else {
            s = pgSettings();
            schema_ = tag;
            s.searchPath = schema_;
        }
        // Data kept by an earlier run is used again when it is whole; what a
        // run left half-made or did not remove is made anew.
        const bool exists = e == Engine::SQLite ? QFileInfo::exists(s.file) : schemaExists();
        const bool reuse = exists && keep_ && ready(s);
        if (exists && !reuse) {
            std::fprintf(stderr, "removing %s, left by an earlier run\n", qPrintable(tag));
            remove(s);
        }
        if (!reuse)
            build(s);
        conn_ = std::make_unique<db::Connection>();
        if (!conn_->open(s))
            die("cannot open the benchmark database: " + conn_->lastError().toStdString());
        if (reuse)
            schema::ensureShopIndexes(*conn_); // kept data gets the indexes of this version
        if (e == Engine::SQLite)
            bare_ = std::make_unique<BareSqlite>(s.file);
        else
            bare_ = std::make_unique<BarePostgres>(pgDsn(), schema_);
        card_ = std::make_unique<counter::TtCst_Card>(*conn_);
        customers_ = std::make_unique<counter::TtCst_Customer>(*conn_);
        journal_ = std::make_unique<counter::TtCst_CardExchange>(*conn_);
        auto cardColumn = [&](const char* column, qint64 i) {
            return conn_
                ->scalar(QStringLiteral("select %1 from tCst_Card where sCardNo = :n").arg(QLatin1String(column)),
                         {{"n", QStringLiteral("M%1").arg(i, 7, 10, QLatin1Char('0'))}})
                .toString();
        };
        for (int k = 0; k < kProbes; ++k) {
            const qint64 i = 1 + (n_ * (k * 61 + 7)) / (kProbes * 61 + 11);
            qint64 company = i - i % kCompanyEvery + kCompanyAt;
            if (company > n_)
                company -= kCompanyEvery;
            const QString tel = cardColumn("sTel", i);
            probes_.push_back({tel, tel.right(4), cardColumn("sCstName", i), cardColumn("sCstName", company)});
        }
        // Every figure once before timing, so the first one measured does not
        // pay for bringing the file's pages in.
        for (const Probe& p : probes_) {
            counter::TtCst_CardRec r;
            card_->FindByTel(p.lastFour, r);
            card_->FindByName(p.name, r);
            card_->FindByName(p.company, r);
            FindMembers(*conn_, p.tel);
        }
        LoadBirthdays(*conn_, mainwindow::BirthdayRanges(QDate(2025, 12, 20), 7));
        LoadDueGarments(*conn_, kNow, 8);
    }
    ~Shop()
    {
        card_.reset();
        customers_.reset();
        journal_.reset();
        bare_.reset();
        conn_.reset();
        if (engine_ == Engine::PostgreSQL && !keep_)
            admin(QStringLiteral("drop schema %1 cascade").arg(schema_));
    }

    db::Connection& conn() { return *conn_; }
    BareClient& bare() { return *bare_; }
    counter::TtCst_Card& card() { return *card_; }
    counter::TtCst_Customer& customers() { return *customers_; }
    counter::TtCst_CardExchange& journal() { return *journal_; }
    const Probe& probe(int k) const { return probes_[static_cast<size_t>(k % kProbes)]; }
    // A day that has numbers already, and the last day the journal reaches.
    QDateTime customerDay() const
    {
        return QDateTime(QDate(2015, 1, 1).addDays(n_ / kCustomersPerDay / 2), QTime(9, 0));
    }
    QDateTime journalDay() const
    {
        return QDateTime(QDate(2015, 1, 1).addDays((n_ - 1) / kJournalPerDay), QTime(9, 0));
    }

private:
    // Whether the data was made to the end, by this version of the generation.
    static bool ready(const db::ConnectionSettings& s)
    {
        db::Connection c;
        if (!c.open(s))
            return false;
        try {
            return c.scalar(QStringLiteral("select n from bench_ready")).toInt() == kDataVersion;
        } catch (const db::Error&) {
            return false;
        }
    }
    void remove(const db::ConnectionSettings& s)
    {
        if (engine_ == Engine::PostgreSQL) {
            admin(QStringLiteral("drop schema if exists %1 cascade").arg(schema_));
            return;
        }
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(s.file + QLatin1String(suffix));
    }
    bool schemaExists()
    {
        db::Connection a;
        if (!a.open(pgSettings()))
            die("cannot reach TEST_PG_DSN: " + a.lastError().toStdString());
        return a
            .scalar(QStringLiteral("select 1 from information_schema.schemata where schema_name = :s"),
                    {{"s", schema_}})
            .isValid();
    }
    void admin(const QString& sql)
    {
        db::Connection a;
        if (!a.open(pgSettings()))
            die("cannot reach TEST_PG_DSN: " + a.lastError().toStdString());
        a.exec(sql);
    }
    // Makes the data on a link of its own, without the time limits of a
    // counter's statements: a generating statement runs for minutes. What a
    // failure leaves half-made is removed.
    void build(const db::ConnectionSettings& s)
    {
        std::fprintf(stderr, "generating %lld members on %s...\n", static_cast<long long>(n_),
                     engine_ == Engine::SQLite ? "SQLite" : "PostgreSQL");
        db::ConnectionSettings unlimited = s;
        unlimited.watchdogMs = 0;
        unlimited.statementTimeoutMs = 0;
        std::string failure;
        {
            db::Connection c;
            if (engine_ == Engine::PostgreSQL)
                admin(QStringLiteral("create schema %1").arg(schema_));
            if (!(engine_ == Engine::SQLite ? c.create(unlimited) : c.open(unlimited)))
                failure = c.lastError().toStdString();
            else
                try {
                    fill(c);
                } catch (const std::exception& e) {
                    failure = e.what();
                }
        }
        if (!failure.empty()) {
            remove(s);
            die("generating the benchmark data failed: " + failure);
        }
        std::fprintf(stderr, "done.\n");
    }
    void fill(db::Connection& c)
    {
        if (engine_ == Engine::SQLite)
            c.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        schema::createShopDatabase(c);
        dropSearchIndexes(c);
        {
            db::Transaction tx(c);
            generate(c, n_);
            if (!tx.commit())
                throw std::runtime_error(tx.failure().toStdString());
        }
        schema::ensureShopIndexes(c);
        // PostgreSQL: as the server's own vacuum leaves a table after a bulk
        // load (statistics, and the pages marked for index-only reads).
        c.exec(engine_ == Engine::SQLite ? QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")
                                         : QStringLiteral("vacuum analyze"));
        if (engine_ == Engine::SQLite)
            c.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        c.exec(QStringLiteral("create table bench_ready (n integer)"));
        c.exec(QStringLiteral("insert into bench_ready(n) values(:n)"), {{"n", kDataVersion}});
    }

    Engine engine_;
    qint64 n_;
    bool keep_ = false;
    QTemporaryDir tmp_;
    QString schema_;
    std::unique_ptr<db::Connection> conn_;
    std::unique_ptr<BareClient> bare_;
    std::unique_ptr<counter::TtCst_Card> card_;
    std::unique_ptr<counter::TtCst_Customer> customers_;
    std::unique_ptr<counter::TtCst_CardExchange> journal_;
    std::vector<Probe> probes_;
};

// One shop at a time: the next size or engine replaces it.
std::unique_ptr<Shop> current;
std::pair<Engine, qint64> currentKey{Engine::SQLite, 0};

Shop& shop(Engine e, qint64 n)
{
    if (!current || currentKey != std::make_pair(e, n)) {
        current.reset();
        current = std::make_unique<Shop>(e, n);
        currentKey = {e, n};
    }
    return *current;
}

// ---------------------------------------------------------------------------
// The figures, each through the system's code and bare.

// The page the birthday list reads, valid cards only, from the start of a range.
const QString kBirthdaySql = QStringLiteral("select c1.sName,c2.sCardNo,t.sTypeName,c1.sTel1,c1.dtBirthDay,c1.sAddress "
                                            " from (tCst_Customer c1 inner join tCst_Card c2 on c1.sNo=c2.sCstNo) "
                                            " inner join tCst_CardType t on c2.nCardType = t.nTypeNo "
                                            " where c1.dtBirthDay >=:dtStart and c1.dtBirthDay<=:dtEnd "
                                            " and c2.nValid = 1  order by c1.dtBirthDay, c2.sCardNo limit :nRows");
constexpr int kBirthdayScreen = 100; // the rows the window shows at once
const QString kDueSelect =
    QStringLiteral("Select  m.sDocNo,nClothesQty,dtYmd,dtPlanDate,d.sSeqNo,d.sClothesName from tSal_RecMast m "
                   " left join tSal_Clothes d on m.sDocNo = d.sDocNo ");
const QDate kBirthdayToday(2025, 12, 20); // the range runs over the turn of the year
constexpr int kDueHours = 8;

// The rowids a probe of the search index finds, read by the bare client.
QList<qint64> probedBare(BareClient& b, const db::Where& probe)
{
    std::vector<std::string> ids;
    b.run(probe.text, probe.params, -1, &ids);
    QList<qint64> probed;
    for (const std::string& id : ids)
        probed << std::stoll(id);
    return probed;
}

// The main window's search: every card holding the text, in number order.
QString cardSearchSql(BareClient& b, const db::Dialect& d, const QStringList& columns, const QString& text,
                      db::Params& params)
{
    const db::Where w = tables::ContainsTextEveryRow(d, counter::TtCst_Card::Definition().schema, columns, text,
                                                     [&](const db::Where& probe) { return probedBare(b, probe); });
    params = w.params;
    return QStringLiteral("select sCardNo,sCstName from tCst_Card where ") + w.text +
           QStringLiteral(" order by sCardNo");
}

// The first card holding the text in one column, as the card lookups read
// it: the search index asked first, then the card. Returns the rows read.
int firstCardBare(BareClient& b, const db::Dialect& d, const QString& column, const QString& text)
{
    const tables::TableSchema& cards = counter::TtCst_Card::Definition().schema;
    const db::Where w =
        tables::FirstRowsWhere(d, cards, {column}, text, [&](const db::Where& probe) { return probedBare(b, probe); });
    return b.run(cards.selectText() + QStringLiteral(" where ") + w.text + QStringLiteral(" order by sCardNo") +
                     d.limit(1),
                 w.params, 1);
}

enum class Figure {
    Tel,
    LastFour,
    Name,
    CompanyName,
    MainSearch,
    MainSearchCompany,
    BirthdaysFirst,
    BirthdaysAll,
    Due,
    CustomerNo,
    ExchID
};

struct FigureInfo {
    const char* name;
    double goal100k, goal1m; // milliseconds; 0: no goal at that size
};

const std::map<Figure, FigureInfo> kFigures{
    {Figure::Tel, {"FindByTel", 5, 10}},
    {Figure::LastFour, {"FindByTel_last4", 5, 10}},
    {Figure::Name, {"FindByName", 5, 10}},
    // A name whose last characters many cards share, the whole of it a few.
    {Figure::CompanyName, {"FindByName_company", 5, 10}},
    {Figure::MainSearch, {"MainSearch", 5, 10}},
    {Figure::MainSearchCompany, {"MainSearch_company", 5, 10}},
    // The birthday list's first screen is what the window waits for; the whole
    // list is read after it, page by page, while the window stays responsive.
    {Figure::BirthdaysFirst, {"Birthdays7DaysFirst", 0, 20}},
    {Figure::BirthdaysAll, {"Birthdays7DaysAll", 0, 0}},
    {Figure::Due, {"DueList", 0, 20}},
    {Figure::CustomerNo, {"NextCustomerNo", 0, 1}},
    {Figure::ExchID, {"NextExchID", 0, 1}},
};

// The ranges the birthday list runs over, one statement each.
std::vector<db::Params> birthdayParams()
{
    std::vector<db::Params> out;
    for (const auto& [start, end] : mainwindow::BirthdayRanges(kBirthdayToday, 7))
        out.push_back({{"dtStart", QDateTime(start, QTime(0, 0))},
                       {"dtEnd", QDateTime(end, QTime(23, 59, 59, 999))},
                       {"nRows", 0}});
    return out;
}

void runOurs(benchmark::State& state, Figure f, Shop& s)
{
    db::Connection& c = s.conn();
    int k = 0;
    size_t rows = 0;
    std::optional<db::Transaction> tx;
    if (f == Figure::CustomerNo || f == Figure::ExchID)
        tx.emplace(c); // numbers are taken inside the writing transaction, under its lock
    for (auto _ : state) {
        const Probe& p = s.probe(k++);
        counter::TtCst_CardRec r;
        switch (f) {
        case Figure::Tel: rows += s.card().FindByTel(p.tel, r); break;
        case Figure::LastFour: rows += s.card().FindByTel(p.lastFour, r); break;
        case Figure::Name: rows += s.card().FindByName(p.name, r); break;
        case Figure::CompanyName: rows += s.card().FindByName(p.company, r); break;
        case Figure::MainSearch: rows += FindMembers(c, p.tel).size(); break;
        case Figure::MainSearchCompany: rows += FindMembers(c, p.company).size(); break;
        case Figure::BirthdaysFirst:
            rows += TBirthdayPages(c, mainwindow::BirthdayRanges(kBirthdayToday, 7)).next(kBirthdayScreen).size();
            break;
        case Figure::BirthdaysAll:
            rows += LoadBirthdays(c, mainwindow::BirthdayRanges(kBirthdayToday, 7)).size();
            break;
        case Figure::Due: rows += LoadDueGarments(c, kNow, kDueHours).size(); break;
        case Figure::CustomerNo: benchmark::DoNotOptimize(s.customers().NextCustomerNo(kShop, s.customerDay())); break;
        case Figure::ExchID: benchmark::DoNotOptimize(s.journal().NextExchID(kShop, s.journalDay())); break;
        }
    }
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

// The statements the system's code sends for a figure, sent bare.
void runBare(benchmark::State& state, Figure f, Shop& s)
{
    db::Connection& c = s.conn();
    BareClient& b = s.bare();
    const bool pg = c.engine() == Engine::PostgreSQL;
    const QString dayNumber = QStringLiteral("select max(%1) as MaxNo from %2 where %1 >= :lo and %1 <= :hi");
    auto range = [](const QString& prefix, int digits) {
        return db::Params{{"lo", prefix + QString(digits, u'0')}, {"hi", prefix + QString(digits, u'9')}};
    };
    const std::vector<db::Params> birthdays = birthdayParams();
    if (f == Figure::CustomerNo || f == Figure::ExchID)
        b.exec(pg ? "begin" : "begin immediate");
    int k = 0;
    size_t rows = 0;
    for (auto _ : state) {
        const Probe& p = s.probe(k++);
        db::Params params;
        switch (f) {
        case Figure::Tel: rows += firstCardBare(b, c.dialect(), QStringLiteral("sTel"), p.tel); break;
        case Figure::LastFour: rows += firstCardBare(b, c.dialect(), QStringLiteral("sTel"), p.lastFour); break;
        case Figure::Name: rows += firstCardBare(b, c.dialect(), QStringLiteral("sCstName"), p.name); break;
        case Figure::CompanyName: rows += firstCardBare(b, c.dialect(), QStringLiteral("sCstName"), p.company); break;
        case Figure::MainSearch:
        case Figure::MainSearchCompany: {
            const QString sql = cardSearchSql(
                b, c.dialect(), {QStringLiteral("sCardNo"), QStringLiteral("sCstName"), QStringLiteral("sTel")},
                f == Figure::MainSearch ? p.tel : p.company, params);
            rows += b.run(sql, params);
            break;
        }
        case Figure::BirthdaysFirst: {
            int got = 0;
            for (db::Params bp : birthdays) {
                if (got == kBirthdayScreen)
                    break;
                db::SetParam(bp, QStringLiteral("nRows"), kBirthdayScreen - got);
                got += b.run(kBirthdaySql, bp);
            }
            rows += static_cast<size_t>(got);
            break;
        }
        case Figure::BirthdaysAll:
            for (db::Params bp : birthdays) {
                db::SetParam(bp, QStringLiteral("nRows"), std::numeric_limits<int>::max());
                rows += b.run(kBirthdaySql, bp);
            }
            break;
        case Figure::Due:
            rows += b.run(kDueSelect + QStringLiteral(" where nIsClose = 0 and d.nHangFlag=0 and dtPlanDate<:dtNow "
                                                      "order by dtPlanDate"),
                          {{"dtNow", kNow}});
            rows += b.run(kDueSelect +
                              QStringLiteral(" where nIsClose = 0 and d.nHangFlag=0 "
                                             " and dtPlanDate<=:dtEnd and dtPlanDate>=:dtStart order by dtPlanDate"),
                          {{"dtEnd", kNow.addSecs(3600LL * kDueHours)}, {"dtStart", kNow}});
            break;
        case Figure::CustomerNo:
            if (pg)
                b.exec("select pg_advisory_xact_lock(hashtext('numbers:tCst_Customer'))");
            rows += b.run(dayNumber.arg(QStringLiteral("sNo"), QStringLiteral("tCst_Customer")),
                          range(kShop + s.customerDay().toString(QStringLiteral("yyMMdd")), 3));
            break;
        case Figure::ExchID:
            if (pg)
                b.exec("select pg_advisory_xact_lock(hashtext('numbers:tCst_CardExchange'))");
            rows += b.run(dayNumber.arg(QStringLiteral("sExchID"), QStringLiteral("tCst_CardExchange")),
                          range(kShop + s.journalDay().toString(QStringLiteral("yyMMdd")), 6));
            break;
        }
    }
    if (f == Figure::CustomerNo || f == Figure::ExchID)
        b.exec("rollback");
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

// ---------------------------------------------------------------------------
// The closing table: medians, ratios and goals.

struct Key {
    std::string figure, engine;
    qint64 size;
    bool operator<(const Key& o) const { return std::tie(engine, size, figure) < std::tie(o.engine, o.size, o.figure); }
};

struct Medians {
    double ours = -1, bare = -1, goal = 0;
};

std::map<Key, Medians> results;

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median")
                continue;
            // name: Figure[_bare]/Engine/size
            const QStringList parts = QString::fromStdString(r.run_name.function_name).split(u'/');
            if (parts.size() != 3)
                continue;
            QString figure = parts[0];
            const bool bare = figure.endsWith(QStringLiteral("_bare"));
            if (bare)
                figure.chop(5);
            Medians& m = results[{figure.toStdString(), parts[1].toStdString(), parts[2].toLongLong()}];
            const double ms = r.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                              benchmark::GetTimeUnitMultiplier(r.time_unit);
            (bare ? m.bare : m.ours) = ms;
        }
    }
};

void printRatios()
{
    std::printf("\n%-20s %-10s %8s %10s %10s %7s %8s %s\n", "figure", "engine", "members", "ours ms", "bare ms",
                "ratio", "goal ms", "");
    for (const auto& [k, m] : results) {
        double goal = 0;
        for (const auto& [f, info] : kFigures)
            if (k.figure == info.name)
                goal = k.size >= 1000000 ? info.goal1m : (k.size >= 100000 ? info.goal100k : 0);
        const char* verdict = goal <= 0 || m.ours < 0 ? "" : (m.ours <= goal ? "met" : "NOT MET");
        std::printf("%-20s %-10s %8lld %10.3f %10.3f %7.2f %8s %s\n", k.figure.c_str(), k.engine.c_str(),
                    static_cast<long long>(k.size), m.ours, m.bare, m.bare > 0 ? m.ours / m.bare : 0.0,
                    goal > 0 ? QByteArray::number(goal).constData() : "-", verdict);
    }
}

std::vector<qint64> sizes()
{
    std::vector<qint64> out;
    const QString env = qEnvironmentVariable("BENCH_SIZES", QStringLiteral("10000,100000,1000000"));
    for (const QString& part : env.split(u',', Qt::SkipEmptyParts))
        out.push_back(part.trimmed().toLongLong());
    std::sort(out.begin(), out.end());
    return out;
}

// How much each figure with a goal grows from the smallest size to the largest.
void printGrowth()
{
    const std::vector<qint64> measured = sizes();
    if (measured.size() < 2)
        return;
    std::printf("\n%-20s %-10s %10s %10s %8s\n", "growth", "engine", "smallest", "largest", "ratio");
    for (const char* engine : {"SQLite", "PostgreSQL"})
        for (const auto& [f, info] : kFigures) {
            if (info.goal100k <= 0 && info.goal1m <= 0)
                continue;
            const auto small = results.find({info.name, engine, measured.front()});
            const auto large = results.find({info.name, engine, measured.back()});
            if (small == results.end() || large == results.end() || small->second.ours <= 0)
                continue;
            std::printf("%-20s %-10s %10.3f %10.3f %7.2fx\n", info.name, engine, small->second.ours, large->second.ours,
                        large->second.ours / small->second.ours);
        }
}

} // namespace

int main(int argc, char** argv)
{
    dates::PinLocalTimeZone(); // as the counter program does
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    std::vector<Engine> engines{Engine::SQLite};
    if (!pgDsn().isEmpty())
        engines.push_back(Engine::PostgreSQL);
    else
        std::fprintf(stderr, "TEST_PG_DSN is not set: SQLite only\n");
    for (Engine e : engines) {
        const std::string engine = e == Engine::SQLite ? "SQLite" : "PostgreSQL";
        for (qint64 n : sizes()) {
            for (const auto& entry : kFigures) {
                const Figure f = entry.first;
                const FigureInfo& info = entry.second;
                for (bool bare : {false, true}) {
                    const std::string name =
                        std::string(info.name) + (bare ? "_bare" : "") + "/" + engine + "/" + std::to_string(n);
                    benchmark::RegisterBenchmark(name.c_str(),
                                                 [=](benchmark::State& st) {
                                                     Shop& s = shop(e, n);
                                                     bare ? runBare(st, f, s) : runOurs(st, f, s);
                                                 })
                        ->Unit(benchmark::kMillisecond)
                        ->Repetitions(5)
                        ->ReportAggregatesOnly(true)
                        ->MinTime(0.2);
                }
            }
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    current.reset();
    printRatios();
    printGrowth();
    benchmark::Shutdown();
    return 0;
}
