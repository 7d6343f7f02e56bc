// The server session of a connection: opening the link, and the limits it
// sets so that a silent server, a lost cable or a counter gone dark never
// holds a statement, a lock or the counter itself for long.

#include "platform/db/ConnectionParts.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlError>
#include <QStringList>

#include <algorithm>

namespace db {

namespace {

// How long opening a server link waits for the server, in seconds (libpq
// takes no less than 2). A server that accepts the connection and then says
// nothing (a paused machine, a stopped server) holds the caller until then:
// no longer than a statement may be held, and only a few seconds when the
// link is opened again after a loss.
int connectTimeoutSeconds(const ConnectionSettings& s, bool reopening)
{
    constexpr int kFirstOpen = 10;
    constexpr int kReopen = 3;
    constexpr int kLeast = 2;
    int seconds = reopening ? kReopen : kFirstOpen;
    if (s.watchdogMs > 0)
        seconds = std::min(seconds, (s.watchdogMs + kWatchdogGraceMs) / 1000);
    return std::max(seconds, kLeast);
}

// How long a statement waits for a lock another counter holds: somewhat less
// than the watchdog's limit, so that the server tells the wait for what it is
// before the watchdog gives the statement up as unanswered. 0: as the server
// is set.
int lockTimeoutMs(const ConnectionSettings& s) { return s.watchdogMs > 0 ? std::max(1, s.watchdogMs * 3 / 4) : 0; }

// What ends a server session from the server's side when its counter goes
// silent (a cable pulled, Wi-Fi gone without a reset, a machine switched
// off, a link half open at a COMMIT). Without it the backend stays, idle in
// its transaction and holding every lock it took (document numbers, a
// card, the drawer), for as long as the server keeps a dead session: two
// hours with the server's defaults, in which every other counter's new
// orders and shift closes are refused after their wait for those locks.
struct SilentCounterLimits {
    // Idle inside a transaction: half the watchdog's limit (3 s with the
    // default limit). A counter's own transactions never pause that long
    // between two statements (the longest pause is a chip being written),
    // and another counter's wait for a lock (lockTimeoutMs, three quarters
    // of the limit) outlasts it: a dead counter's locks go before anyone
    // waiting for them is refused. Never below 3 s: a shorter watchdog does
    // not shorten the pause a busy machine may make between two statements.
    // A link that watches nothing (a restore that runs long) sets no limit.
    int idleInTransactionMs = 0;
    // TCP keepalive, the same on both ends of the link: after 10 s without
    // traffic a probe every 5 s, and the link is given up after 3 unanswered
    // ones (a session outside a transaction holds no lock, only its place
    // among the server's connections).
    int keepalivesIdleS = 10;
    int keepalivesIntervalS = 5;
    int keepalivesCount = 3;
    // While a statement runs, whether its client is still there, every 5 s
    // (a server before 14 has no such setting and is not asked).
    int connectionCheckMs = 5000;
};

SilentCounterLimits silentCounterLimits(const ConnectionSettings& s)
{
    constexpr int kIdleAtLeastMs = 3000;
    SilentCounterLimits l;
    l.idleInTransactionMs = s.watchdogMs > 0 ? std::max(s.watchdogMs / 2, kIdleAtLeastMs) : 0;
    return l;
}

// The driver splits its options at ';' and hands them to libpq as
// keyword=value pairs, so a value is quoted for libpq and may hold no ';'.
bool appendTlsOptions(const ConnectionSettings& s, QString& options)
{
    static const QStringList modes = {QStringLiteral("disable"),   QStringLiteral("allow"),
                                      QStringLiteral("prefer"),    QStringLiteral("require"),
                                      QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    if (!s.sslMode.isEmpty()) {
        if (!modes.contains(s.sslMode))
            return false;
        options += QStringLiteral(";sslmode=") + s.sslMode;
    }
    if (!s.sslRootCert.isEmpty()) {
        if (s.sslRootCert.contains(u';'))
            return false;
        QString v = s.sslRootCert;
        v.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        options += QStringLiteral(";sslrootcert='") + v + u'\'';
    }
    return true;
}

} // namespace

bool Connection::Cache::openServer(Connection& c, const ConnectionSettings& s)
{
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), c.name_);
    d.setHostName(s.host);
    d.setPort(s.port);
    d.setDatabaseName(s.database);
    d.setUserName(s.user);
    d.setPassword(s.password);
    // A silent server or a cut cable ends a waiting statement within about
    // half a minute, instead of freezing the counter for as long as it lasts.
    const SilentCounterLimits limits = silentCounterLimits(s);
    QString options = QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=%2;"
                                     "keepalives_interval=%3;keepalives_count=%4;tcp_user_timeout=30000")
                          .arg(connectTimeoutSeconds(s, c.reopening_))
                          .arg(limits.keepalivesIdleS)
                          .arg(limits.keepalivesIntervalS)
                          .arg(limits.keepalivesCount);
    // The program's name lets a manager see which program holds the shop.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_.-]{1,60}$"));
    if (plainName.match(QCoreApplication::applicationName()).hasMatch())
        options += QStringLiteral(";application_name=") + QCoreApplication::applicationName();
    if (!appendTlsOptions(s, options)) {
        c.lastError_ = QStringLiteral("invalid TLS settings");
        return false;
    }
    d.setConnectOptions(options);
    if (!d.open()) {
        c.lastError_ = errorText(d.lastError());
        return false;
    }
    c.cache_->db = d;
    try {
        c.exec(QStringLiteral("SET client_encoding TO 'UTF8'"));
        c.exec(QStringLiteral("SET client_min_messages TO warning"));
        c.exec(QStringLiteral("SET statement_timeout TO %1").arg(qMax(0, s.statementTimeoutMs)));
        if (const int lockMs = lockTimeoutMs(s); lockMs > 0) {
            // A limit the server sets for this user that ends the wait
            // before the watchdog would stays.
            const int serverMs = Connection::readInt(c.scalar(
                QStringLiteral("select cast(setting as integer) from pg_settings where name = 'lock_timeout'")));
            if (serverMs == 0 || serverMs >= s.watchdogMs)
                c.exec(QStringLiteral("SET lock_timeout TO %1").arg(lockMs));
        }
        c.scalar(QStringLiteral("select set_config('idle_in_transaction_session_timeout', :idle, false), "
                                "set_config('tcp_keepalives_idle', :kIdle, false), "
                                "set_config('tcp_keepalives_interval', :kInterval, false), "
                                "set_config('tcp_keepalives_count', :kCount, false), "
                                "case when cast(current_setting('server_version_num') as integer) >= 140000 then "
                                "set_config('client_connection_check_interval', :check, false) end"),
                 {{"idle", QString::number(limits.idleInTransactionMs)},
                  {"kIdle", QString::number(limits.keepalivesIdleS)},
                  {"kInterval", QString::number(limits.keepalivesIntervalS)},
                  {"kCount", QString::number(limits.keepalivesCount)},
                  {"check", QString::number(limits.connectionCheckMs)}});
        if (!s.searchPath.isEmpty()) {
            // A schema name cannot be bound; only plain identifiers are accepted.
            for (QChar ch : s.searchPath)
                if (!(ch.isLetterOrNumber() || ch == u'_'))
                    throw Error(QStringLiteral("invalid schema name"));
            c.exec(QStringLiteral("SET search_path TO %1").arg(s.searchPath));
        }
    } catch (const Error& e) {
        c.lastError_ = e.text();
        c.close();
        return false;
    }
    return true;
}

} // namespace db
