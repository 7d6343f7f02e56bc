#pragma once
// Exchange class of tSal_RefundMast: refund and claim documents.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtSal_RefundMastRec {
    QString sDocNo;
    QString sSalNo;
    QDateTime dtYmd;
    QString sType;
    double cCash = 0;
    double cTicket = 0;
    QString sRemarks;
    int nPosNo = 0;
    QString sEmployeeID;
    QString sPermiter;
    int nUpLoad = 0;
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_RefundMast : public UploadFrame<TtSal_RefundMastRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_RefundMastRec>& Definition();

protected:
    const ExchangeDef<TtSal_RefundMastRec>& Def() const override { return Definition(); }
};

} // namespace exchange
