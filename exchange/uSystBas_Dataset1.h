#pragma once
// Exchange class of tBas_Dataset: code lists.

#include "counter/tables/uSystBas_Dataset.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The shop's record and what the centre carries beyond it.
struct TtBas_DatasetRec : counter::TtBas_DatasetRec {
    QByteArray bIcon; // the picture: taken from the centre, never written back
};

class TtBas_Dataset : public DownloadFrame<TtBas_DatasetRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtBas_DatasetRec>& Definition();

protected:
    const ExchangeDef<TtBas_DatasetRec>& Def() const override { return Definition(); }
};

} // namespace exchange
