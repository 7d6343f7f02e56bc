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

#include "platform/db/Connection.h"

#include <QDate>
#include <QString>

namespace backup {

struct Result {
    bool ok = false;
    QString error; // the engine's or the tool's text when not ok
};

// The name the program gives a backup of the day: "data20240506.db" for the
// shop file, "Bakup20240506.backup" for a server database.
QString BackupFileName(db::Engine engine, const QDate& day);

// Writes a backup of the database into folder under name (a bare file name;
// anything with a path separator is refused). The file is written beside its
// final name and renamed into place when complete; a backup already there
// under that name is kept as name + ".Log" (an older ".Log" goes). On failure
// nothing in the folder has changed.
Result BackupDatabase(const db::ConnectionSettings& s, const QString& folder, const QString& name);

// Checks that file is an intact backup of a shop database of this system, of
// the kind s names (for a server database: of the same schema).
Result CheckBackupFile(const db::ConnectionSettings& s, const QString& file);

// Checks the file, then replaces the whole database by its contents, all or
// nothing: a failed check or copy leaves the database as it was. The shop
// file is first copied to keepCurrentAs (when given; a file of that name is
// replaced), so the database it had is not lost either.
Result RestoreDatabase(const db::ConnectionSettings& s, const QString& file, const QString& keepCurrentAs = {});

// The copy of the current shop file a restore keeps in the program folder:
// "data" + the day as "yyMMdd" + ".log".
QString RestoreLogName(const QDate& day);

} // namespace backup
