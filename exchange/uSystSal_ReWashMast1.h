#pragma once
// Exchange class of tSal_ReWashMast: re-wash documents.

#include "counter/tables/uSystSal_ReWashMast.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The shop's record and what the centre carries beyond it.
struct TtSal_ReWashMastRec : counter::TtSal_ReWashMastRec {
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_ReWashMast : public UploadFrame<TtSal_ReWashMastRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_ReWashMastRec>& Definition();

protected:
    const ExchangeDef<TtSal_ReWashMastRec>& Def() const override { return Definition(); }
};

} // namespace exchange
