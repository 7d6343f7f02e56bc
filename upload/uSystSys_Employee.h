#pragma once
// The operators of this shop as the centre keeps them (tShop_Employee), read
// at the centre and written into the shop's tSys_Operator.

#include "platform/db/Values.h"

#include <QString>
#include <memory>
#include <vector>

namespace db {
class Connection;
}

namespace ostrine {

struct TtSys_EmployeeRec {
    QString sEmployeeID;
    QString sEmployeeName;
    int nSex = 0;
    QString sIDCard;
    QString sAddress;
    QString sPostCode;
    QString sTel;
    int nDisplay = 0;
    int nRoleID = 0;
    QString sPsw; // as stored: a password hash
};

class TtSys_Employee {
public:
    explicit TtSys_Employee(db::Connection& c) : Connection(&c) {}
    db::Connection* Connection;
    std::vector<std::unique_ptr<TtSys_EmployeeRec>> Records;

    void ClearRecords() { Records.clear(); }
    // A password that is not a hash yet is stored as its hash.
    bool InsertRecord(const TtSys_EmployeeRec& r);
    bool DeleteRecords(const db::Where& where = {});
    // From the centre's tShop_Employee; errors reach the caller.
    void LoadRecords(const db::Where& where = {});
};

} // namespace ostrine
