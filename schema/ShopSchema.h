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

// Adds the indexes and search indexes that a shop database made by an
// earlier version lacks; does nothing when it has them all. db::Error on failure.
void ensureShopIndexes(db::Connection& c);

} // namespace schema
