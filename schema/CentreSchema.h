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
// money (balances, sums, count) moves only with the card journal rows the
// shops send, each taken only as a movement its sender can have made (known
// kind, the kind's sign, within the chain's bounds, on a card the sender may
// move); who the card is, only its issuing shop changes. A card or member
// number belongs to the shop its prefix or form names, else to the first
// sender; nobody else takes it. A member belongs to the shop that registered
// it, which alone changes it; personal columns (ID number, card password
// hash) show to the card's or the member's own shop only. A row the centre
// does not take is refused alone with its reason, kept for the owner
// (vCentre_Refusal) and read by the uploader (CentreRefusedNow). ReqDataTrans checks the shop number a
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

// The chain's settings (tCentre_Setting) that bound the card journal, and
// their defaults, which a real shop never meets: the most one journal row
// moves, and the most a card holds (it never holds less than 0). The owner
// sets them; none is taken above kLimitCeiling, so a card's sums always fit
// their columns.
inline constexpr const char* kCardRowLimit = "CardRowLimit";
inline constexpr int kDefaultCardRowLimit = 100000;
inline constexpr const char* kCardBalanceLimit = "CardBalanceLimit";
inline constexpr int kDefaultCardBalanceLimit = 1000000;
inline constexpr qint64 kLimitCeiling = 1000000000000;
// The class of the transaction locks a card number is taken under while
// its card arrives.
inline constexpr int kCardNoLockClass = 20550;

// The statements that make a new centre database (PostgreSQL). The group
// role and the guard role must exist already: roles belong to the server,
// not to one database.
QStringList centreStatements();

// Runs them in one transaction; throws db::Error (leaving nothing) on failure.
void createCentreDatabase(db::Connection& c);

} // namespace schema
