/*
 * Gives customer types the download frame, on the counter's record.
 */
#pragma once
// Exchange class of tCst_CustomerType: customer types.

#include "counter/tables/uSystCst_CustomerType.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

using TtCst_CustomerTypeRec = counter::TtCst_CustomerTypeRec;

class TtCst_CustomerType : public DownloadFrame<TtCst_CustomerTypeRec> {
public:
    using DownloadFrame::DownloadFrame;
    // Must stay public and static, since DownloadTable calls it as C::Definition() from outside
    // the class.
    static const ExchangeDef<TtCst_CustomerTypeRec>& Definition();

protected:
    const ExchangeDef<TtCst_CustomerTypeRec>& Def() const override { return Definition(); }
};

} // namespace exchange
