/*
 * Binds the garment type record, unchanged from the counter's, to the download frame.
 */
#pragma once
// Exchange class of tBas_ClothesType: garment types.

#include "counter/tables/uSystBas_ClothesType.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

using TtBas_ClothesTypeRec = counter::TtBas_ClothesTypeRec;

class TtBas_ClothesType : public DownloadFrame<TtBas_ClothesTypeRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtBas_ClothesTypeRec>& Definition();

protected:
    // Hands the frame the same object Definition returns, so both work from one key.
    const ExchangeDef<TtBas_ClothesTypeRec>& Def() const override { return Definition(); }
};

} // namespace exchange
