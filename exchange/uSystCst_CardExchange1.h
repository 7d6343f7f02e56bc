/*
 * Gives card transactions the upload frame, since these rows go from shop to centre.
 */
#pragma once
// Exchange class of tCst_CardExchange: card transactions.

#include "counter/tables/uSystCst_CardExchange.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

using TtCst_CardExchangeRec = counter::TtCst_CardExchangeRec;

class TtCst_CardExchange : public UploadFrame<TtCst_CardExchangeRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtCst_CardExchangeRec>& Definition();

protected:
    // Returns the shared definition, so the frame sees the same keys as callers of Definition.
    const ExchangeDef<TtCst_CardExchangeRec>& Def() const override { return Definition(); }
};

} // namespace exchange
