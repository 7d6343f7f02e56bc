#pragma once
// Exchange class of tSal_RecMast: order headers.
// The shop's bank-card and handheld sums (cCredit, cPDAPay) stay at the shop.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtSal_RecMastRec {
    QString sDocNo;
    QString sHangNo;
    QString sBackNo;
    QDateTime dtYmd;
    QString sCstNo;
    QString sCstName;
    int nSex = 0;
    QString sAddress;
    QString sTel;
    QString sMobile;
    int nClothesQty = 0;
    int nPayType = 0;
    QDateTime dtPayDate;
    QDateTime dtPlanDate;
    QDateTime dtCloseDate;
    QDateTime dtRecvDate;
    int nPayFlag = 0;
    QString sRecvEmployee;
    QString sSendEmployee;
    int nIsClose = 0;
    int nLoseFlag = 0;
    QString sCardNo;
    int nKeepDays = 0;
    double cKeepCost = 0;
    double cPlusCost = 0;
    double cTotalAmt = 0;
    double cCash = 0;
    double cCardPay = 0;
    double cTicketCost = 0;
    double cChgTicket = 0;
    int nPayTime = 0;
    QString sMemo;
    double cFavAmt = 0;
    double cRatioAmt = 0;
    double cDisAmt = 0;
    int nSpecFlag = 0;
    int nPos = 0;
    int nUpLoad = 0;
    QString sDiscountName;
    QString sIDCard;
    double cTotalCost = 0;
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
