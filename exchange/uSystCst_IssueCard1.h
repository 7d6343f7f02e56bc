#pragma once
// Exchange class of tCst_IssueCard: card re-issues.
// The upload mark is neither loaded nor sent: the centre's row takes the column's default.

#include "counter/tables/uSystCst_IssueCard.h"
#include "exchange/ExchangeFrame.h"

namespace exchange {

// The shop's record and what the centre carries beyond it.
struct TtCst_IssueCardRec : counter::TtCst_IssueCardRec {
    QString sShopNo; // not loaded: the upload stamps the sending shop
};

class TtCst_IssueCard : public UploadFrame<TtCst_IssueCardRec> {
public:
    using UploadFrame::UploadFrame;
    static const ExchangeDef<TtCst_IssueCardRec>& Definition();

protected:
    const ExchangeDef<TtCst_IssueCardRec>& Def() const override { return Definition(); }
};

} // namespace exchange
