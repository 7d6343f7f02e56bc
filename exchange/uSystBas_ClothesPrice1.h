#pragma once
// Exchange class of tBas_ClothesPrice: garment prices.
// The three flags are yes/no values.

#include "counter/tables/uSystBas_ClothesPrice.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The shop's record and what the centre carries beyond it.
struct TtBas_ClothesPriceRec : counter::TtBas_ClothesPriceRec {
    bool nDefault = false; // the price is the default of its garment (kept in the shop's table, not its record)
};

class TtBas_ClothesPrice : public DownloadFrame<TtBas_ClothesPriceRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtBas_ClothesPriceRec>& Definition();

protected:
    const ExchangeDef<TtBas_ClothesPriceRec>& Def() const override { return Definition(); }
};

} // namespace exchange
