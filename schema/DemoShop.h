#pragma once
// The demo shop that ./run starts with: the company row with its shop number,
// the settings rows, one POS and one operator.

namespace db {
class Connection;
}

namespace schema {

// Demo operator of the demo shop.
inline constexpr const char* kDemoOperatorId = "001";
inline constexpr const char* kDemoOperatorPassword = "1234";
inline constexpr int kDemoPosNo = 1;
inline constexpr const char* kDemoShopNo = "0001";

// Fills a freshly created shop database in one transaction; throws db::Error.
void fillDemoShop(db::Connection& c);

} // namespace schema
