#pragma once
// What makes a database a shop database of this system: the tables every
// shop has, and the settings and operator rows every shop in use holds. The
// start refuses a database without them (an empty file, another program's
// database) before anything is added to it; a restore refuses such a backup.

#include <QString>

#include <array>

namespace db {
class Connection;
}

namespace shopcheck {

inline constexpr std::array<const char*, 6> kCoreTables{"tSal_RecMast", "tSal_RecDetl",  "tSal_Clothes",
                                                         "tCst_Card",    "tSys_Operator", "tSys_GeneralSet"};
// Of those, the ones a shop in use never leaves empty: its settings and its operators.
inline constexpr std::array<const char*, 2> kFilledTables{"tSys_GeneralSet", "tSys_Operator"};

// Why the database on c is not a shop database of this system, in Chinese;
// empty when it is one. Reads only. Throws db::Error when it cannot be read.
QString NotAShop(db::Connection& c);

} // namespace shopcheck
