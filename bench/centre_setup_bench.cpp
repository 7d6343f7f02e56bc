// Setting up a chain of 1 000 shops: scripts/centre-setup on the throwaway
// centre's server (a centre database and shop roles of the run's own, the
// files of PgBouncer and of the guard in a folder of the run's own, the
// guard signing in once), against a bare libpq client that makes the same
// 1 000 shop roles with their settings and rows in one transaction, the
// least any set-up of the chain must do. Each figure is the median of three
// runs. Needs the centre of scripts/test-centre (TEST_CENTRE_DSN).
#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"

#include "tests/support/CentreDb.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <libpq-fe.h>

#include <stdexcept>

namespace {

constexpr int kShops = 1000;

struct Server {
    testsupport::CentreEnv env;
    int run = 0;

    static Server& get()
    {
        static Server s;
        return s;
    }
    Server()
    {
        if (!testsupport::centreEnv(env))
            throw std::runtime_error("TEST_CENTRE_DSN is not set (scripts/test-centre start DIR)");
    }
    // A name of this run's own, for its centre database and its roles.
    QString nextTag() { return QStringLiteral("bench_setup_%1_%2").arg(QCoreApplication::applicationPid()).arg(++run); }
};

// The server's owner on its postgres database, as a bare client.
PGconn* connectOwner()
{
    const db::ConnectionSettings& a = Server::get().env.admin;
    const QString info = QStringLiteral("host=%1 port=%2 dbname=postgres user=%3 password=%4 sslmode=require")
                             .arg(a.host)
                             .arg(a.port)
                             .arg(a.user, a.password);
    PGconn* pg = PQconnectdb(info.toUtf8().constData());
    if (PQstatus(pg) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(pg));
    PQsetNoticeProcessor(pg, [](void*, const char*) {}, nullptr); // "does not exist, skipping"
    return pg;
}

void exec(PGconn* pg, const QByteArray& sql)
{
    PGresult* res = PQexec(pg, sql.constData());
    const ExecStatusType st = PQresultStatus(res);
    PQclear(res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw std::runtime_error(PQerrorMessage(pg));
}

// Everything of a run on the server: its database, its table and its roles.
void dropRun(const QString& tag)
{
    PGconn* pg = connectOwner();
    exec(pg, QStringLiteral("drop database if exists %1 with (force)").arg(tag).toUtf8());
    exec(pg, QStringLiteral("drop table if exists %1_shoprole").arg(tag).toUtf8());
    PGresult* res = PQexec(
        pg, QStringLiteral("select format('drop role %I', rolname) from pg_roles where rolname like '%1\\_%'")
                .arg(tag)
                .toUtf8()
                .constData());
    QByteArray drops;
    for (int i = 0; i < PQntuples(res); ++i)
        drops += QByteArray(PQgetvalue(res, i, 0)) + ";\n";
    PQclear(res);
    if (!drops.isEmpty())
        exec(pg, drops);
    PQfinish(pg);
}

void CentreSetup(benchmark::State& state)
{
    Server& s = Server::get();
    const db::ConnectionSettings& a = s.env.admin;
    for (auto _ : state) {
        state.PauseTiming();
        const QString tag = s.nextTag();
        QTemporaryDir dir;
        QFile list(dir.filePath(QStringLiteral("shops.txt")));
        if (!list.open(QIODevice::WriteOnly))
            throw std::runtime_error("no list file");
        for (int i = 1; i <= kShops; ++i)
            list.write(QStringLiteral("%1 %2_%3\n").arg(i, 4, 10, QChar(u'0')).arg(tag).arg(i).toUtf8());
        list.close();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("PGHOST", a.host);
        e.insert("PGPORT", QString::number(a.port));
        e.insert("PGUSER", a.user);
        e.insert("PGPASSWORD", a.password);
        e.insert("PGSSLMODE", "require");
        e.insert("CENTRE_CA_CERT", s.env.rootCert);
        e.insert("CENTRE_TLS_CERT", s.env.rootCert);
        e.insert("CENTRE_TLS_KEY", QString(s.env.rootCert).replace(QStringLiteral(".crt"), QStringLiteral(".key")));
        e.insert("CENTRE_DDL", QStringLiteral(CENTRE_DDL_FILE));
        e.insert("CENTRE_DB", tag);
        e.insert("CENTRE_JOBS", "none");
        e.insert("CENTRE_LISTEN", "127.0.0.1:1");
        QProcess setup;
        setup.setProcessEnvironment(e);
        setup.setProcessChannelMode(QProcess::MergedChannels);
        state.ResumeTiming();

        setup.start(QStringLiteral("bash"), {QStringLiteral(CENTRE_SETUP_SCRIPT), list.fileName(), dir.filePath("out")});
        setup.waitForFinished(-1);

        state.PauseTiming();
        const QByteArray output = setup.readAll();
        dropRun(tag);
        if (setup.exitCode() != 0) {
            state.SkipWithError(output.constData());
            break;
        }
        state.ResumeTiming();
    }
}

void BareLibpq(benchmark::State& state)
{
    Server& s = Server::get();
    for (auto _ : state) {
        state.PauseTiming();
        const QString tag = s.nextTag();
        QByteArray sql = QStringLiteral("begin; create table %1_shoprole (sRoleName text primary key, sShopNo text);\n")
                             .arg(tag)
                             .toUtf8();
        for (int i = 1; i <= kShops; ++i) {
            const QString role = QStringLiteral("%1_%2").arg(tag).arg(i);
            sql += QStringLiteral("create role %1 login password 'pw%2x%3' in role centre_shop connection limit 4;\n"
                                  "alter role %1 set idle_in_transaction_session_timeout = '30s';\n"
                                  "alter role %1 set lock_timeout = '5s';\n"
                                  "alter role %1 set statement_timeout = '60s';\n"
                                  "alter role %1 set temp_file_limit = '64MB';\n"
                                  "insert into %4_shoprole values ('%1', '%2');\n")
                       .arg(role)
                       .arg(i, 4, 10, QChar(u'0'))
                       .arg(s.run)
                       .arg(tag)
                       .toUtf8();
        }
        sql += "commit;";
        state.ResumeTiming();

        PGconn* pg = connectOwner();
        exec(pg, sql);
        PQfinish(pg);

        state.PauseTiming();
        dropRun(tag);
        state.ResumeTiming();
    }
}

void figure(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
}
BENCHMARK(CentreSetup)->Apply(figure);
BENCHMARK(BareLibpq)->Apply(figure);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::initializeInTurns(argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("1 000 shops: centre-setup / bare libpq", "CentreSetup", "BareLibpq");
    benchmark::Shutdown();
    return 0;
}
