#pragma once
// Exchange class of tSal_Payment: payment lines of orders.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtSal_PaymentRec {
    QString sDocNo;
    int nIndexNo = 0;
    int nPosNo = 0;
    int nPayType = 0;
    QString sCardNo;
    int nInputType = 0;
    double cAmt = 0;
    QString sEmployeeID;
    int nUpLoad = 0;
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_Payment : public UploadFrame<TtSal_PaymentRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_PaymentRec>& Definition();

protected:
    const ExchangeDef<TtSal_PaymentRec>& Def() const override { return Definition(); }
};

} // namespace exchange
