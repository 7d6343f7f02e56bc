#pragma once
// The shop database: every table the counter uses, described once by the table
// classes (or here, for tables whose class has not got its own unit), and the
// code that creates a new shop database from those descriptions.

#include "counter/tables/TableSchema.h"

#include <vector>

namespace db {
class Connection;
}

namespace schema {

std::vector<tables::TableSchema> shopTables();

// Creates every table of a new shop database in one transaction; throws
// db::Error (and leaves nothing behind) on failure.
void createShopDatabase(db::Connection& c);

// Adds the tables, columns, indexes and search indexes that a shop database
// made by an earlier version lacks, and makes anew an index whose columns
// changed since; does nothing when it has them all as they are.
// db::Error on failure.
void ensureShopIndexes(db::Connection& c);

// The layout of the shop database this program makes: raised with every
// change of what shopTables() and createShopDatabase() make (a table, a
// column, an index). A database keeps the layout it was last brought to.
inline constexpr int kShopLayout = 3;

// The layout a shop database was last brought to; 0 for one made before
// databases kept it.
int shopLayout(db::Connection& c);

// The table that keeps the layout: not one of shopTables(), since a backup's
// layout, which a restore compares, is that of the shop's tables.
QString shopLayoutTable();

// When upgradeShopDatabase looks for what a database lacks.
enum class Upgrade {
    WhenOlder, // a start: only when the kept layout is older than this program's
    Always,    // a restore: whatever layout the backup kept
};

// Brings a shop database of an older layout up to this program's
// (ensureShopIndexes) and keeps the new layout in it, in one transaction; a
// database of this
// program's layout or a newer one is left as it is, so a start reads one
// number (Upgrade::Always looks for what it lacks all the same, and keeps a
// newer layout as it is). db::Error on failure, its text beginning "升级数据库失败".
void upgradeShopDatabase(db::Connection& c, Upgrade when = Upgrade::WhenOlder);

} // namespace schema
