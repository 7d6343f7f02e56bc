#pragma once
// The washing centre's workers. Their password is kept as a salted hash and
// never carried by a record or a list.

#include "counter/tables/uSystSys_Employee.h"

namespace counter {

// A washer is kept as an operator is.
using TtCenter_WasherRec = TtSys_EmployeeRec;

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
