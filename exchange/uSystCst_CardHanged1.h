#pragma once
// Exchange class of tCst_CardHanged: the card blacklist.

#include "exchange/ExchangeFrame.h"

namespace exchange {

struct TtCst_CardHangedRec {
    QString sCardNo;
    QString sShopNo;
    QDateTime dtYmd;
    QString sRemarks;
    int nUpLoad = 0;
    int nType = 0;
};

class TtCst_CardHanged : public DownloadFrame<TtCst_CardHangedRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const ExchangeDef<TtCst_CardHangedRec>& Definition();
    using DownloadFrame::DeleteRecords;

protected:
    const ExchangeDef<TtCst_CardHangedRec>& Def() const override { return Definition(); }

private:
    using DownloadFrame::UpdateRecord;
};

} // namespace exchange
