#pragma once
// Exchange class of tSal_RefundMast: refund and claim documents.

#include "counter/tables/uSystSal_RefundMast.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The shop's record and what the centre carries beyond it.
struct TtSal_RefundMastRec : counter::TtSal_RefundMastRec {
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_RefundMast : public UploadFrame<TtSal_RefundMastRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_RefundMastRec>& Definition();

protected:
    const ExchangeDef<TtSal_RefundMastRec>& Def() const override { return Definition(); }
};

} // namespace exchange
