#pragma once
// The centre database: the thirty exchanged tables as the exchange classes
// describe them, keyed as the exchange matches their rows, the rights of the
// shops, and the owner's job that moves the cards. Each shop signs in as a
// role of its own, a member of kShopGroupRole, listed with its shop number
// in tCentre_ShopRole. A shop role reads the base data and the blacklist; it
// adds and reads only its own rows (row-level security on its shop number)
// and never locks, changes or reads another shop's card, member or row: a
// row sent again replaces the sender's own row. It has no update, delete,
// truncate, temporary-table or large-object right.
//
// The centre's SQL (its functions, triggers, views and own tables) is in
// schema/centre/*.sql, built into the program; this unit adds what follows
// from the exchange descriptions (the tables, their rights and the card
// view's columns). The card journal has one writer of card money: the
// owner's job (CentreApply, run by centre-apply on every commit a shop
// makes, and by the guard's timer), which takes each card's rows as the
// links of its chain of counts.

#include <QStringList>

namespace db {
class Connection;
}

namespace schema {

inline constexpr const char* kShopGroupRole = "centre_shop";
// The group of the owner's jobs' login: it may connect and run CentreGuard
// and CentreApply, and nothing else.
inline constexpr const char* kGuardRole = "centre_guard";

// The statements that make a new centre database (PostgreSQL), some of them
// several statements in one text. The group role and the guard role must
// exist already: roles belong to the server, not to one database.
QStringList centreStatements();

// Runs them in one transaction; throws db::Error (leaving nothing) on failure.
void createCentreDatabase(db::Connection& c);

} // namespace schema
