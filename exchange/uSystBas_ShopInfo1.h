#pragma once
// Exchange class of tBas_ShopInfo: the chain's shops.
// nWashMk is a yes/no value.

#include "counter/tables/uSystBas_ShopInfo.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

using TtBas_ShopInfoRec = counter::TtBas_ShopInfoRec;

class TtBas_ShopInfo : public DownloadFrame<TtBas_ShopInfoRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtBas_ShopInfoRec>& Definition();

protected:
    const ExchangeDef<TtBas_ShopInfoRec>& Def() const override { return Definition(); }
};

} // namespace exchange
