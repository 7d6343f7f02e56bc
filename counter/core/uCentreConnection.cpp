/*
 * Builds the settings for connecting to the centre's PostgreSQL database, opens the connection and
 * turns failures into messages a clerk can act on. Settings come either from a data source text or
 * from a separate host and port, with the TLS options taken from the installation's settings.
 * Open() first asks TlsRefusal() whether it may connect at all, then matches the server's error
 * against kRefusals. An empty string means success throughout.
 */
#include "counter/core/uCentreConnection.h"

#include "counter/core/uInstallSettings.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace centre {

// Splits at the last comma or colon, and only when a positive number follows it: "db1, 5433" gives
// host db1 and port 5433, while "db1" gives port 5432. In "db1:abc" the tail is no number, so the
// whole text stays the host.
void SplitDataSource(const QString& source, QString& host, int& port)
{
    QString s = source.trimmed();
    const qsizetype sep = s.lastIndexOf(QRegularExpression(QStringLiteral("[,:]")));
    port = 5432;
    if (sep > 0) {
        bool ok = false;
        const int p = s.mid(sep + 1).trimmed().toInt(&ok);
        if (ok && p > 0) {
            port = p;
            s = s.left(sep);
        }
    }
    host = s.isEmpty() ? QStringLiteral("localhost") : s;
}

// Leaves the TLS fields at their defaults; DirectSettings() adds them.
db::ConnectionSettings ServerDatabaseSettings(const QString& dataSource, const QString& user, const QString& password,
                                              const QString& database)
{
    db::ConnectionSettings s;
    s.engine = db::Engine::PostgreSQL;
    SplitDataSource(dataSource, s.host, s.port);
    s.user = user;
    s.password = password;
    s.database = database;
    return s;
}

db::ConnectionSettings DirectSettings(const QString& dataSource, const QString& user, const QString& password,
                                      const QString& database, int sqlPort, const TInstallSettings& install)
{
    db::ConnectionSettings s = ServerDatabaseSettings(dataSource, user, password, database);
    // 1433 and 0 keep the port of the data source; another value replaces it, so "db1,5440" with
    // sqlPort 5433 connects to 5433.
    if (sqlPort != 1433 && sqlPort != 0)
        s.port = sqlPort;
    s.sslMode = install.CentreSslMode();
    s.sslRootCert = install.CentreRootCert();
    return s;
}

db::ConnectionSettings ServerSettings(const QString& host, int port, const TInstallSettings& install)
{
    db::ConnectionSettings s;
    s.engine = db::Engine::PostgreSQL;
    // The host is taken as it stands, without SplitDataSource(), because the port comes
    // separately.
    s.host = host.trimmed();
    s.port = port;
    s.database = install.CentreDatabase();
    s.user = install.CentreUser();
    s.password = install.CentrePassword();
    s.sslMode = install.CentreSslMode();
    s.sslRootCert = install.CentreRootCert();
    return s;
}

void ReqDataTrans(db::Connection& server, const QString& shopNo)
{
    // The shop number follows its label directly, as in "店号012"; the value the function returns is
    // dropped.
    server.scalar(
        QStringLiteral("select ReqDataTrans(:sRequest, :sReply)"),
        {{QStringLiteral("sRequest"), QStringLiteral("店号") + shopNo}, {QStringLiteral("sReply"), QString()}});
}

// Gives the reason not to connect, or an empty string when the attempt may go ahead.
QString TlsRefusal(const db::ConnectionSettings& s)
{
    // Only the verify modes, such as verify-full, need a root certificate here; require goes
    // through without one.
    if (!s.sslMode.startsWith(QStringLiteral("verify")))
        return {};
    // isReadable() is also false for a file that does not exist, so both cases give the "cannot be
    // read" text.
    if (!s.sslRootCert.isEmpty() && QFileInfo(s.sslRootCert).isReadable())
        return {};
    return QStringLiteral("中心连接必须加密并验证中心服务器的证书，但%1，已拒绝连接。\n"
                          "请把中心的根证书放到本机并在 install.ini 中用 CentreRootCert 指明；"
                          "确需不验证服务器证书时，请在 install.ini 中明确设置 CentreSslMode=require。")
        .arg(s.sslRootCert.isEmpty() ? QStringLiteral("没有设置中心的根证书")
                                     : QStringLiteral("根证书文件 %1 无法读取").arg(s.sslRootCert));
}

namespace {
// Entries are tried from top to bottom, so broad words must stay below specific ones: a "no
// pg_hba.conf entry ... SSL off" error also contains "ssl" and would otherwise be reported as a
// certificate problem. A match with capitals would never be found, as the error is lowered first.
struct Refusal {
    const char* match; // lower-case text of the server, PgBouncer or libpq
    const char* cause;
};
// The first that matches names the cause.
const Refusal kRefusals[] = {
    {"authentication failed", "中心用户名或密码错误"}, // the server's password or PgBouncer's SASL
    {"no such user", "中心用户名或密码错误"},
    {"pg_hba.conf", "中心服务器不接受这个连接：只接受加密连接，或该用户不能从本机登录此数据库"},
    {"permission denied for database", "该用户无权使用这个中心数据库"},
    {"does not exist", "中心没有这个数据库或用户，请检查数据库名和用户名"},
    {"no more connections allowed", "中心服务器的连接已满，请稍后重试"},
    {"too many connections", "中心服务器的连接已满，请稍后重试"},
    {"too many clients", "中心服务器的连接已满，请稍后重试"},
    {"connection refused", "中心服务器没有在这个地址和端口接受连接，请检查服务器地址和端口"},
    {"could not translate host name", "找不到中心服务器，请检查服务器地址"},
    {"timeout expired", "连接中心服务器超时，请检查网络和服务器地址"},
    {"timed out", "连接中心服务器超时，请检查网络和服务器地址"},
    {"ssl", "中心服务器没有提供可验证的加密连接，已拒绝连接"},
    {"certificate", "中心服务器没有提供可验证的加密连接，已拒绝连接"},
    {"server closed the connection", "中心服务器断开了连接，请稍后重试"},
};
} // namespace

// Returns an empty string once c is open, otherwise the text to show.
QString Open(db::Connection& c, const db::ConnectionSettings& s)
{
    const QString refusal = TlsRefusal(s);
    if (!refusal.isEmpty())
        return refusal;
    if (c.open(s))
        return {};
    // The password is masked before the text is used further, so both the explained and the plain
    // message carry the masked form.
    const QString text = ShownError(c.lastError(), s.password);
    const QString lower = text.toLower();
    for (const Refusal& r : kRefusals)
        if (lower.contains(QLatin1String(r.match)))
            return QString::fromUtf8(r.cause) + QStringLiteral("。\n(") + text.trimmed() + u')';
    // An error that no entry knows is shown in the server's own words.
    return text;
}

QString TryOpen(const db::ConnectionSettings& s)
{
    // The probe lives only for this call; the caller gets the answer and no connection.
    db::Connection probe;
    return Open(probe, s);
}

QString ShownError(QString text, const QString& password)
{
    // Replacing an empty string would make QString insert the asterisks around each character,
    // hence the test.
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("******"));
    return text;
}

} // namespace centre
