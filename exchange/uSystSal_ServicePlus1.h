#pragma once
// Exchange class of tSal_ServicePlus: extras chosen for order lines.
// The shop number goes between the quantity and the upload mark, in the record and in the
// statements.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtSal_ServicePlusRec {
    QString sDocNo;
    QString sSeqNo;
    QString sPlusNo;
    double cPrice = 0;
    int nQty = 0;
    QString sShopNo; // not loaded: the upload stamps the sending shop
    int nUpLoad = 0;
};

class TtSal_ServicePlus : public UploadFrame<TtSal_ServicePlusRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_ServicePlusRec>& Definition();

protected:
    const ExchangeDef<TtSal_ServicePlusRec>& Def() const override { return Definition(); }
};

} // namespace exchange
