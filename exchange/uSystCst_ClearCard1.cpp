/*
 * Cleared-card rows are matched by nID and sShopNo, so nID 5 from two shops is two rows. The mark
 * key is nID alone, because the shop's record has no sShopNo.
 */
#include "exchange/uSystCst_ClearCard1.h"

namespace exchange {

using R = TtCst_ClearCardRec;

const ExchangeDef<R>& TtCst_ClearCard::Definition()
{
    static const ExchangeDef<R> def(counter::TtCst_ClearCard::Definition(),
                                    CentreTable<R>{
                                        .key = {"nID", "sShopNo"},
                                        .markKey = {"nID"},
                                        .carried = {col("sShopNo", &R::sShopNo, Stamped)},
                                        .moves = {{"cInputCash", "nUpLoad"}, {"cFreeCost", "cInputCash"}},
                                    });
    return def;
}

} // namespace exchange
