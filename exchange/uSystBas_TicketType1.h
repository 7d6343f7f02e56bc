/*
 * Supplies voucher types to the download frame with no column beyond the counter's record.
 */
#pragma once
// Exchange class of tBas_TicketType: voucher types.

#include "counter/tables/uSystBas_TicketType.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

using TtBas_TicketTypeRec = counter::TtBas_TicketTypeRec;

class TtBas_TicketType : public DownloadFrame<TtBas_TicketTypeRec> {
public:
    using DownloadFrame::DownloadFrame;
    // The reference points to a static object, so callers may keep it.
    static const ExchangeDef<TtBas_TicketTypeRec>& Definition();

protected:
    const ExchangeDef<TtBas_TicketTypeRec>& Def() const override { return Definition(); }
};

} // namespace exchange
