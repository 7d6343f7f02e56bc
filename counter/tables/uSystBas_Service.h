#pragma once
// Services with their four speed levels (0 normal, 1 to 3 express): each
// level's price as a percentage of the line price and its hours to pickup.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtBas_ServiceRec {
    QString sServiceNo; // the key
    QString sServiceName;
    double fSpeed0 = 0, fSpeed1 = 0, fSpeed2 = 0, fSpeed3 = 0;
    int nDays0 = 0, nDays1 = 0, nDays2 = 0, nDays3 = 0;
};

class TtBas_Service : public tables::TableFrame<TtBas_ServiceRec> {
public:
    explicit TtBas_Service(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtBas_ServiceRec>& Definition();

    using TableFrame::GetRecord; // by sServiceNo

    // Hours to pickup at the level; 24 for an unknown service or a level outside 0 to 3.
    int GetDays(const QString& serviceNo, int level);
    // Price percentage at the level; 100 for an unknown service or a level outside 0 to 3.
    double GetSpeedRate(const QString& serviceNo, int level);

protected:
    const tables::TableDef<TtBas_ServiceRec>& Def() const override { return Definition(); }
};

} // namespace counter
