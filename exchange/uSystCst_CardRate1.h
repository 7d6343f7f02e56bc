/*
 * Joins card discount rates to the download frame.
 */
#pragma once
// Exchange class of tCst_CardRate: card discount rates.

#include "counter/tables/uSystCst_CardRate.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

using TtCst_CardRateRec = counter::TtCst_CardRateRec;

// Inherited constructors take the connection to load from, which DownloadTable later replaces with
// the shop's.
class TtCst_CardRate : public DownloadFrame<TtCst_CardRateRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtCst_CardRateRec>& Definition();

protected:
    const ExchangeDef<TtCst_CardRateRec>& Def() const override { return Definition(); }
};

} // namespace exchange
