#pragma once
// The cards the centre has taken off the blacklist (tUnHanged).

#include "platform/db/Values.h"

#include <QString>
#include <memory>
#include <vector>

namespace db {
class Connection;
}

namespace ostrine {

struct TtUnHangedRec {
    int nID = 0;
    QString sCardNo;
};

class TtUnHanged {
public:
    explicit TtUnHanged(db::Connection& c) : Connection(&c) {}
    db::Connection* Connection;
    std::vector<std::unique_ptr<TtUnHangedRec>> Records;

    void ClearRecords() { Records.clear(); }
    void LoadRecords(const db::Where& where = {});
};

} // namespace ostrine
