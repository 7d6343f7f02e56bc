#pragma once
// Exchange class of tBas_ServicePlus: extra services.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtBas_ServicePlusRec {
    QString sPlusNo;
    QString sPlusName;
    double cPrice = 0;
};

class TtBas_ServicePlus : public DownloadFrame<TtBas_ServicePlusRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtBas_ServicePlusRec>& Definition();

protected:
    const ExchangeDef<TtBas_ServicePlusRec>& Def() const override { return Definition(); }
};

} // namespace exchange
