#include "exchange/uSystCst_CardType1.h"

namespace exchange {

using R = TtCst_CardTypeRec;

const ExchangeDef<R>& TtCst_CardType::Definition()
{
    static const ExchangeDef<R> def("tCst_CardType",
                                    {
                                        col("nTypeNo", &R::nTypeNo),
                                        col("sTypeName", &R::sTypeName),
                                        col("sPrefix", &R::sPrefix),
                                        col("nDayLong", &R::nDayLong),
                                        col("nUnit", &R::nUnit),
                                        col("cCost", &R::cCost),
                                        col("cInputCash", &R::cInputCash),
                                        col("cFreeCost", &R::cFreeCost),
                                        col("nNewCard", &R::nNewCard),
                                        col("nModifyAmt", &R::nModifyAmt),
                                        col("nHanged", &R::nHanged),
                                        col("nShopShare", &R::nShopShare),
                                    },
                                    {"nTypeNo"}, {},
                                    // The medium and the date type, which the upload program takes too.
                                    {centreOnly("nType", "0"), centreOnly("nDateType", "0")});
    return def;
}

} // namespace exchange
