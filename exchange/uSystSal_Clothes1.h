#pragma once
// Exchange class of tSal_Clothes: garments of orders.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtSal_ClothesRec {
    QString sDocNo;
    QString sSeqNo;
    QString sClothesType;
    QString sClothesNo;
    QString sClothesName;
    QString sColorName;
    QString sFlawName;
    QString sCustomerRequest;
    QString sBrandName;
    QString sAdjunctName;
    QDateTime dtTakeDate;
    QDateTime dtHangDate;
    QDateTime dtSendDate;
    int nTakeFlag = 0;
    int nHangFlag = 0;
    int nSendFlag = 0;
    QString sEffName;
    int nRecFlag = 0;
    QString sStkNo;
    int nHookNo = 0;
    int nUpLoad = 0;
    int nFlowSts = 0;
    QDateTime dtFlowTime;
    QString sWashShopNo;
    QString sBarcode;
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_Clothes : public UploadFrame<TtSal_ClothesRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_ClothesRec>& Definition();

protected:
    const ExchangeDef<TtSal_ClothesRec>& Def() const override { return Definition(); }
};

} // namespace exchange
