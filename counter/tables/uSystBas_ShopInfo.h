#pragma once
// The chain's shops; nWashMk marks a washing place that receives garments sent out.

#include "counter/tables/TableFrame.h"

namespace counter {

struct TtBas_ShopInfoRec {
    QString sShopNo; // the key
    QString sShopName;
    QString sContact;
    QString sTel;
    QString sAddress;
    bool nWashMk = false;
};

class TtBas_ShopInfo : public tables::TableFrame<TtBas_ShopInfoRec> {
public:
    explicit TtBas_ShopInfo(db::Connection& c) : TableFrame(c) {}
    static const tables::TableDef<TtBas_ShopInfoRec>& Definition();

protected:
    const tables::TableDef<TtBas_ShopInfoRec>& Def() const override { return Definition(); }
};

} // namespace counter
