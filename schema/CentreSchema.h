#pragma once
// The centre database: the thirty exchanged tables as the exchange classes
// describe them, keyed as the exchange matches their rows, and the rights of
// the shops. Each shop signs in as a role of its own, a member of
// kShopGroupRole, listed with its shop number in tCentre_ShopRole. A shop role
// reads the base data and the blacklist; it reads and adds only those rows of
// the shop-keyed tables whose sShopNo is its own (row-level security), and a
// row sent again becomes an update of its own row. It has no update, delete,
// truncate, temporary-table or large-object right, so it can neither lock a
// table against the other shops, shadow the centre's tables nor park data
// outside them; texts longer than the shop's own columns are refused.
//
// The shared member cards and members are reached through views. A card's
// money (balances, sums, count) moves only with the card journal rows each
// shop sends for its own movements; who the card is, only its issuing shop
// changes. A member belongs to the shop that registered it, which alone
// changes it; personal columns (ID number, card password hash) show to the
// card's or the member's own shop only. ReqDataTrans checks the shop number a
// shop announces against the role it signed in with. Every function that
// runs a shop's statement as the owner pins its search path and time limits.
// CentreGuard, for the owner's job, ends shop sessions that sit idle in a
// transaction or hold one too long and removes large objects of shops.

#include <QStringList>

namespace db {
class Connection;
}

namespace schema {

inline constexpr const char* kShopGroupRole = "centre_shop";
// The group of the owner's guard job's login: it may connect and run
// CentreGuard, and nothing else.
inline constexpr const char* kGuardRole = "centre_guard";

// The statements that make a new centre database (PostgreSQL). The group
// role and the guard role must exist already: roles belong to the server,
// not to one database.
QStringList centreStatements();

// Runs them in one transaction; throws db::Error (leaving nothing) on failure.
void createCentreDatabase(db::Connection& c);

} // namespace schema
