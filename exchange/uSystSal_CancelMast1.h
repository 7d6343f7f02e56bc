#pragma once
// Exchange class of tSal_CancelMast: voided orders.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtSal_CancelMastRec {
    int nIndexNo = 0;
    QString sSalNo;
    QDateTime dtCancelDate;
    double cAmt = 0;
    QString sRemarks;
    int nPosNo = 0;
    QString sEmployeeID;
    QString sPermiter;
    int nUpLoad = 0;
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_CancelMast : public UploadFrame<TtSal_CancelMastRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_CancelMastRec>& Definition();

protected:
    const ExchangeDef<TtSal_CancelMastRec>& Def() const override { return Definition(); }
};

} // namespace exchange
