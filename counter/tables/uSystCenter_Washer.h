#pragma once
// The washing centre's workers. Their password is kept as a salted hash and
// never carried by a record or a list.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtCenter_WasherRec {
    QString sEmployeeID;
    QString sEmployeeName;
    int nSex = 0; // 0 female, 1 male
    QString sIDCard;
    QString sAddress;
    QString sPostCode;
    QString sTel;
    int nDisplay = 0;
    int nRoleID = 0;
};

class TtCenter_Washer : public tables::TableFrame<TtCenter_WasherRec> {
public:
    explicit TtCenter_Washer(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtCenter_WasherRec>& Definition();

    // True when the washer's stored hash matches. A failing query reaches the caller.
    bool CheckPassword(const QString& employeeId, const QString& password);
    // Stores a fresh salted hash of the typed password; false (with the
    // "数据信息" box) on failure.
    bool SetPassword(const QString& employeeId, const QString& password);

protected:
    const tables::TableDef<TtCenter_WasherRec>& Def() const override { return Definition(); }
};

} // namespace counter
