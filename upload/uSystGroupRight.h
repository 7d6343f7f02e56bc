#pragma once
// The rights of the user groups as the centre keeps them (tGroupRight1),
// read at the centre and written into the shop's tGroupRight.

#include "platform/db/Values.h"

#include <memory>
#include <vector>

namespace db {
class Connection;
}

namespace ostrine {

struct TtGroupRightRec {
    int fGroupID = 0;
    int fFunctionID = 0;
    bool fRun = false, fInsert = false, fEdit = false, fDelete = false, fPrint = false, fConfirm = false,
         fCancel = false, fFinish = false, fStart = false, fOther2 = false, fOther3 = false, fOther4 = false,
         fOther5 = false;
};

class TtGroupRight {
public:
    explicit TtGroupRight(db::Connection& c) : Connection(&c) {}
    db::Connection* Connection;
    std::vector<std::unique_ptr<TtGroupRightRec>> Records;

    void ClearRecords() { Records.clear(); }
    bool InsertRecord(const TtGroupRightRec& r);
    bool DeleteRecords(const db::Where& where = {});
    void LoadRecords(const db::Where& where = {});
};

} // namespace ostrine
