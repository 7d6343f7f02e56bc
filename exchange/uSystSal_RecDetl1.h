#pragma once
// Exchange class of tSal_RecDetl: order lines.
// The line quantity is a fraction (2.5 kg), unlike the header's count of garments.

#include "counter/tables/uSystSal_RecDetl.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The shop's record and what the centre carries beyond it.
struct TtSal_RecDetlRec : counter::TtSal_RecDetlRec {
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_RecDetl : public UploadFrame<TtSal_RecDetlRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_RecDetlRec>& Definition();

protected:
    const ExchangeDef<TtSal_RecDetlRec>& Def() const override { return Definition(); }
};

} // namespace exchange
