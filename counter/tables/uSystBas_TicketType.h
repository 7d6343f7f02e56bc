#pragma once
// Voucher types, kept by the back office and taken over from the centre.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtBas_TicketTypeRec {
    int nTypeNo = 0; // the key
    QString sTypeName;
    Currency cBaseMoney;
    Currency cFreeCost;
};

class TtBas_TicketType : public tables::TableFrame<TtBas_TicketTypeRec> {
public:
    explicit TtBas_TicketType(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtBas_TicketTypeRec>& Definition();

protected:
    const tables::TableDef<TtBas_TicketTypeRec>& Def() const override { return Definition(); }
};

} // namespace counter
