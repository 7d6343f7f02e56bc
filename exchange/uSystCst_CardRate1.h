#pragma once
// Exchange class of tCst_CardRate: card discount rates.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtCst_CardRateRec {
    int nCardType = 0;
    QString sServiceNo;
    double fRate = 0;
};

class TtCst_CardRate : public DownloadFrame<TtCst_CardRateRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtCst_CardRateRec>& Definition();

protected:
    const ExchangeDef<TtCst_CardRateRec>& Def() const override { return Definition(); }
};

} // namespace exchange
