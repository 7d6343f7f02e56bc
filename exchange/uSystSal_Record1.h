#pragma once
// Exchange class of tSal_Record: shift records.
// cCloseDate is a date and time despite its prefix. The shop's re-issue, bank-card and
// handheld sums stay at the shop.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtSal_RecordRec {
    QDateTime dtStart;
    QDateTime dtEnd;
    double cSaleCash = 0;
    double cSaleCard = 0;
    double cSaleTicket = 0;
    double cSaleCash1 = 0;
    double cSaleCard1 = 0;
    double cSaleTicket1 = 0;
    double cPdaCash = 0;
    double cPdaCard = 0;
    double cHangAmt = 0;
    double cShopCard = 0;
    int nNewCards = 0;
    double cCardInput = 0;
    double cPdaCardInput = 0;
    double cTicketSale = 0;
    double cFreeCard = 0;
    double cFreeTicket = 0;
    int nRefundQty = 0;
    double cRefundCash = 0;
    double cRefundTicket = 0;
    int nCancelQty = 0;
    double cCancelAmt = 0;
    int nBackQty = 0;
    double cBackAmt = 0;
    int nReNewQty = 0;
    double cReNewAmt = 0;
    int nClothesQty = 0;
    double cFinalTicket = 0;
    double cFinalCash = 0;
    double cInitialTicket = 0;
    double cInitialCash = 0;
    QDateTime cCloseDate;
    QString sEmployeeID;
    int nPos = 0;
    int nDocNo = 0;
    double cTotalCash = 0;
    double cCardReturn = 0;
    int nBillQty = 0;
    int nUpLoad = 0;
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_Record : public UploadFrame<TtSal_RecordRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_RecordRec>& Definition();

protected:
    const ExchangeDef<TtSal_RecordRec>& Def() const override { return Definition(); }
};

} // namespace exchange
