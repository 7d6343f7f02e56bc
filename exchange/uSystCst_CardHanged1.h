#pragma once
// Exchange class of tCst_CardHanged: the card blacklist.

#include "counter/tables/uSystCst_CardHanged.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The record is the shop's own; what goes between shop and centre is the
// column list of the exchange class.
using TtCst_CardHangedRec = counter::TtCst_CardHangedRec;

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
