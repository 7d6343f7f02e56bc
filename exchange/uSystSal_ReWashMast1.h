#pragma once
// Exchange class of tSal_ReWashMast: re-wash documents.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtSal_ReWashMastRec {
    QString sDocNo;
    QString sSalNo;
    QDateTime dtDate;
    QString sPayMethod;
    double cCash = 0;
    double cTicket = 0;
    QString sRemarks;
    int nPosNo = 0;
    QString sEmployeeID;
    QString sPermiter;
    int nUpLoad = 0;
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_ReWashMast : public UploadFrame<TtSal_ReWashMastRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_ReWashMastRec>& Definition();

protected:
    const ExchangeDef<TtSal_ReWashMastRec>& Def() const override { return Definition(); }
};

} // namespace exchange
