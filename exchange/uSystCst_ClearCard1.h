#pragma once
// Exchange class of tCst_ClearCard: cards whose balance was cleared.

#include "counter/tables/uSystCst_ClearCard.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The shop's record and what the centre carries beyond it.
struct TtCst_ClearCardRec : counter::TtCst_ClearCardRec {
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtCst_ClearCard : public UploadFrame<TtCst_ClearCardRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtCst_ClearCardRec>& Definition();

protected:
    const ExchangeDef<TtCst_ClearCardRec>& Def() const override { return Definition(); }
};

} // namespace exchange
