#pragma once
// The card types as the upload program takes them from the centre: the
// exchanged columns and also each type's card medium (nType: 0 magnetic,
// 1 contact chip, 2 Mifare) and date type (nDateType).

#include "exchange/uSystCst_CardType1.h"

namespace ostrine {

struct TtCst_CardTypeRec : exchange::TtCst_CardTypeRec {
    int nDateType = 0; // kept in the shop's table, not its record
};

class TtCst_CardType : public exchange::DownloadFrame<TtCst_CardTypeRec> {
public:
    using DownloadFrame::DownloadFrame;
    static const exchange::ExchangeDef<TtCst_CardTypeRec>& Definition();

protected:
    const exchange::ExchangeDef<TtCst_CardTypeRec>& Def() const override { return Definition(); }
};

} // namespace ostrine
