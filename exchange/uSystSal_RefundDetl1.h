#pragma once
// Exchange class of tSal_RefundDetl: garments of refund documents.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtSal_RefundDetlRec {
    QString sDocNo;
    QString sSalNo;
    QString sClothesNo;
    int nUpLoad = 0;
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
