#pragma once
// The shop's catalogue of extra services. Receiving keeps one object per
// garment, holding that garment's chosen quantities and insured value.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtBas_ServicePlusRec {
    QString sPlusNo;
    QString sPlusName; // "保值洗" is insured washing: its price is a percentage of cValue
    Currency cPrice;
    Currency cValue; // in memory only: the declared value insured; 0 when loaded
    int nQty = 0;    // in memory only: the quantity chosen for the garment; 0 when loaded
};

// Name of the extra whose price is a percentage of the declared value.
QString InsuredWashingName();

class TtBas_ServicePlus : public tables::TableFrame<TtBas_ServicePlusRec> {
public:
    explicit TtBas_ServicePlus(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtBas_ServicePlusRec>& Definition();

    // Price times chosen quantity over the records, without insured washing,
    // whose fee the order line carries.
    Currency TotalPlusCost() const;

protected:
    const tables::TableDef<TtBas_ServicePlusRec>& Def() const override { return Definition(); }
    void InitMemoryFields(TtBas_ServicePlusRec& r) const override;
};

} // namespace counter
