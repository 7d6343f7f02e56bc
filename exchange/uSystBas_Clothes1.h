#pragma once
// Exchange class of tBas_Clothes: garments.
// A garment present in the shop is deleted and inserted again, so it has no update.

#include "counter/tables/uSystBas_Clothes.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

using TtBas_ClothesRec = counter::TtBas_ClothesRec;

class TtBas_Clothes : public DownloadFrame<TtBas_ClothesRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtBas_ClothesRec>& Definition();
    using DownloadFrame::DeleteRecords;

protected:
    const ExchangeDef<TtBas_ClothesRec>& Def() const override { return Definition(); }

private:
    using DownloadFrame::UpdateRecord;
};

} // namespace exchange
