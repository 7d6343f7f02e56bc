#include "upload/uSystCst_CardType.h"

namespace ostrine {

using R = TtCst_CardTypeRec;
using exchange::col;

const exchange::ExchangeDef<R>& TtCst_CardType::Definition()
{
    static const exchange::ExchangeDef<R> def("tCst_CardType",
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
                                                  col("nType", &R::nType),
                                                  col("nDateType", &R::nDateType),
                                              },
                                              {"nTypeNo"});
    return def;
}

} // namespace ostrine
