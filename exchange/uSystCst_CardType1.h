#pragma once
// Exchange class of tCst_CardType: card types.
// Only these twelve columns are exchanged; the shop's other card type columns keep their values.

#include "counter/tables/uSystCst_CardType.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

using TtCst_CardTypeRec = counter::TtCst_CardTypeRec;

class TtCst_CardType : public DownloadFrame<TtCst_CardTypeRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtCst_CardTypeRec>& Definition();

protected:
    const ExchangeDef<TtCst_CardTypeRec>& Def() const override { return Definition(); }
};

} // namespace exchange
