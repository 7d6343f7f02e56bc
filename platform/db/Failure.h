#pragma once
// What a clerk reads when the database refuses or loses a statement: the
// cause in Chinese for the failures a shop meets (full disk, busy file, lost
// link, time-out, deadlock, a value too long), with the engine's own text
// after it for whoever has to look further.

#include <QString>

namespace db {

class Error;

// The cause in Chinese of an engine failure, by its native code (SQLite
// result code or PostgreSQL SQLSTATE) and, where the code is missing or too
// general, by its text. Empty when the cause is not one of the known ones.
QString chineseCause(const QString& nativeCode, const QString& engineText);

// The engine's failure as the clerk reads it: the Chinese cause, then the
// engine's text on its own line (not after a wait for another counter's
// lock: the cause says it all); the text alone when the cause is unknown.
QString describeEngineFailure(const QString& nativeCode, const QString& engineText);

// A SQLite failure as describeEngineFailure tells it, by its (extended)
// result code; systemErrno is what the file system said at the failure
// (sqlite3_system_errno). A full disk is told as one also where SQLite calls
// it an I/O error (a -shm or journal file that could not grow).
QString describeLiteFailure(int resultCode, int systemErrno, const QString& engineText);

// A file the program reads or writes itself that failed, by the system's
// text (QFile::errorString): a full disk told as one, in whatever language
// the system speaks.
QString describeFileFailure(const QString& systemText);

// One failure message: what failed (a sentence of the caller's), then why.
QString failureMessage(const QString& whatFailed, const QString& cause);
QString failureMessage(const QString& whatFailed, const Error& cause);

} // namespace db
