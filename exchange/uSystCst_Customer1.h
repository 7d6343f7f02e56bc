#pragma once
// Exchange class of tCst_Customer: the member archive (no shop column).

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtCst_CustomerRec {
    QString sNo;
    QString sName;
    int nSex = 0;
    QDateTime dtBirthDay;
    QString sIDCard;
    QString sAddress;
    QString sPostCode;
    QString sTel1;
    QString sTel2;
    QString sMobile;
    QString sJob;
    QDateTime dtRegDate;
    QDateTime dtLastTime;
    int nUpLoad = 0;
    int nSmsMk = 0;
    QString sCustomerType;
};

class TtCst_Customer : public UploadFrame<TtCst_CustomerRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtCst_CustomerRec>& Definition();

protected:
    const ExchangeDef<TtCst_CustomerRec>& Def() const override { return Definition(); }
};

} // namespace exchange
