#pragma once
// The shop's company row (tBas_Corporation); the upload program takes the
// shop's number from the first row.

#include "platform/db/Values.h"

#include <QString>
#include <memory>
#include <vector>

namespace db {
class Connection;
}

namespace ostrine {

struct TtBas_CorporationRec {
    QString sComName, sShortName, sShopNo, sPrincipal, sPostCode, sAddress, sTel, sFax, sEmail;
};

class TtBas_Corporation {
public:
    explicit TtBas_Corporation(db::Connection& c) : Connection(&c) {}
    db::Connection* Connection;
    std::vector<std::unique_ptr<TtBas_CorporationRec>> Records;

    void ClearRecords() { Records.clear(); }
    void LoadRecords(const db::Where& where = {});
};

} // namespace ostrine
