#pragma once
// Exchange class of tSal_Payment: payment lines of orders.

#include "counter/tables/uSystSal_Payment.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The shop's record and what the centre carries beyond it.
struct TtSal_PaymentRec : counter::TtSal_PaymentRec {
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_Payment : public UploadFrame<TtSal_PaymentRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_PaymentRec>& Definition();

protected:
    const ExchangeDef<TtSal_PaymentRec>& Def() const override { return Definition(); }
};

} // namespace exchange
