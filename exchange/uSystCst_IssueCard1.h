#pragma once
// Exchange class of tCst_IssueCard: card re-issues.
// The upload mark is neither loaded nor sent: the centre's row takes the column's default.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtCst_IssueCardRec {
    QString sCardNo1;
    QString sCardNo2;
    int nCardType = 0;
    double cCashPay = 0;
    QDateTime dtYmd;
    QString sEmployeeID;
    int nPosNo = 0;
    int nID = 0;
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtCst_IssueCard : public UploadFrame<TtCst_IssueCardRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtCst_IssueCardRec>& Definition();

protected:
    const ExchangeDef<TtCst_IssueCardRec>& Def() const override { return Definition(); }
};

} // namespace exchange
