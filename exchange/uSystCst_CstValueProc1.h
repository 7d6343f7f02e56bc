/*
 * Ties points redemptions to the upload frame, with the counter's record used unchanged.
 */
#pragma once
// Exchange class of tCst_CstValueProc: points redemptions.

#include "counter/tables/uSystCst_CstValueProc.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

using TtCst_CstValueProcRec = counter::TtCst_CstValueProcRec;

class TtCst_CstValueProc : public UploadFrame<TtCst_CstValueProcRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtCst_CstValueProcRec>& Definition();

protected:
    // The frame reaches the keys through this override, the same ones Definition shows outside.
    const ExchangeDef<TtCst_CstValueProcRec>& Def() const override { return Definition(); }
};

} // namespace exchange
