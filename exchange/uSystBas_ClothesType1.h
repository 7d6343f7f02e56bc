#pragma once
// Exchange class of tBas_ClothesType: garment types.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtBas_ClothesTypeRec {
    QString sTypeNo;
    QString sTypeName;
    QString sStkNo;
};

class TtBas_ClothesType : public DownloadFrame<TtBas_ClothesTypeRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtBas_ClothesTypeRec>& Definition();

protected:
    const ExchangeDef<TtBas_ClothesTypeRec>& Def() const override { return Definition(); }
};

} // namespace exchange
