#pragma once
// Exchange class of tBas_Service: services.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtBas_ServiceRec {
    QString sServiceNo;
    QString sServiceName;
    double fSpeed0 = 0;
    double fSpeed1 = 0;
    double fSpeed2 = 0;
    double fSpeed3 = 0;
    int nDays0 = 0;
    int nDays1 = 0;
    int nDays2 = 0;
    int nDays3 = 0;
};

class TtBas_Service : public DownloadFrame<TtBas_ServiceRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtBas_ServiceRec>& Definition();

protected:
    const ExchangeDef<TtBas_ServiceRec>& Def() const override { return Definition(); }
};

} // namespace exchange
