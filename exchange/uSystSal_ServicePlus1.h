#pragma once
// Exchange class of tSal_ServicePlus: extras chosen for order lines.
// The shop number goes between the quantity and the upload mark, in the record and in the
// statements.

#include "counter/tables/uSystSal_ServicePlus.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The shop's record and what the centre carries beyond it.
struct TtSal_ServicePlusRec : counter::TtSal_ServicePlusRec {
    int nUpLoad = 0; // the upload mark (kept in the shop's table, not its record)
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_ServicePlus : public UploadFrame<TtSal_ServicePlusRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_ServicePlusRec>& Definition();

protected:
    const ExchangeDef<TtSal_ServicePlusRec>& Def() const override { return Definition(); }
};

} // namespace exchange
