#pragma once
// Exchange class of tSal_TicketSale: voucher sales.
// The operator column of this table is sEmployeeNo.

#include "counter/tables/uSystSal_TicketSale.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The shop's record and what the centre carries beyond it.
struct TtSal_TicketSaleRec : counter::TtSal_TicketSaleRec {
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_TicketSale : public UploadFrame<TtSal_TicketSaleRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_TicketSaleRec>& Definition();

protected:
    const ExchangeDef<TtSal_TicketSaleRec>& Def() const override { return Definition(); }
};

} // namespace exchange
