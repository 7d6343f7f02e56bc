#pragma once
// The extras saved with each order line: one row per catalogue extra and
// garment line, with the price at the time of the order and the quantity.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtSal_ServicePlusRec {
    QString sDocNo;
    QString sSeqNo;
    QString sPlusNo;
    QString sPlusName; // joined from the catalogue; empty when the extra is gone
    Currency cPrice;
    int nQty = 0;
};

class TtSal_ServicePlus : public tables::TableFrame<TtSal_ServicePlusRec> {
public:
    explicit TtSal_ServicePlus(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSal_ServicePlusRec>& Definition();

    using TableFrame::InsertRecord;

    // Quantity times price over the records, to four decimals, without
    // insured washing. An extra gone from the catalogue has no name and counts.
    Currency TotalPlusCost() const;

protected:
    const tables::TableDef<TtSal_ServicePlusRec>& Def() const override { return Definition(); }
};

} // namespace counter
