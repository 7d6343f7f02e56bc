#pragma once
// What makes a database a shop database of this system: the tables every
// shop has, and the settings and operator rows every shop in use holds. The
// start refuses a database without them (an empty file, another program's
// database) before anything is added to it; a restore refuses such a backup.

#include <QString>

#include <array>

namespace db {
class Connection;
struct ConnectionSettings;
}

namespace shopcheck {

inline constexpr std::array<const char*, 6> kCoreTables{"tSal_RecMast", "tSal_RecDetl",  "tSal_Clothes",
                                                         "tCst_Card",    "tSys_Operator", "tSys_GeneralSet"};
// Of those, the ones a shop in use never leaves empty: its settings and its operators.
inline constexpr std::array<const char*, 2> kFilledTables{"tSys_GeneralSet", "tSys_Operator"};

// Why the database on c is not a shop database of this system, in Chinese;
// empty when it is one. Reads only. Throws db::Error when it cannot be read.
QString NotAShop(db::Connection& c);

// The shop file of s looked at without writing to it, as every program of
// the shop does before it opens the file: empty when it is a shop database,
// else what to tell ("数据库文件 … 不能使用" and why, or that it cannot be
// opened). A file that is no shop database stays as it was: one in another
// journal mode than WAL is read read-only, so it is not switched to WAL. A
// reader that only reads (s.readOnly) is also let look where it cannot write.
QString ShopFileRefusal(const db::ConnectionSettings& s);

} // namespace shopcheck
