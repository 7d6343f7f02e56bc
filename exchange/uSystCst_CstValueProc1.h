#pragma once
// Exchange class of tCst_CstValueProc: points redemptions.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtCst_CstValueProcRec {
    QString sCstNo;
    QString sCardNo;
    int nProcType = 0;
    QDateTime dtYmd;
    double cCstValue = 0;
    double cAmt = 0;
    int nCardType = 0;
    QString sEmployeeNo;
    int nPos = 0;
    QString sRemarks;
    int nCID = 0;
    int nUpLoad = 0;
    QString sShopNo;
};

class TtCst_CstValueProc : public UploadFrame<TtCst_CstValueProcRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtCst_CstValueProcRec>& Definition();

protected:
    const ExchangeDef<TtCst_CstValueProcRec>& Def() const override { return Definition(); }
};

} // namespace exchange
