#pragma once
// Exchange class of tSal_RecMast: order headers.
// The shop's bank-card and handheld sums (cCredit, cPDAPay) stay at the shop.

#include "counter/tables/uSystSal_RecMast.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The shop's record and what the centre carries beyond it.
struct TtSal_RecMastRec : counter::TtSal_RecMastRec {
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_RecMast : public UploadFrame<TtSal_RecMastRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_RecMastRec>& Definition();

protected:
    const ExchangeDef<TtSal_RecMastRec>& Def() const override { return Definition(); }
};

} // namespace exchange
