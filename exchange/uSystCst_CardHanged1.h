/*
 * Callers of this class can delete and insert blacklist rows but not update them, because
 * UpdateRecord is made private; DownloadTable, which calls it, therefore does not compile for this
 * class.
 */
#pragma once
// Exchange class of tCst_CardHanged: the card blacklist.

#include "counter/tables/uSystCst_CardHanged.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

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
