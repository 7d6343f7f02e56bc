#pragma once
// Exchange class of tCst_CustomerType: customer types.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtCst_CustomerTypeRec {
    QString sTypeNo;
    QString sTypeName;
};

class TtCst_CustomerType : public DownloadFrame<TtCst_CustomerTypeRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtCst_CustomerTypeRec>& Definition();

protected:
    const ExchangeDef<TtCst_CustomerTypeRec>& Def() const override { return Definition(); }
};

} // namespace exchange
