/*
 * Maps the shop list, keyed by shop number, onto its record; loading and searching come from
 * TableFrame.
 */
#include "counter/tables/uSystBas_ShopInfo.h"

namespace counter {

using R = TtBas_ShopInfoRec;
using namespace tables;

const TableDef<R>& TtBas_ShopInfo::Definition()
{
    // Built on the first call and shared by every object of the class. The lengths here should
    // stay in step with the other tables' shop numbers: tCst_Card also keeps sShopNo with 4.
    static const TableDef<R> def("tBas_ShopInfo", {},
                                 {
                                     col("sShopNo", &R::sShopNo, NoFlags, nullptr, 4),
                                     col("sShopName", &R::sShopName, NoFlags, nullptr, 100),
                                     col("sContact", &R::sContact, NoFlags, nullptr, 10),
                                     col("sTel", &R::sTel, NoFlags, nullptr, 20),
                                     col("sAddress", &R::sAddress, NoFlags, nullptr, 200),
                                     col("nWashMk", &R::nWashMk, NoFlags, nullptr, 0, "0"),
                                 },
                                 {"sShopNo"});
    return def;
}

} // namespace counter
