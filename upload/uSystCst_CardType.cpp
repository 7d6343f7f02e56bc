#include "upload/uSystCst_CardType.h"

namespace ostrine {

using R = TtCst_CardTypeRec;

const exchange::ExchangeDef<R>& TtCst_CardType::Definition()
{
    // The shop's card type with every column of its own, the date type too.
    static const exchange::ExchangeDef<R> def(
        counter::TtCst_CardType::Definition(),
        exchange::CentreTable<R>{.key = {"nTypeNo"}, .carried = {exchange::col("nDateType", &R::nDateType)}});
    return def;
}

} // namespace ostrine
