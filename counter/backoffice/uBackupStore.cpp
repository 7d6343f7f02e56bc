#include "counter/backoffice/uBackupStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <sqlite3.h>

namespace backup {
namespace {

// The tables every shop database of this system has; a file without them is
// not a shop database.
const char* const kCoreTables[] = {"tSal_RecMast", "tSal_RecDetl",  "tSal_Clothes",
                                   "tCst_Card",    "tSys_Operator", "tSys_GeneralSet"};

Result fail(const QString& text) { return Result{false, text}; }

// --- the shop file --------------------------------------------------------

class SqliteFile {
public:
    SqliteFile() = default;
    ~SqliteFile()
    {
        if (db_)
            sqlite3_close_v2(db_);
    }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    bool open(const QString& file, bool readOnly)
    {
        const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            error_ = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
            return false;
        }
        sqlite3_busy_timeout(db_, 5000);
        return true;
    }
    sqlite3* handle() const { return db_; }
    QString error() const { return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : error_; }

    // Runs sql with one text bound to its first parameter (when given) and
    // calls onRow with the first column of each row. False on any error.
    template <class F>
    bool run(const char* sql, const QString* bound, F onRow)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK)
            return false;
        if (bound) {
            const QByteArray utf8 = bound->toUtf8();
            sqlite3_bind_text(st, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            onRow(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        if (rc != SQLITE_DONE) {
            // Keep the step's error for error() before finalize clears it.
            error_ = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_finalize(st);
            stepFailed_ = true;
            return false;
        }
        sqlite3_finalize(st);
        return true;
    }
    QString lastError() const { return stepFailed_ ? error_ : error(); }

private:
    sqlite3* db_ = nullptr;
    QString error_;
    bool stepFailed_ = false;
};

Result checkSqliteFile(const QString& file)
{
    if (!QFileInfo(file).isFile())
        return fail(QStringLiteral("备份文件不存在"));
    SqliteFile f;
    if (!f.open(file, true))
        return fail(f.error());
    QStringList check;
    if (!f.run("pragma integrity_check", nullptr, [&](const QString& v) { check << v; }))
        return fail(f.lastError());
    if (check != QStringList{QStringLiteral("ok")})
        return fail(QStringLiteral("备份文件已损坏：") + check.join(QLatin1Char(' ')));
    QSet<QString> tables;
    if (!f.run("select name from sqlite_master where type = 'table'", nullptr,
               [&](const QString& v) { tables.insert(v.toLower()); }))
        return fail(f.lastError());
    for (const char* t : kCoreTables)
        if (!tables.contains(QString::fromLatin1(t).toLower()))
            return fail(QStringLiteral("不是本系统的店铺数据库"));
    return {true, {}};
}

Result dumpSqlite(const db::ConnectionSettings& s, const QString& out)
{
    SqliteFile src;
    if (!src.open(s.file, false))
        return fail(src.error());
    if (!src.run("vacuum into ?1", &out, [](const QString&) {}))
        return fail(src.lastError());
    return {true, {}};
}

Result restoreSqlite(const db::ConnectionSettings& s, const QString& file)
{
    SqliteFile src, dest;
    if (!src.open(file, true))
        return fail(src.error());
    if (!dest.open(s.file, false))
        return fail(dest.error());
    sqlite3_backup* b = sqlite3_backup_init(dest.handle(), "main", src.handle(), "main");
    if (!b)
        return fail(dest.error());
    // The copy takes the write lock of the live file; a counter that holds it
    // is waited for, and the copy is one transaction: done whole or not at all.
    int rc;
    int waits = 0;
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (++waits > 100)
            break;
        QThread::msleep(100);
    }
    const int end = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE || end != SQLITE_OK)
        return fail(dest.error());
    return {true, {}};
}

// --- the server database --------------------------------------------------

QString quoteConnValue(QString v)
{
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString schemaOf(const db::ConnectionSettings& s)
{
    return s.searchPath.isEmpty() ? QStringLiteral("public") : s.searchPath.toLower();
}

// Runs one of the server's client programs with the connection in the
// environment. False with the program's own message on failure.
Result runTool(const QString& program, const QStringList& args, const db::ConnectionSettings& s,
               QByteArray* out = nullptr)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), s.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(s.port));
    env.insert(QStringLiteral("PGUSER"), s.user);
    env.insert(QStringLiteral("PGPASSWORD"), s.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("15"));
    env.remove(QStringLiteral("PGSERVICE"));
    if (!s.sslMode.isEmpty())
        env.insert(QStringLiteral("PGSSLMODE"), s.sslMode);
    if (!s.sslRootCert.isEmpty())
        env.insert(QStringLiteral("PGSSLROOTCERT"), s.sslRootCert);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args, QIODevice::ReadOnly);
    if (!p.waitForStarted())
        return fail(program + QStringLiteral(": ") + p.errorString());
    p.closeWriteChannel();
    QByteArray stdoutBytes;
    while (!p.waitForFinished(200))
        stdoutBytes += p.readAllStandardOutput();
    stdoutBytes += p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return fail(err.isEmpty() ? program + QStringLiteral(" failed") : err);
    }
    if (out)
        *out = stdoutBytes;
    return {true, {}};
}

QString dbnameArg(const db::ConnectionSettings& s)
{
    return QStringLiteral("--dbname=dbname=") + quoteConnValue(s.database);
}

Result dumpPostgres(const db::ConnectionSettings& s, const QString& out)
{
    QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--file"), out,
                     dbnameArg(s)};
    if (!s.searchPath.isEmpty())
        args << QStringLiteral("--schema") << s.searchPath;
    return runTool(QStringLiteral("pg_dump"), args, s);
}

Result checkPostgresFile(const db::ConnectionSettings& s, const QString& file)
{
    if (!QFileInfo(file).isFile())
        return fail(QStringLiteral("备份文件不存在"));
    QByteArray list;
    // pg_restore reads the whole table of contents and refuses a file that is
    // no archive or is cut short.
    const Result r =
        runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), QStringLiteral("--"), file}, s, &list);
    if (!r.ok)
        return fail(QStringLiteral("不是有效的备份文件：") + r.error);
    QSet<QString> tables;
    const QString schema = schemaOf(s);
    for (const QByteArray& line : list.split('\n')) {
        // "215; 1259 16390 TABLE public tsal_recmast owner"
        const QStringList w = QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.size() >= 6 && !w[0].startsWith(QLatin1Char(';')) && w[3] == QLatin1String("TABLE") && w[4] == schema)
            tables.insert(w[5].toLower());
    }
    for (const char* t : kCoreTables)
        if (!tables.contains(QString::fromLatin1(t).toLower()))
            return fail(QStringLiteral("不是本系统的店铺数据库"));
    return {true, {}};
}

Result restorePostgres(const db::ConnectionSettings& s, const QString& file)
{
    const QStringList args{QStringLiteral("--clean"),
                           QStringLiteral("--if-exists"),
                           QStringLiteral("--single-transaction"),
                           QStringLiteral("--exit-on-error"),
                           QStringLiteral("--no-owner"),
                           QStringLiteral("--no-privileges"),
                           QStringLiteral("--no-password"),
                           dbnameArg(s),
                           QStringLiteral("--"),
                           file};
    return runTool(QStringLiteral("pg_restore"), args, s);
}

bool bareName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

QString BackupFileName(db::Engine engine, const QDate& day)
{
    const QString date = day.toString(QStringLiteral("yyyyMMdd"));
    return engine == db::Engine::SQLite ? QStringLiteral("data") + date + QStringLiteral(".db")
                                        : QStringLiteral("Bakup") + date + QStringLiteral(".backup");
}

Result BackupDatabase(const db::ConnectionSettings& s, const QString& folder, const QString& name)
{
    if (!bareName(name))
        return fail(QStringLiteral("备份文件名无效"));
    const QDir dir(folder);
    if (folder.trimmed().isEmpty() || !dir.exists())
        return fail(QStringLiteral("备份路径不存在"));
    const QString target = dir.absoluteFilePath(name);
    if (s.engine == db::Engine::SQLite && QFileInfo(target) == QFileInfo(s.file))
        return fail(QStringLiteral("不能备份到数据库文件本身"));
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    const Result r = s.engine == db::Engine::SQLite ? dumpSqlite(s, part) : dumpPostgres(s, part);
    if (!r.ok) {
        QFile::remove(part);
        return r;
    }
    const QString log = target + QStringLiteral(".Log");
    if (QFileInfo::exists(target)) {
        QFile::remove(log);
        if (!QFile::rename(target, log)) {
            QFile::remove(part);
            return fail(QStringLiteral("无法保留原有的备份文件 ") + target);
        }
    }
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        QFile::rename(log, target);
        return fail(QStringLiteral("无法写入备份文件 ") + target);
    }
    return {true, {}};
}

Result CheckBackupFile(const db::ConnectionSettings& s, const QString& file)
{
    return s.engine == db::Engine::SQLite ? checkSqliteFile(file) : checkPostgresFile(s, file);
}

Result RestoreDatabase(const db::ConnectionSettings& s, const QString& file, const QString& keepCurrentAs)
{
    const Result check = CheckBackupFile(s, file);
    if (!check.ok)
        return check;
    if (s.engine == db::Engine::SQLite && QFileInfo(file) == QFileInfo(s.file))
        return fail(QStringLiteral("不能用数据库文件本身恢复"));
    if (s.engine == db::Engine::SQLite && !keepCurrentAs.isEmpty()) {
        QFile::remove(keepCurrentAs);
        const Result kept = dumpSqlite(s, keepCurrentAs);
        if (!kept.ok)
            return kept;
    }
    return s.engine == db::Engine::SQLite ? restoreSqlite(s, file) : restorePostgres(s, file);
}

QString RestoreLogName(const QDate& day)
{
    return QStringLiteral("data") + day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".log");
}

} // namespace backup
