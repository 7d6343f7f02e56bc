#pragma once
// Which roles may grant which named discount. A record is one line of the
// rights list: a role with its name and whether it holds the right.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtBas_DiscountRightRec {
    QString sDiscountName;
    int nRoleID = 0;   // tGroup.fID
    QString sRoleName; // tGroup.fName
    int nGranted = 0;  // 1 or 0
};

class TtBas_DiscountRight : public tables::TableFrame<TtBas_DiscountRightRec> {
public:
    explicit TtBas_DiscountRight(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtBas_DiscountRightRec>& Definition();

    using TableFrame::DeleteRecords;

    // One line per role (by fID), granted or not, for the discount name.
    void LoadRoleRights(const QString& discountName);
    bool InsertRecord(const QString& discountName, int roleId);

protected:
    const tables::TableDef<TtBas_DiscountRightRec>& Def() const override { return Definition(); }
};

} // namespace counter
