#pragma once
// The shop's operators. The login password is kept as a salted hash in the
// table and checked in code; no record or list carries it.

#include "counter/tables/TableFrame.h"

namespace counter {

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
};

// The columns of a table of people who sign in (the shop's operators, the
// centre's washers): the record's fields and the password hash, which no
// record carries.
tables::TableDef<TtSys_EmployeeRec> EmployeeTable(const char* table);

class TtSys_Employee : public tables::TableFrame<TtSys_EmployeeRec> {
public:
    explicit TtSys_Employee(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSys_EmployeeRec>& Definition();

    // True when a row has this id and its stored hash matches the password.
    // The super-user account (an installation setting, checked by the caller)
    // is not looked up here. A failing query reaches the caller.
    // A password still stored in the clear (an older database, rows taken
    // from the centre) matches only for a caller that asks storedInClear,
    // when it is the same text; *storedInClear then tells that caller to
    // store it as a hash.
    bool CheckPassword(const QString& operatorId, const QString& password, bool* storedInClear = nullptr);
    // Stores the operator's password as a fresh salted hash; false (with the
    // "数据信息" box) on failure.
    bool SetPassword(const QString& operatorId, const QString& password);

protected:
    const tables::TableDef<TtSys_EmployeeRec>& Def() const override { return Definition(); }
};

} // namespace counter
