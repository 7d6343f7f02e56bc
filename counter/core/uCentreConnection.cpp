#include "counter/core/uCentreConnection.h"

#include "counter/core/uInstallSettings.h"

#include <QRegularExpression>

namespace centre {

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
    if (sqlPort != 1433 && sqlPort != 0)
        s.port = sqlPort;
    if (!install.CentreRootCert().isEmpty()) {
        s.sslMode = install.CentreSslMode();
        s.sslRootCert = install.CentreRootCert();
    }
    return s;
}

db::ConnectionSettings ServerSettings(const QString& host, int port, const TInstallSettings& install)
{
    db::ConnectionSettings s;
    s.engine = db::Engine::PostgreSQL;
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
    server.scalar(
        QStringLiteral("select ReqDataTrans(:sRequest, :sReply)"),
        {{QStringLiteral("sRequest"), QStringLiteral("店号") + shopNo}, {QStringLiteral("sReply"), QString()}});
}

QString ShownError(QString text, const QString& password)
{
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("******"));
    return text;
}

} // namespace centre
