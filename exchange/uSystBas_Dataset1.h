#pragma once
// Exchange class of tBas_Dataset: code lists.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtBas_DatasetRec {
    QString sType;
    int nID = 0;
    QString sName;
    QByteArray bIcon;
    int nFlag = 0;
};

class TtBas_Dataset : public DownloadFrame<TtBas_DatasetRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtBas_DatasetRec>& Definition();

protected:
    const ExchangeDef<TtBas_DatasetRec>& Def() const override { return Definition(); }
};

} // namespace exchange
