#pragma once
// The kinds of member card: fee, opening amounts, validity and rules.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtCst_CardTypeRec {
    int nTypeNo = 0; // the key
    QString sTypeName;
    QString sPrefix;       // card number prefix
    int nDayLong = 0;      // validity length in nUnit
    int nUnit = 0;         // 0 unlimited, 1 day, 2 week, 3 month, 4 year
    Currency cCost;      // card fee
    Currency cInputCash; // opening amount
    Currency cFreeCost;  // bonus with the opening amount
    int nNewCard = 0;      // 0 a clerk may issue this type, 1 may not
    int nModifyAmt = 0;    // 0 the top-up amount may be changed, 1 may not
    int nHanged = 0;       // 0 may be reported lost, 1 may not
    int nShopShare = 0;    // 0 everywhere, 1 chain shops, 2 franchise shops
    int nType = 0;         // medium: 0 magnetic, 1 contact chip, 2 Mifare
};

class TtCst_CardType : public tables::TableFrame<TtCst_CardTypeRec> {
public:
    explicit TtCst_CardType(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtCst_CardTypeRec>& Definition();

    using TableFrame::GetRecord; // by nTypeNo
    using TableFrame::InsertRecord;

    // Position of the type in the loaded list, -1 when absent.
    int IndexOfTypeNo(int typeNo);
    // Largest type number plus one (1 on an empty table); locks the table
    // inside a write transaction.
    int NextIndexNo();
    // The type's name; empty when there is no such type.
    QString GetTypeName(int typeNo);

protected:
    const tables::TableDef<TtCst_CardTypeRec>& Def() const override { return Definition(); }
};

} // namespace counter
