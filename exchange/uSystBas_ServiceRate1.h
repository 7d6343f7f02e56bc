#pragma once
// Exchange class of tBas_ServiceRate: named discounts.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtBas_ServiceRateRec {
    QString sDiscountName;
    QString sServiceNo;
    double fRate = 0;
};

class TtBas_ServiceRate : public DownloadFrame<TtBas_ServiceRateRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtBas_ServiceRateRec>& Definition();

protected:
    const ExchangeDef<TtBas_ServiceRateRec>& Def() const override { return Definition(); }
};

} // namespace exchange
