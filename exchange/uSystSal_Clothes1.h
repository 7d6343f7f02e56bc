#pragma once
// Exchange class of tSal_Clothes: garments of orders.

#include "counter/tables/uSystSal_Clothes.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The shop's record and what the centre carries beyond it.
struct TtSal_ClothesRec : counter::TtSal_ClothesRec {
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_Clothes : public UploadFrame<TtSal_ClothesRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_ClothesRec>& Definition();

protected:
    const ExchangeDef<TtSal_ClothesRec>& Def() const override { return Definition(); }
};

} // namespace exchange
