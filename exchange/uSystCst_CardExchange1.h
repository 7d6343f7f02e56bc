#pragma once
// Exchange class of tCst_CardExchange: card transactions.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtCst_CardExchangeRec {
    QString sCardNo;
    int nCardType = 0;
    double cCashPay = 0;
    int nInputType = 0;
    double cFreeCost = 0;
    QString sDocNo;
    QDateTime dtYmd;
    QString sEmployee;
    int nFlag = 0;
    double cLeftAmt = 0;
    QString sExchID;
    QString sNewShopNo;
    QString sShopNo;
    int nPos = 0;
    int nUpLoad = 0;
    double cCardAmt = 0;
};

class TtCst_CardExchange : public UploadFrame<TtCst_CardExchangeRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtCst_CardExchangeRec>& Definition();

protected:
    const ExchangeDef<TtCst_CardExchangeRec>& Def() const override { return Definition(); }
};

} // namespace exchange
