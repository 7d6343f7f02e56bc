#pragma once
// Exchange class of tSal_CancelMast: voided orders.

#include "counter/tables/uSystSal_CancelMast.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The shop's record and what the centre carries beyond it.
struct TtSal_CancelMastRec : counter::TtSal_CancelMastRec {
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_CancelMast : public UploadFrame<TtSal_CancelMastRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_CancelMastRec>& Definition();

protected:
    const ExchangeDef<TtSal_CancelMastRec>& Def() const override { return Definition(); }
};

} // namespace exchange
