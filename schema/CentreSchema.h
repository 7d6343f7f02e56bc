#pragma once
// The centre database: the thirty exchanged tables as the exchange classes
// describe them, keyed as the exchange matches their rows, and the rights of
// the shops. Each shop signs in as a role of its own, a member of
// kShopGroupRole, listed with its shop number in tCentre_ShopRole. A shop role
// reads the base data and the blacklist, reads and writes the shared member
// cards and customers, and reads and writes only those rows of the other
// tables whose sShopNo is its own (row-level security). ReqDataTrans checks
// the shop number a shop announces against the role it signed in with.

#include <QStringList>

namespace db {
class Connection;
}

namespace schema {

inline constexpr const char* kShopGroupRole = "centre_shop";

// The statements that make a new centre database (PostgreSQL). The group
// role must exist already: roles belong to the server, not to one database.
QStringList centreStatements();

// Runs them in one transaction; throws db::Error (leaving nothing) on failure.
void createCentreDatabase(db::Connection& c);

} // namespace schema
