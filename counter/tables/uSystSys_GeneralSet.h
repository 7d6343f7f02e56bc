/*
 * Holds the shop-wide settings as one plain record and gives callers the means to read and replace
 * it through TableFrame.
 */
#pragma once
// Shop-wide settings: storage fees, refunds, vouchers, rounding, points, optional work steps. One row.

#include "counter/tables/TableFrame.h"

namespace counter {

// The members start at zero, so a record that was never filled from the table looks the same as
// one saved with all zeros.
struct TtSys_GeneralSetRec {
    int nFreeDays = 0;
    Currency cPricePerDay;
    int nDayLimit = 0;
    double fTicketRate = 0;
    int nModifyInput = 0;
    int nDisType = 0;
    int nRatioType = 0;
    Currency cCostValue;
    Currency cInputValue;
    int nSend = 0;
    int nCheck = 0;
    int nHang = 0;
};

class TtSys_GeneralSet : public tables::TableFrame<TtSys_GeneralSetRec> {
public:
    explicit TtSys_GeneralSet(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSys_GeneralSetRec>& Definition();

    using TableFrame::DeleteRecords;
    using TableFrame::InsertRecord;

protected:
    const tables::TableDef<TtSys_GeneralSetRec>& Def() const override { return Definition(); }
};

} // namespace counter
