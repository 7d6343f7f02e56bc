/*
 * Describes how extras of order lines go to the centre; the run can leave this step out, and then
 * its caption and step number are skipped as well.
 */
#include "exchange/uSystSal_ServicePlus1.h"

namespace exchange {

using R = TtSal_ServicePlusRec;

const ExchangeDef<R>& TtSal_ServicePlus::Definition()
{
    // One line can have several extras, hence sPlusNo in both keys. Carried columns would end as
    // nUpLoad, sShopNo; the move puts sShopNo after nQty, giving nQty, sShopNo, nUpLoad.
    static const ExchangeDef<R> def(counter::TtSal_ServicePlus::Definition(),
                                    CentreTable<R>{
                                        .key = {"sDocNo", "sSeqNo", "sPlusNo", "sShopNo"},
                                        .markKey = {"sDocNo", "sSeqNo", "sPlusNo"},
                                        .carried = {col("nUpLoad", &R::nUpLoad), col("sShopNo", &R::sShopNo, Stamped)},
                                        .moves = {{"sShopNo", "nQty"}},
                                    });
    return def;
}

} // namespace exchange
