#pragma once
// A new shop's first rows, and the demo shop that ./run starts with.

#include <QString>

namespace db {
class Connection;
}

namespace schema {

// Demo operator of the demo shop.
inline constexpr const char* kDemoOperatorId = "001";
inline constexpr const char* kDemoOperatorPassword = "1234";
inline constexpr int kDemoPosNo = 1;
inline constexpr const char* kDemoShopNo = "0001";

// The first operator of a new shop, in the manager group.
struct FirstOperator {
    QString id;
    QString name;
    QString password; // stored as a salted hash
};

// What every shop needs to work, in a freshly created shop database: the
// settings rows, the document counters, the devices row of posNo, the rights
// catalogue, a manager group with every right and the first operator in it.
// One transaction; throws db::Error and leaves nothing on failure.
void fillNewShop(db::Connection& c, const FirstOperator& first, int posNo);

// The demo shop: the above with the demo operator, plus the company row,
// base data for receiving and a few members with cards. One transaction;
// throws db::Error. shopNo: the shop number the demo shop works under.
void fillDemoShop(db::Connection& c, const QString& shopNo = QString::fromLatin1(kDemoShopNo));

} // namespace schema
