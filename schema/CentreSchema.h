#pragma once
// The centre database: the thirty exchanged tables as the exchange classes
// describe them, keyed as the exchange matches their rows, and the rights of
// the shops. Each shop signs in as a role of its own, a member of
// kShopGroupRole, listed with its shop number in tCentre_ShopRole. A shop role
// reads the base data and the blacklist; it reads and adds only those rows of
// the shop-keyed tables whose sShopNo is its own (row-level security), and a
// row sent again becomes an update of its own row. It has no update, delete,
// truncate or temporary-table right, so it can neither lock a table against
// the other shops nor shadow the centre's tables. The shared member cards and
// customers are reached through views: other shops' members show no ID number
// or card password hash, a card only moves forward (nExchCount up) and keeps
// its issue stamp. ReqDataTrans checks the shop number a shop announces
// against the role it signed in with.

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
