/*
 * Ties the counter's service record to the download frame.
 */
#pragma once
// Exchange class of tBas_Service: services.

#include "counter/tables/uSystBas_Service.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

using TtBas_ServiceRec = counter::TtBas_ServiceRec;

class TtBas_Service : public DownloadFrame<TtBas_ServiceRec> {
public:
    using DownloadFrame::DownloadFrame;
    // Static because DownloadTable reads the table name and delete text from the class.
    static const ExchangeDef<TtBas_ServiceRec>& Definition();

protected:
    const ExchangeDef<TtBas_ServiceRec>& Def() const override { return Definition(); }
};

} // namespace exchange
