#pragma once
// Backup and restore of the shop database, without widgets.
//
// The shop file (SQLite) is copied online with VACUUM INTO, so the counter and
// the upload program may go on using it; a restore copies a checked backup into
// the live file through SQLite's backup interface in one write transaction.
// A server database (PostgreSQL) goes through Debian's pg_dump and pg_restore,
// started with an argument list; the connection values and the password reach
// them through the environment, never through a command text. A restore runs
// in one transaction on the server: it is done whole or not at all.
//
// Every backup proves itself: beside it lies name + ".check" with the file's
// SHA-256, the shop number, the version of the database layout and the rows
// of every table. A restore refuses a file that does not match its proof, a
// backup of another shop, of a newer layout than this program's, and a
// database without settings or operators, before anything is replaced; a
// file without its proof only when the caller did not allow it. A backup of
// an earlier layout is brought to this version's as the start brings a shop
// database, before the live file is replaced (the shop file) or in the
// restore's own transaction (a server database).

#include "platform/db/Connection.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <atomic>

namespace backup {

struct Result {
    bool ok = false;
    QString error; // the engine's or the tool's text when not ok
    // The backup has no proof beside it: all else about it was checked, but
    // not that it is whole.
    bool unverified = false;
};

// The name the program gives a backup of the day: "data20240506.db" for the
// shop file, "Bakup20240506.backup" for a server database.
QString BackupFileName(db::Engine engine, const QDate& day);

// How a server restore waits: at most lockWaitSeconds for a lock another
// session holds, and until stop (when given) is set. A backup without its
// proof is restored only with allowUnverified (the operator agreed).
struct RestoreOptions {
    int lockWaitSeconds = 30;
    const std::atomic<bool>* stop = nullptr;
    bool allowUnverified = false;
    // Tests: set on the connection that restores and upgrades (see
    // db::Connection::setStatementHook); the server's script is asked
    // statement by statement.
    db::Connection::StatementHook statementHook;
};

// Writes a backup of the database into folder under name (a bare file name;
// anything with a path separator is refused). The file is written beside its
// final name and renamed into place when complete; a backup already there
// under that name is kept as name + ".Log" (an older ".Log" goes), each with
// its proof. On failure nothing in the folder has changed.
Result BackupDatabase(const db::ConnectionSettings& s, const QString& folder, const QString& name);

// Checks that file is an intact backup of a shop database of this system, of
// the kind s names, matching its proof, of this shop and of a layout this
// program knows. A file that passes without a proof beside it is ok and
// unverified.
Result CheckBackupFile(const db::ConnectionSettings& s, const QString& file,
                       const std::atomic<bool>* stop = nullptr);

// Checks the file, then replaces the whole database by its contents brought
// to this version's layout, all or nothing: a failed check, copy or upgrade
// leaves the database as it was. An unverified file is refused (unverified
// set) unless options allow it. The shop file is first copied to
// keepCurrentAs (when given; a file of that name is replaced once the
// restore is done, and a failed restore leaves no copy), so the database it
// had is not lost either. A server restore waits for other
// sessions and can be stopped as options say; when it fails the other
// programs on the shop are named.
Result RestoreDatabase(const db::ConnectionSettings& s, const QString& file, const QString& keepCurrentAs = {},
                       const RestoreOptions& options = {});

// A server archive's table of contents as a restore uses it: without the
// extensions and their comments, which the restore leaves to the server, and
// without large objects, which a shop database never makes (the dump tool
// writes each in a transaction of its own; a backup holding some is restored
// without them).
QByteArray RestoreList(const QByteArray& toc);

// The copy of the current shop file a restore keeps in the program folder:
// "data" + the day as "yyMMdd" + ".log".
QString RestoreLogName(const QDate& day);

} // namespace backup
