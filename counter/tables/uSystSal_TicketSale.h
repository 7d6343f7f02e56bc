#pragma once
// Voucher sales: the shift sums read them, the upload sends them to the centre.
// The operator column of this table is sEmployeeNo.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtSal_TicketSaleRec {
    QString sDocNo; // the key
    QDateTime dtYmd;
    int nTicketType = 0;
    Currency cCost;
    QString sEmployeeNo;
    Currency cIncome;
    int nPosNo = 0;
    int nUpLoad = 0;
};

class TtSal_TicketSale : public tables::TableFrame<TtSal_TicketSaleRec> {
public:
    explicit TtSal_TicketSale(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtSal_TicketSaleRec>& Definition();

protected:
    const tables::TableDef<TtSal_TicketSaleRec>& Def() const override { return Definition(); }
};

} // namespace counter
