#pragma once
// "Contains anywhere" searches of text columns, kept fast by trigram indexes:
// on the shop file a full-text table with the trigram tokenizer, kept in step
// with its table by triggers; on a server pg_trgm GIN indexes. Whatever the
// index, a search finds exactly the rows of "column like '%text%'" with the
// text's %, _ and \ taken literally. A text of fewer than three characters has
// no trigram and is answered by a scan.

#include "counter/tables/TableSchema.h"
#include "platform/db/Values.h"

#include <QList>

#include <functional>
#include <vector>

namespace db {
class Connection;
class Dialect;
} // namespace db

namespace tables {

// A condition (without " where") that holds for the rows of t in which one of
// columns (each one of t.searchColumns) contains text. It names t by its
// table name, so t must be selected from without an alias.
db::Where ContainsText(const db::Dialect& d, const TableSchema& t, const QStringList& columns, const QString& text);

// ContainsText for a read of the first rows in the order of t's key (one
// column; the read ends in an order by it and a limit). On the shop file it
// first asks the search index for the rows holding the text, up to
// kFirstRowsProbe of them: a few are fetched by their rowids and sorted; when
// there are more, the key is walked in order and stops at the first rows that
// hold the text, which at any size reads about as many rows as the table has
// per match, where fetching every match to sort it grows with the table.
// The index is asked for the text's last characters first, and for the whole
// of a longer text only when many rows hold those.
inline constexpr int kFirstRowsProbe = 64;
// Runs a probe (a select of rowids) and returns the rowids it read.
using ProbeReader = std::function<QList<qint64>(const db::Where& probe)>;
// The condition, with the probes it needs run by read (none on a server or
// for a text without a trigram).
db::Where FirstRowsWhere(const db::Dialect& d, const TableSchema& t, const QStringList& columns, const QString& text,
                         const ProbeReader& read);
// ContainsText for a read of every row holding the text. On the shop file a
// text longer than the index's phrase whose last characters many rows hold
// (a probe run by read) is looked up by its whole phrase instead: a long name
// ending as many companies' do is held by a few.
db::Where ContainsTextEveryRow(const db::Dialect& d, const TableSchema& t, const QStringList& columns,
                               const QString& text, const ProbeReader& read);
// The same with the probe run on c.
db::Where ContainsTextEveryRow(db::Connection& c, const TableSchema& t, const QStringList& columns,
                               const QString& text);
// FirstRowsWhere with the probes run on c.
db::Where ContainsTextFirstRows(db::Connection& c, const TableSchema& t, const QStringList& columns,
                                const QString& text);

// On a server: creates the pg_trgm extension when it is missing and the
// server allows it (a failed attempt is only logged). Call it outside a
// transaction; inside one it does nothing.
void PrepareTrigramSupport(db::Connection& c);

// Creates the indexes and search indexes of the tables that the database does
// not have yet (a database made before they existed), filling a new search
// index from its table, and makes anew an index whose columns changed. On a server without pg_trgm (PrepareTrigramSupport)
// the searches scan and stay correct. Outside a transaction it runs in one of
// its own; db::Error on failure.
void EnsureIndexes(db::Connection& c, const std::vector<TableSchema>& tables);

} // namespace tables
