/*
 * Connects named discounts to the download frame, using the counter's record as it is.
 */
#pragma once
// Exchange class of tBas_ServiceRate: named discounts.

#include "counter/tables/uSystBas_ServiceRate.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

using TtBas_ServiceRateRec = counter::TtBas_ServiceRateRec;

class TtBas_ServiceRate : public DownloadFrame<TtBas_ServiceRateRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtBas_ServiceRateRec>& Definition();

protected:
    // The override must return Definition, or frame and DownloadTable would follow different keys.
    const ExchangeDef<TtBas_ServiceRateRec>& Def() const override { return Definition(); }
};

} // namespace exchange
