#pragma once
// Exchange class of tSal_RefundDetl: garments of refund documents.

#include "counter/tables/uSystSal_RefundDetl.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The shop's record and what the centre carries beyond it.
struct TtSal_RefundDetlRec : counter::TtSal_RefundDetlRec {
    int nUpLoad = 0; // the upload mark (kept in the shop's table, not its record)
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_RefundDetl : public UploadFrame<TtSal_RefundDetlRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_RefundDetlRec>& Definition();

protected:
    const ExchangeDef<TtSal_RefundDetlRec>& Def() const override { return Definition(); }
};

} // namespace exchange
