#pragma once
// Exchange class of tBas_ShopInfo: the chain's shops.
// nWashMk is a yes/no value.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtBas_ShopInfoRec {
    QString sShopNo;
    QString sShopName;
    QString sContact;
    QString sTel;
    QString sAddress;
    bool nWashMk = false;
};

class TtBas_ShopInfo : public DownloadFrame<TtBas_ShopInfoRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtBas_ShopInfoRec>& Definition();

protected:
    const ExchangeDef<TtBas_ShopInfoRec>& Def() const override { return Definition(); }
};

} // namespace exchange
