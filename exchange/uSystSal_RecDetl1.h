#pragma once
// Exchange class of tSal_RecDetl: order lines.
// The line quantity is a fraction (2.5 kg), unlike the header's count of garments.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtSal_RecDetlRec {
    QString sDocNo;
    QString sSeqNo;
    QString sClothesNo;
    QString sClothesName;
    double nClothesQty = 0;
    QString sUnitName;
    QString sServiceNo;
    QString sGradeName;
    double cServicePrice = 0;
    int nPriceType = 0;
    int nSpeedIndex = 0;
    QString sSpeedName;
    int nHurryHours = 0;
    double cHurryPrice = 0;
    int nFreeFlag = 0;
    double fCardRate = 0;
    double fGradeRate = 0;
    double fRatioRate = 0;
    int nCanDiscount = 0;
    QString sPlusService;
    double cPlusCost = 0;
    double cTruePrice = 0;
    double cValuePrice = 0;
    double cValue = 0;
    int nUpLoad = 0;
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_RecDetl : public UploadFrame<TtSal_RecDetlRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_RecDetlRec>& Definition();

protected:
    const ExchangeDef<TtSal_RecDetlRec>& Def() const override { return Definition(); }
};

} // namespace exchange
