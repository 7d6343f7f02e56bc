#pragma once
// Exchange class of tCst_CardType: card types.
// Only these twelve columns are exchanged; the shop's other card type columns keep their values.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtCst_CardTypeRec {
    int nTypeNo = 0;
    QString sTypeName;
    QString sPrefix;
    int nDayLong = 0;
    int nUnit = 0;
    double cCost = 0;
    double cInputCash = 0;
    double cFreeCost = 0;
    int nNewCard = 0;
    int nModifyAmt = 0;
    int nHanged = 0;
    int nShopShare = 0;
};

class TtCst_CardType : public DownloadFrame<TtCst_CardTypeRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtCst_CardTypeRec>& Definition();

protected:
    const ExchangeDef<TtCst_CardTypeRec>& Def() const override { return Definition(); }
};

} // namespace exchange
