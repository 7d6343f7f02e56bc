#pragma once
// The upgrade script washsql.txt: batches of SQL separated by lines that
// begin with "GO" (any letter case).

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

// The batches of a script, in order: each line appended after one blank; a
// line whose first two characters are "go" in any case ends a batch (the rest
// of that line is ignored). A -- comment ends at its line (quotes inside it
// count for nothing); quoted texts and $$ bodies may span lines, and a $$
// body keeps its line breaks. Empty batches are left out.
QStringList SplitUpgradeBatches(const QString& script);

// The statements of one batch, split at semicolons outside quoted text,
// comments and $$ bodies.
QStringList SplitStatements(const QString& batch);

// Runs each batch in a transaction of its own, so a failing batch leaves
// nothing of itself behind and the next batch still runs. Returns false when
// the last batch failed.
bool RunUpgradeBatches(db::Connection& c, const QStringList& batches);
