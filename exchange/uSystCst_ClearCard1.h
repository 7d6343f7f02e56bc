#pragma once
// Exchange class of tCst_ClearCard: cards whose balance was cleared.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtCst_ClearCardRec {
    QString sCardNo;
    QDateTime dtYmd;
    QString sEmployeeNo;
    int nPosNo = 0;
    int nID = 0;
    int nUpLoad = 0;
    double cInputCash = 0;
    double cFreeCost = 0;
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtCst_ClearCard : public UploadFrame<TtCst_ClearCardRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtCst_ClearCardRec>& Definition();

protected:
    const ExchangeDef<TtCst_ClearCardRec>& Def() const override { return Definition(); }
};

} // namespace exchange
