#pragma once
// Exchange class of tBas_TicketType: voucher types.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtBas_TicketTypeRec {
    int nTypeNo = 0;
    QString sTypeName;
    double cBaseMoney = 0;
    double cFreeCost = 0;
};

class TtBas_TicketType : public DownloadFrame<TtBas_TicketTypeRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtBas_TicketTypeRec>& Definition();

protected:
    const ExchangeDef<TtBas_TicketTypeRec>& Def() const override { return Definition(); }
};

} // namespace exchange
