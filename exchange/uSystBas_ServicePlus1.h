/*
 * Gives extra services the download frame's loading and writing.
 */
#pragma once
// Exchange class of tBas_ServicePlus: extra services.

#include "counter/tables/uSystBas_ServicePlus.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

using TtBas_ServicePlusRec = counter::TtBas_ServicePlusRec;

// The inherited constructors let DownloadTable open the object on the centre, then point
// Connection at the shop.
class TtBas_ServicePlus : public DownloadFrame<TtBas_ServicePlusRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtBas_ServicePlusRec>& Definition();

protected:
    const ExchangeDef<TtBas_ServicePlusRec>& Def() const override { return Definition(); }
};

} // namespace exchange
