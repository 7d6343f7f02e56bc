#include "counter/backoffice/uBackupStore.h"

#include "counter/core/uShopCheck.h"
#include "platform/db/DumpReplay.h"
#include "platform/db/Failure.h"
#include "schema/ShopSchema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace backup {
namespace {

using shopcheck::kCoreTables;

Result fail(const QString& text) { return Result{false, text}; }

// --- what a backup proves about itself ----------------------------------

// What identifies a shop database and its contents: the shop number, the
// columns of every known table (its layout) and the rows of every known
// table. Read from a backup when it is written and again before it is
// restored.
struct Identity {
    QString shopNo;
    QMap<QString, QStringList> columns; // lower-case table name: its lower-case columns
    QMap<QString, qint64> rows;         // lower-case table name: rows
};

// The known tables of a shop database, in lower case.
QStringList knownTables()
{
    QStringList names;
    for (const tables::TableSchema& t : schema::shopTables())
        names << t.table.toLower();
    names.sort();
    return names;
}

// A short text that changes with any table or column added or dropped.
QString layoutVersion(const QMap<QString, QStringList>& columns)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        QStringList cols = it.value();
        cols.sort();
        h.addData((it.key() + QLatin1Char(':') + cols.join(QLatin1Char(',')) + QLatin1Char(';')).toUtf8());
    }
    return QString::fromLatin1(h.result().toHex().left(16));
}

QString proofFile(const QString& backupFile) { return backupFile + QStringLiteral(".check"); }

// A backup and its proof go together.
void removeWithProof(const QString& backupFile)
{
    QFile::remove(backupFile);
    QFile::remove(proofFile(backupFile));
}

// A restore stopped before it changed anything.
QString cancelledText() { return QStringLiteral("数据恢复已取消，数据库未改变"); }

bool sha256Of(const QString& file, QByteArray& out)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return false;
    out = h.result().toHex();
    return true;
}

// The proof written beside a backup: its checksum and identity, one "key
// value" per line, UTF-8.
bool writeProof(const QString& backupFile, const Identity& id, QString& error)
{
    QByteArray sum;
    if (!sha256Of(backupFile, sum)) {
        error = QStringLiteral("无法读取备份文件 ") + backupFile;
        return false;
    }
    QByteArray text = "sha256 " + sum + "\n";
    text += "shop " + id.shopNo.toUtf8() + "\n";
    text += "schema " + layoutVersion(id.columns).toUtf8() + "\n";
    for (auto it = id.rows.cbegin(); it != id.rows.cend(); ++it)
        text += "rows " + it.key().toUtf8() + ' ' + QByteArray::number(it.value()) + "\n";
    QFile f(proofFile(backupFile));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size() || !f.flush()) {
        error = QStringLiteral("无法写入校验文件 ") + proofFile(backupFile);
        return false;
    }
    return true;
}

struct Proof {
    QByteArray sha256;
    QString shopNo;
    QString schemaVersion;
    QMap<QString, qint64> rows;
};

bool readProof(const QString& backupFile, Proof& p)
{
    QFile f(proofFile(backupFile));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bool haveSum = false, haveShop = false, haveSchema = false;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        const int space = line.indexOf(' ');
        const QByteArray key = space < 0 ? line : line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (key == "sha256") {
            p.sha256 = value;
            haveSum = true;
        } else if (key == "shop") {
            p.shopNo = QString::fromUtf8(value);
            haveShop = true;
        } else if (key == "schema") {
            p.schemaVersion = QString::fromUtf8(value);
            haveSchema = true;
        } else if (key == "rows") {
            const QList<QByteArray> w = value.split(' ');
            bool ok = false;
            const qint64 n = w.size() == 2 ? w[1].toLongLong(&ok) : 0;
            if (!ok)
                return false;
            p.rows.insert(QString::fromUtf8(w[0]), n);
        } else if (!line.isEmpty()) {
            return false;
        }
    }
    return haveSum && haveShop && haveSchema;
}

// The proof beside a backup, when it has one, matching the file's bytes.
// A backup without one is judged on its contents alone (proof empty).
Result checkProof(const QString& file, std::optional<Proof>& proof)
{
    proof.reset();
    if (!QFileInfo(file).isFile())
        return fail(QStringLiteral("备份文件不存在"));
    if (!QFileInfo::exists(proofFile(file)))
        return {true, {}};
    Proof p;
    if (!readProof(file, p))
        return fail(QStringLiteral("无法读取备份的校验文件 ") + proofFile(file) + QStringLiteral("，无法确认备份完整"));
    QByteArray sum;
    if (!sha256Of(file, sum))
        return fail(QStringLiteral("无法读取备份文件 ") + file);
    if (sum != p.sha256)
        return fail(QStringLiteral("备份文件的校验和不符，备份已损坏或被改动"));
    proof = std::move(p);
    return {true, {}};
}

// The columns of the backup that neither this program nor the shop's
// database has: a backup of a newer version of the program. A column an
// earlier version made stays in the shop's database (nothing is dropped),
// so it is no sign of a newer one.
QStringList unknownColumns(const Identity& file, const Identity& live)
{
    QMap<QString, QSet<QString>> known;
    for (const tables::TableSchema& t : schema::shopTables())
        for (const tables::Column& c : t.columns)
            if (c.isTableColumn())
                known[t.table.toLower()].insert(c.name.toLower());
    for (auto it = live.columns.cbegin(); it != live.columns.cend(); ++it)
        for (const QString& c : it.value())
            known[it.key()].insert(c);
    QStringList out;
    for (auto it = file.columns.cbegin(); it != file.columns.cend(); ++it)
        for (const QString& c : it.value())
            if (!known.value(it.key()).contains(c))
                out << it.key() + QLatin1Char('.') + c;
    return out;
}

// Whether the file may replace the shop's database: it matches its proof
// (when it has one), is a database of this system and of this shop, and of a
// layout this program or the shop's database knows: this version's or an
// earlier one's, which the restore brings up to this version's. A file
// without a proof passes as unverified.
Result judge(const std::optional<Proof>& proof, const Identity& file, const Identity& live)
{
    if (proof && (file.shopNo != proof->shopNo || layoutVersion(file.columns) != proof->schemaVersion ||
                  file.rows != proof->rows))
        return fail(QStringLiteral("备份文件的内容与其校验文件不符，备份已损坏"));
    for (const char* t : shopcheck::kFilledTables)
        if (file.rows.value(QString::fromLatin1(t).toLower()) == 0)
            return fail(QStringLiteral("不是本系统的店铺数据库：备份中没有系统设置或操作员"));
    // A shop set up afresh has no number yet and takes its backup whatever it is.
    if (!live.shopNo.isEmpty() && file.shopNo != live.shopNo)
        return fail(QStringLiteral("备份文件属于其他店铺（店号 %1），当前店号 %2").arg(file.shopNo, live.shopNo));
    if (const QStringList newer = unknownColumns(file, live); !newer.isEmpty())
        return fail(QStringLiteral("备份文件的数据结构版本比本程序新（本程序没有 %1），请用新版本的程序恢复")
                        .arg(newer.mid(0, 5).join(QStringLiteral("、"))));
    Result r{true, {}};
    r.unverified = !proof;
    return r;
}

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
    // The last failure as the clerk reads it: its cause in Chinese (a full
    // disk as such), the engine's text after it.
    QString described() const
    {
        if (stepFailed_)
            return db::describeLiteFailure(stepCode_, stepErrno_, error_);
        if (!db_)
            return error_;
        return db::describeLiteFailure(sqlite3_extended_errcode(db_), sqlite3_system_errno(db_), error());
    }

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
            stepCode_ = sqlite3_extended_errcode(db_);
            stepErrno_ = sqlite3_system_errno(db_);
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
    int stepCode_ = 0;
    int stepErrno_ = 0;
};

// The identity of a shop file; the rows are counted when countRows.
bool sqliteIdentity(SqliteFile& f, Identity& id, bool countRows)
{
    QSet<QString> present;
    if (!f.run("select name from sqlite_master where type = 'table'", nullptr,
               [&](const QString& v) { present.insert(v.toLower()); }))
        return false;
    for (const QString& t : knownTables()) {
        if (!present.contains(t))
            continue;
        QStringList& cols = id.columns[t];
        if (!f.run("select name from pragma_table_info(?1)", &t, [&](const QString& v) { cols << v.toLower(); }))
            return false;
        if (countRows) {
            // t is one of the program's own table names, never outside text.
            const QByteArray sql = "select count(*) from " + t.toLatin1();
            if (!f.run(sql.constData(), nullptr, [&](const QString& v) { id.rows.insert(t, v.toLongLong()); }))
                return false;
        }
    }
    if (present.contains(QStringLiteral("tbas_corporation"))) {
        bool first = true;
        if (!f.run("select coalesce(sShopNo, '') from tBas_Corporation order by rowid", nullptr,
                   [&](const QString& v) {
                       if (first)
                           id.shopNo = v;
                       first = false;
                   }))
            return false;
    }
    return true;
}

Result sqliteFileIdentity(const QString& file, Identity& id, bool countRows)
{
    SqliteFile f;
    if (!f.open(file, true))
        return fail(f.error());
    QStringList check;
    if (!f.run("pragma integrity_check", nullptr, [&](const QString& v) { check << v; }))
        return fail(QStringLiteral("备份文件已损坏：") + f.lastError());
    if (check != QStringList{QStringLiteral("ok")})
        return fail(QStringLiteral("备份文件已损坏：") + check.join(QLatin1Char(' ')));
    QSet<QString> tables;
    if (!f.run("select name from sqlite_master where type = 'table'", nullptr,
               [&](const QString& v) { tables.insert(v.toLower()); }))
        return fail(f.lastError());
    for (const char* t : kCoreTables)
        if (!tables.contains(QString::fromLatin1(t).toLower()))
            return fail(QStringLiteral("不是本系统的店铺数据库"));
    if (!sqliteIdentity(f, id, countRows))
        return fail(QStringLiteral("备份文件已损坏：") + f.lastError());
    return {true, {}};
}

Result checkSqliteFile(const db::ConnectionSettings& s, const QString& file)
{
    std::optional<Proof> proof;
    Result r = checkProof(file, proof);
    if (!r.ok)
        return r;
    Identity inFile, live;
    r = sqliteFileIdentity(file, inFile, true);
    if (!r.ok)
        return r;
    SqliteFile current;
    if (!current.open(s.file, true) || !sqliteIdentity(current, live, false))
        return fail(current.described());
    return judge(proof, inFile, live);
}

// A copy of the shop file at out, with its proof beside it.
Result dumpSqlite(const db::ConnectionSettings& s, const QString& out)
{
    {
        SqliteFile src;
        if (!src.open(s.file, false))
            return fail(src.described());
        if (!src.run("vacuum into ?1", &out, [](const QString&) {}))
            return fail(src.described());
    }
    Identity id;
    Result r = sqliteFileIdentity(out, id, true);
    if (r.ok && !writeProof(out, id, r.error))
        r.ok = false;
    return r;
}

// Brings the restored database to this version's layout as the start does,
// whatever layout the backup kept, and keeps the layout it was brought to.
Result upgradeLayout(db::Connection& c)
{
    try {
        schema::upgradeShopDatabase(c, schema::Upgrade::Always);
    } catch (const db::Error& e) {
        return fail(e.text());
    }
    return {true, {}};
}

// A SQLite file and the files the engine keeps beside it.
void removeSqliteFiles(const QString& file)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

// Copies the file from into the live shop file through SQLite's backup
// interface. The copy takes the write lock of the live file; a counter that
// holds it is waited for, and the copy is one transaction: done whole or not
// at all.
Result copyIntoLive(const QString& from, const QString& live)
{
    SqliteFile src, dest;
    if (!src.open(from, true))
        return fail(src.described());
    if (!dest.open(live, false))
        return fail(dest.described());
    sqlite3_backup* b = sqlite3_backup_init(dest.handle(), "main", src.handle(), "main");
    if (!b)
        return fail(dest.described());
    int rc;
    int waits = 0;
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (++waits > 100)
            break;
        QThread::msleep(100);
    }
    const int end = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE || end != SQLITE_OK)
        return fail(dest.described());
    return {true, {}};
}

// Copies the file's bytes to a new file of the owner's alone; on failure
// the new file is gone and the message says why (a full disk as such).
Result copyFile(const QString& from, const QString& to)
{
    QFile in(from);
    int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const auto failed = [&](const QString& systemText) {
        if (out >= 0)
            ::close(out);
        QFile::remove(to);
        return fail(db::failureMessage(QStringLiteral("无法复制备份文件到 ") + to, db::describeFileFailure(systemText)));
    };
    if (!in.open(QIODevice::ReadOnly))
        return failed(in.errorString());
    if (out < 0)
        return failed(qt_error_string(errno));
    QByteArray block;
    while (!(block = in.read(1 << 20)).isEmpty()) {
        // A disk running full takes part of a block before it refuses.
        for (qsizetype done = 0; done < block.size();) {
            const ssize_t n = ::write(out, block.constData() + done, size_t(block.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return failed(qt_error_string(n < 0 ? errno : ENOSPC));
            done += n;
        }
    }
    if (in.error() != QFileDevice::NoError)
        return failed(in.errorString());
    const int closed = ::close(std::exchange(out, -1));
    return closed == 0 ? Result{true, {}} : failed(qt_error_string(errno));
}

Result restoreSqlite(const db::ConnectionSettings& s, const QString& file, const db::Connection::StatementHook& hook)
{
    // The backup is brought to this version's layout in a copy beside the
    // live file, before anything of the live file is replaced.
    const QString staging = s.file + QStringLiteral(".restore");
    struct Staged {
        QString file;
        ~Staged() { removeSqliteFiles(file); }
    } staged{staging};
    removeSqliteFiles(staging);
    if (const Result copied = copyFile(file, staging); !copied.ok)
        return copied;
    {
        db::ConnectionSettings copy = s;
        copy.file = staging;
        copy.readOnly = false;
        db::Connection c;
        if (!c.open(copy))
            return fail(c.lastError());
        c.setStatementHook(hook);
        const Result up = upgradeLayout(c);
        if (!up.ok)
            return up;
    }
    return copyIntoLive(staging, s.file);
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

// How a client program is run: each line of its output to onLine (else the
// output is dropped), extra environment, and a stop flag; when it is set
// onStop is called once (it asks the server to cancel) and the program is
// ended if it has not ended by itself within a few seconds.
struct ToolRun {
    std::function<void(const QByteArray& line)> onLine;
    QList<std::pair<QString, QString>> env;
    const std::atomic<bool>* stop = nullptr;
    std::function<void()> onStop;
    // Asked now and then while the program runs; a text returned ends it as
    // a stop does, and is its failure.
    std::function<QString()> overdue;
};

// Runs one of the server's client programs with the connection in the
// environment. False with the program's own message on failure.
Result runTool(const QString& program, const QStringList& args, const db::ConnectionSettings& s,
               const ToolRun& how = {})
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
    for (const auto& [k, v] : how.env)
        env.insert(k, v);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args, QIODevice::ReadOnly);
    if (!p.waitForStarted())
        return fail(program + QStringLiteral(": ") + p.errorString());
    p.closeWriteChannel();
    QByteArray pending;
    const auto takeOutput = [&] {
        pending += p.readAllStandardOutput();
        if (!how.onLine) {
            pending.clear();
            return;
        }
        qsizetype start = 0;
        for (qsizetype nl; (nl = pending.indexOf('\n', start)) >= 0; start = nl + 1)
            how.onLine(pending.mid(start, nl - start));
        pending.remove(0, start);
    };
    bool stopped = false;
    QString overdue;
    QElapsedTimer sinceStop;
    while (!p.waitForFinished(100)) {
        takeOutput();
        if (!stopped && how.overdue)
            overdue = how.overdue();
        if (!stopped && ((how.stop && how.stop->load()) || !overdue.isEmpty())) {
            stopped = true;
            sinceStop.start();
            if (how.onStop)
                how.onStop();
        }
        if (stopped && sinceStop.elapsed() > 5000)
            p.kill();
    }
    takeOutput();
    if (how.onLine && !pending.isEmpty())
        how.onLine(pending);
    if (!overdue.isEmpty())
        return fail(overdue);
    if (stopped)
        return fail(QStringLiteral("已取消"));
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return fail(err.isEmpty() ? program + QStringLiteral(" failed") : err);
    }
    return {true, {}};
}

QString dbnameArg(const db::ConnectionSettings& s)
{
    return QStringLiteral("--dbname=dbname=") + quoteConnValue(s.database);
}

// The text of one field of COPY's text format, for the few values read here.
QString copyField(const QByteArray& raw)
{
    if (raw == "\\N")
        return {};
    QByteArray out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            const char c = raw[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += raw[i];
        }
    }
    return QString::fromUtf8(out);
}

// The identity of a server backup, read from the data it holds: reading it
// whole also proves that every part of the archive can be read.
Result postgresFileIdentity(const db::ConnectionSettings& s, const QString& file, Identity& id,
                            const std::atomic<bool>* stop)
{
    const QString schema = schemaOf(s);
    const QStringList names = knownTables();
    const QSet<QString> known(names.cbegin(), names.cend());
    QString table;       // the table whose rows follow; empty outside a COPY
    bool counted = false; // table is one of the shop's
    int shopColumn = -1;
    bool haveShop = false;
    ToolRun how;
    how.stop = stop;
    how.onLine = [&](const QByteArray& line) {
        if (!table.isEmpty()) {
            if (line == "\\.") {
                table.clear();
                return;
            }
            if (counted)
                ++id.rows[table];
            if (shopColumn >= 0 && !haveShop) {
                const QList<QByteArray> f = line.split('\t');
                if (shopColumn < f.size())
                    id.shopNo = copyField(f[shopColumn]);
                haveShop = true;
            }
            return;
        }
        // "COPY public.tsal_recmast (sdocno, ...) FROM stdin;"
        if (!line.startsWith("COPY ") || !line.endsWith(" FROM stdin;"))
            return;
        const qsizetype open = line.indexOf(" ("), close = line.lastIndexOf(')');
        const QString name = QString::fromUtf8(line.mid(5, (open < 0 ? line.size() - 12 : open) - 5)).remove(u'"');
        const qsizetype dot = name.indexOf(u'.');
        table = name.mid(dot + 1).toLower();
        const QString inSchema = dot < 0 ? schema : name.left(dot).toLower();
        counted = inSchema == schema && known.contains(table);
        shopColumn = -1;
        if (!counted)
            return;
        id.rows[table] = 0;
        QStringList cols;
        if (open >= 0 && close > open)
            for (const QString& c : QString::fromUtf8(line.mid(open + 2, close - open - 2)).split(u','))
                cols << c.trimmed().remove(u'"').toLower();
        id.columns[table] = cols;
        if (table == QLatin1String("tbas_corporation"))
            shopColumn = static_cast<int>(cols.indexOf(QStringLiteral("sshopno")));
    };
    const Result r = runTool(QStringLiteral("pg_restore"),
                             {QStringLiteral("--data-only"), QStringLiteral("--file=-"), QStringLiteral("--"), file},
                             s, how);
    if (!r.ok)
        return fail(QStringLiteral("不是有效的备份文件：") + r.error);
    return {true, {}};
}

// The identity of the server database the connection settings name.
Result postgresLiveIdentity(const db::ConnectionSettings& s, Identity& id)
{
    db::Connection c;
    if (!c.open(s))
        return fail(c.lastError());
    try {
        const QStringList known = knownTables();
        c.select(QStringLiteral("select lower(table_name), lower(column_name) from information_schema.columns "
                                "where table_schema = current_schema()"),
                 {}, [&](const QSqlQuery& q) {
                     const QString t = db::Connection::readText(q.value(0));
                     if (known.contains(t))
                         id.columns[t] << db::Connection::readText(q.value(1));
                 });
        if (id.columns.contains(QStringLiteral("tbas_corporation")))
            c.select(QStringLiteral("select coalesce(sShopNo, '') from tBas_Corporation"), {},
                     [&](const QSqlQuery& q) {
                         if (id.shopNo.isEmpty())
                             id.shopNo = db::Connection::readText(q.value(0));
                     });
    } catch (const db::Error& e) {
        return fail(e.text());
    }
    return {true, {}};
}

Result dumpPostgres(const db::ConnectionSettings& s, const QString& out)
{
    QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--file"), out,
                     dbnameArg(s)};
    if (!s.searchPath.isEmpty())
        args << QStringLiteral("--schema") << s.searchPath;
    Result r = runTool(QStringLiteral("pg_dump"), args, s);
    Identity id;
    if (r.ok)
        r = postgresFileIdentity(s, out, id, nullptr);
    if (r.ok && !writeProof(out, id, r.error))
        r.ok = false;
    return r;
}

// The archive's table of contents (pg_restore --list), which pg_restore
// reads whole: a file that is no archive or is cut short is refused.
Result archiveList(const db::ConnectionSettings& s, const QString& file, QByteArray& list)
{
    ToolRun collect;
    collect.onLine = [&](const QByteArray& line) { list += line + '\n'; };
    const Result r =
        runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), QStringLiteral("--"), file}, s, collect);
    return r.ok ? r : fail(QStringLiteral("不是有效的备份文件：") + r.error);
}

// The tables of the shop's schema an archive holds, in lower case.
QSet<QString> archiveTables(const QByteArray& list, const QString& schema)
{
    QSet<QString> tables;
    for (const QByteArray& line : list.split('\n')) {
        // "215; 1259 16390 TABLE public tsal_recmast owner"
        const QStringList w = QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.size() >= 6 && !w[0].startsWith(QLatin1Char(';')) && w[3] == QLatin1String("TABLE") && w[4] == schema)
            tables.insert(w[5].toLower());
    }
    return tables;
}

Result checkPostgresFile(const db::ConnectionSettings& s, const QString& file, const std::atomic<bool>* stop)
{
    std::optional<Proof> proof;
    Result r = checkProof(file, proof);
    if (!r.ok)
        return r;
    QByteArray list;
    r = archiveList(s, file, list);
    if (!r.ok)
        return r;
    const QSet<QString> tables = archiveTables(list, schemaOf(s));
    for (const char* t : kCoreTables)
        if (!tables.contains(QString::fromLatin1(t).toLower()))
            return fail(QStringLiteral("不是本系统的店铺数据库"));
    Identity inFile, live;
    r = postgresFileIdentity(s, file, inFile, stop);
    if (r.ok)
        r = postgresLiveIdentity(s, live);
    return r.ok ? judge(proof, inFile, live) : r;
}

// The other sessions on the shop database, as "program (address, since)".
QStringList otherSessions(db::Connection& c, const QString& ours)
{
    QStringList out;
    c.select(QStringLiteral("select coalesce(application_name, ''), coalesce(host(client_addr), ''), "
                            "coalesce(state, ''), xact_start is not null from pg_stat_activity "
                            "where datname = current_database() and pid <> pg_backend_pid() "
                            "and coalesce(application_name, '') <> :ours and backend_type = 'client backend'"),
             {{":ours", ours}}, [&](const QSqlQuery& q) {
                 QString name = db::Connection::readText(q.value(0));
                 if (name.isEmpty())
                     name = QStringLiteral("未知程序");
                 const QString host = db::Connection::readText(q.value(1));
                 QString text = name + QStringLiteral("（") + (host.isEmpty() ? QStringLiteral("本机") : host);
                 if (q.value(3).toBool())
                     text += QStringLiteral("，事务未结束");
                 out << text + QStringLiteral("）");
             });
    return out;
}

// Cancels the statement a session is running on the server once stop is
// set, from a thread and a link of its own: the session waits inside the
// server (for a lock, or a long statement), not in this program's loop.
class Canceller {
public:
    Canceller(const db::ConnectionSettings& s, qint64 pid, const std::atomic<bool>* stop)
    {
        if (!stop)
            return;
        thread_ = std::thread([this, s, pid, stop] {
            while (!done_.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (!stop->load() || done_.load())
                    continue;
                db::Connection c;
                if (c.open(s)) {
                    try {
                        c.scalar(QStringLiteral("select pg_cancel_backend(:pid)"), {{":pid", pid}});
                    } catch (const db::Error&) {
                        // asked again at the next turn
                    }
                }
            }
        });
    }
    ~Canceller() { end(); }
    Canceller(const Canceller&) = delete;
    Canceller& operator=(const Canceller&) = delete;
    void end()
    {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The shop's tables the database has, in lower case.
QSet<QString> liveTables(db::Connection& c)
{
    QSet<QString> have;
    c.select(QStringLiteral("select lower(tablename) from pg_tables where schemaname = current_schema()"), {},
             [&](const QSqlQuery& q) { have.insert(db::Connection::readText(q.value(0))); });
    return have;
}

// The archive replaces the shop's schema and is brought to this version's
// layout as the start does, all in one transaction on a link of this
// program's: pg_restore only writes out the archive's script, which this
// link runs. Done whole, or the database stays as it was.
Result restorePostgres(const db::ConnectionSettings& s, const QString& file, const RestoreOptions& o)
{
    // The table of contents without the extensions: they belong to whoever
    // made them on the server, and a shop role that does not own them could
    // neither drop nor comment them.
    QByteArray list;
    Result r = archiveList(s, file, list);
    if (!r.ok)
        return r;
    QTemporaryFile useList;
    if (!useList.open() || useList.write(RestoreList(list)) < 0 || !useList.flush())
        return fail(db::failureMessage(QStringLiteral("无法写入临时文件"), db::describeFileFailure(useList.errorString())));
    const QSet<QString> inArchive = archiveTables(list, schemaOf(s));

    // A restore of a large shop runs long: no limit but the wait for locks.
    db::ConnectionSettings own = s;
    own.watchdogMs = 0;
    own.statementTimeoutMs = 0;
    db::Connection c;
    if (!c.open(own))
        return fail(c.lastError());
    c.setStatementHook(o.statementHook);
    const QString ours = QStringLiteral("restore-%1").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                                             QLatin1Char('0'));
    const int waitSeconds = std::max(1, o.lockWaitSeconds);
    const auto stopped = [&] { return o.stop && o.stop->load(); };
    qint64 pid = 0;
    QString searchPath;
    try {
        pid = c.scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
        searchPath = db::Connection::readText(c.scalar(QStringLiteral("select current_setting('search_path')")));
        c.exec(QStringLiteral("select set_config('application_name', :a, false)"), {{":a", ours}});
        c.exec(QStringLiteral("select set_config('lock_timeout', :t, false)"),
               {{":t", QStringLiteral("%1s").arg(waitSeconds)}});
    } catch (const db::Error& e) {
        return fail(stopped() ? cancelledText() : e.text());
    }
    Canceller canceller(own, pid, o.stop);
    QString failure, code;
    try {
        db::Transaction tx(c);
        // Tables of this version an older backup lacks are made anew by the
        // upgrade below, empty, as the start makes them. The layout the
        // database keeps goes with the tables: a backup made before
        // databases kept it is upgraded as one of layout 0.
        QStringList known = knownTables();
        known << schema::shopLayoutTable().toLower();
        for (const QString& t : liveTables(c))
            if (known.contains(t) && !inArchive.contains(t))
                c.exec(QStringLiteral("drop table ") + t); // one of the program's own names
        db::DumpReplay replay(c);
        QString lineFailure;
        ToolRun how;
        how.stop = o.stop;
        how.onLine = [&](const QByteArray& line) {
            if (!lineFailure.isEmpty())
                return;
            if (stopped()) {
                lineFailure = QStringLiteral("已取消");
                return;
            }
            // The script lifts the wait for locks; this restore keeps its limit.
            if (line == "SET lock_timeout = 0;")
                return;
            try {
                replay.line(line);
            } catch (const db::Error& e) {
                lineFailure = e.text();
                code = e.nativeCode();
            }
        };
        how.overdue = [&] { return lineFailure; };
        r = runTool(QStringLiteral("pg_restore"),
                    {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--no-owner"),
                     QStringLiteral("--no-privileges"), QStringLiteral("--use-list=") + useList.fileName(),
                     QStringLiteral("--file=-"), QStringLiteral("--"), file},
                    s, how);
        if (!lineFailure.isEmpty())
            throw db::Error(lineFailure, code);
        if (!r.ok)
            throw db::Error(r.error);
        replay.finish();
        // The script empties the search path for itself; the upgrade names
        // the shop's tables as the program always does.
        c.exec(QStringLiteral("select set_config('search_path', :p, false)"), {{":p", searchPath}});
        const Result up = upgradeLayout(c);
        if (!up.ok)
            throw db::Error(up.error);
        if (!tx.commit())
            throw db::Error(tx.failure());
    } catch (const db::Error& e) {
        failure = e.text();
        if (code.isEmpty())
            code = e.nativeCode();
    }
    canceller.end();
    if (failure.isEmpty())
        return {true, {}};
    if (stopped())
        return fail(cancelledText());
    if (code == QLatin1String("55P03"))
        failure = QStringLiteral("等待其他程序释放数据库超过%1秒，数据恢复已取消，数据库未改变").arg(waitSeconds);
    // Whatever stopped it, the programs still on the shop are the likely
    // cause: name them.
    QStringList others;
    try {
        others = otherSessions(c, ours);
    } catch (const db::Error&) {
    }
    if (!others.isEmpty())
        failure = QStringLiteral("以下程序正在使用店铺数据库，请先关闭它们再恢复：") + others.join(QStringLiteral("、")) +
                  QStringLiteral("\n") + failure;
    return fail(failure);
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

QByteArray RestoreList(const QByteArray& toc)
{
    QByteArray out;
    for (const QByteArray& line : toc.split('\n')) {
        // "3; 3079 16385 EXTENSION - pg_trgm", "4036; 0 0 COMMENT - EXTENSION pg_trgm",
        // "3341; 2613 16390 BLOB - 16390 owner", "3342; 0 0 BLOBS - BLOBS",
        // "3349; 0 0 COMMENT - LARGE OBJECT 16390 owner", "3350; 0 0 ACL - LARGE OBJECT 16390 owner"
        const QList<QByteArray> w = line.simplified().split(' ');
        if (!line.startsWith(';') && w.size() >= 4) {
            const QByteArray what = w.mid(3).join(' ') + ' ';
            bool left = false;
            for (const char* kind : {"EXTENSION ", "BLOB ", "BLOBS ", "BLOB METADATA "})
                left = left || what.startsWith(kind);
            if (left || what.contains(" - EXTENSION ") || what.contains(" - LARGE OBJECT "))
                continue;
        }
        out += line + '\n';
    }
    return out;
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
    // A backup and its proof move together.
    const auto renameBoth = [](const QString& from, const QString& to) {
        if (!QFile::rename(from, to))
            return false;
        QFile::rename(proofFile(from), proofFile(to));
        return true;
    };
    removeWithProof(part);
    const Result r = s.engine == db::Engine::SQLite ? dumpSqlite(s, part) : dumpPostgres(s, part);
    if (!r.ok) {
        removeWithProof(part);
        return r;
    }
    const QString log = target + QStringLiteral(".Log");
    if (QFileInfo::exists(target)) {
        removeWithProof(log);
        if (!renameBoth(target, log)) {
            removeWithProof(part);
            return fail(QStringLiteral("无法保留原有的备份文件 ") + target);
        }
    }
    if (!renameBoth(part, target)) {
        removeWithProof(part);
        renameBoth(log, target);
        return fail(QStringLiteral("无法写入备份文件 ") + target);
    }
    return {true, {}};
}

Result CheckBackupFile(const db::ConnectionSettings& s, const QString& file, const std::atomic<bool>* stop)
{
    return s.engine == db::Engine::SQLite ? checkSqliteFile(s, file) : checkPostgresFile(s, file, stop);
}

Result RestoreDatabase(const db::ConnectionSettings& s, const QString& file, const QString& keepCurrentAs,
                       const RestoreOptions& options)
{
    if (s.engine == db::Engine::SQLite && QFileInfo(file) == QFileInfo(s.file))
        return fail(QStringLiteral("不能用数据库文件本身恢复"));
    const Result check = CheckBackupFile(s, file, options.stop);
    if (!check.ok)
        return check;
    if (check.unverified && !options.allowUnverified) {
        Result r = fail(QStringLiteral("备份没有校验文件 ") + proofFile(file) + QStringLiteral("，无法确认它完整无损"));
        r.unverified = true;
        return r;
    }
    if (options.stop && options.stop->load())
        return fail(cancelledText());
    if (s.engine != db::Engine::SQLite)
        return restorePostgres(s, file, options);
    if (keepCurrentAs.isEmpty())
        return restoreSqlite(s, file, options.statementHook);
    // The copy of the shop file is made beside its name and takes that name
    // only once the restore is done: a failed restore leaves no copy of a
    // shop that did not change, and an earlier copy under the name stays.
    const QString keeping = keepCurrentAs + QStringLiteral(".part");
    removeWithProof(keeping);
    Result r = dumpSqlite(s, keeping);
    if (r.ok)
        r = restoreSqlite(s, file, options.statementHook);
    if (!r.ok) {
        removeWithProof(keeping);
        return r;
    }
    removeWithProof(keepCurrentAs);
    QFile::rename(keeping, keepCurrentAs);
    QFile::rename(proofFile(keeping), proofFile(keepCurrentAs));
    return r;
}

QString RestoreLogName(const QDate& day)
{
    return QStringLiteral("data") + day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".log");
}

} // namespace backup
