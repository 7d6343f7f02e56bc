#pragma once
// Exchange class of tCst_Customer: the member archive (no shop column).

#include "counter/tables/uSystCst_Customer.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The record is the shop's own; what goes between shop and centre is the
// column list of the exchange class.
using TtCst_CustomerRec = counter::TtCst_CustomerRec;

class TtCst_Customer : public UploadFrame<TtCst_CustomerRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtCst_CustomerRec>& Definition();

protected:
    const ExchangeDef<TtCst_CustomerRec>& Def() const override { return Definition(); }
};

} // namespace exchange
