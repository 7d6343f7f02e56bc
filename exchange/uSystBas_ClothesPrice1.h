#pragma once
// Exchange class of tBas_ClothesPrice: garment prices.
// The three flags are yes/no values.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtBas_ClothesPriceRec {
    QString sClothesNo;
    bool nDiscountMk = false;
    QString sServiceNo;
    double cPrice = 0;
    double cExaPrice = 0;
    double cSpecPrice = 0;
    double fSpecRate = 0;
    double cTopPrice = 0;
    double cBottomPrice = 0;
    bool nPriceFlag = false;
    bool nDefault = false;
};

class TtBas_ClothesPrice : public DownloadFrame<TtBas_ClothesPriceRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtBas_ClothesPriceRec>& Definition();

protected:
    const ExchangeDef<TtBas_ClothesPriceRec>& Def() const override { return Definition(); }
};

} // namespace exchange
