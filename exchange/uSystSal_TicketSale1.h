#pragma once
// Exchange class of tSal_TicketSale: voucher sales.
// The operator column of this table is sEmployeeNo.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtSal_TicketSaleRec {
    QString sDocNo;
    QDateTime dtYmd;
    int nTicketType = 0;
    double cCost = 0;
    QString sEmployeeNo;
    double cIncome = 0;
    int nPosNo = 0;
    int nUpLoad = 0;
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
