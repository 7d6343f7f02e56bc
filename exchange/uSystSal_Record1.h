#pragma once
// Exchange class of tSal_Record: shift records.
// cCloseDate is a date and time despite its prefix. The shop's re-issue, bank-card and
// handheld sums stay at the shop.

#include "counter/tables/uSystSal_Record.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The shop's record and what the centre carries beyond it.
struct TtSal_RecordRec : counter::TtSal_RecordRec {
    int nUpLoad = 0; // the upload mark (kept in the shop's table, not its record)
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtSal_Record : public UploadFrame<TtSal_RecordRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtSal_RecordRec>& Definition();

protected:
    const ExchangeDef<TtSal_RecordRec>& Def() const override { return Definition(); }
};

} // namespace exchange
