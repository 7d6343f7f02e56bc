#pragma once
// Named discounts: the rate of each named discount for each service (100 = full price).

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtBas_ServiceRateRec {
    QString sDiscountName;
    QString sServiceNo;
    QString sServiceName; // joined from tBas_Service
    double fRate = 100;
};

class TtBas_ServiceRate : public tables::TableFrame<TtBas_ServiceRateRec> {
public:
    explicit TtBas_ServiceRate(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtBas_ServiceRateRec>& Definition();

protected:
    const tables::TableDef<TtBas_ServiceRateRec>& Def() const override { return Definition(); }
};

} // namespace counter
