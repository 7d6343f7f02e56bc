#pragma once
// How the counter reaches the centre. Direct: the centre's PostgreSQL by the
// [CENTER] keys of poscfg.ini. Through the application server: PgBouncer at
// [MSSERVER] Host and Port, over TLS, signed in as the installation's shop
// role (install.ini). Both paths are plain database connections; the server
// path runs one centre session per shop, so a BeginTrans .. CommitTrans is one
// centre transaction.

#include "platform/db/Connection.h"

class TInstallSettings;

namespace centre {

// "host", "host,port" or "host:port" of a Data Source key; 5432 when no port.
void SplitDataSource(const QString& source, QString& host, int& port);
// A server database by its Data Source, login and name.
db::ConnectionSettings ServerDatabaseSettings(const QString& dataSource, const QString& user, const QString& password,
                                              const QString& database);
// The centre database reached directly: the server's own port unless SQLPort
// names another (1433 and 0 name none), with the installation's TLS mode and
// root certificate, as through the application server.
db::ConnectionSettings DirectSettings(const QString& dataSource, const QString& user, const QString& password,
                                      const QString& database, int sqlPort, const TInstallSettings& install);
// The application server at host and port, as the installation's shop role.
db::ConnectionSettings ServerSettings(const QString& host, int port, const TInstallSettings& install);

// Hands the centre the shop number ("店号" + shopNo), which it checks against
// the signed-in role; db::Error when it refuses.
void ReqDataTrans(db::Connection& server, const QString& shopNo);

// Why a centre connection with these settings is refused before it is tried
// (a verifying mode without a readable root certificate), in Chinese; empty
// when it may be tried. Plain or unverified links are taken only when the
// installation's CentreSslMode asks for them.
QString TlsRefusal(const db::ConnectionSettings& s);
// Opens the centre; empty on success, else the reason fit to show (the
// refusal above, or the cause in Chinese where it is a known one, then the
// server's text without the password).
QString Open(db::Connection& c, const db::ConnectionSettings& s);
// The test of a connection dialog: opens the centre as Open does, on a
// connection of its own that is closed again, so that no connection of the
// program is touched. Empty on success, else the reason as Open gives it.
QString TryOpen(const db::ConnectionSettings& s);

// A connection error fit to show: the password never appears in it.
QString ShownError(QString text, const QString& password);

} // namespace centre
