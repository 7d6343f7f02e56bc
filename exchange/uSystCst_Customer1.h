#pragma once
// Exchange class of tCst_Customer: the member archive (no shop column).

#include "counter/tables/uSystCst_Customer.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

using TtCst_CustomerRec = counter::TtCst_CustomerRec;

class TtCst_Customer : public UploadFrame<TtCst_CustomerRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtCst_CustomerRec>& Definition();

protected:
    const ExchangeDef<TtCst_CustomerRec>& Def() const override { return Definition(); }
};

} // namespace exchange
