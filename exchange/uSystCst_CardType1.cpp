/*
 * Card types are matched by nTypeNo. The shop's nType is kept out of the exchange, and the
 * centre's nType and nDateType are listed with 0 instead.
 */
#include "exchange/uSystCst_CardType1.h"

namespace exchange {

using R = TtCst_CardTypeRec;

const ExchangeDef<R>& TtCst_CardType::Definition()
{
    static const ExchangeDef<R> def(counter::TtCst_CardType::Definition(),
                                    CentreTable<R>{
                                        .key = {"nTypeNo"},
                                        .shopOnly = {"nType"},
                                        .centreColumns = {centreOnly("nType", "0"), centreOnly("nDateType", "0")},
                                    });
    return def;
}

} // namespace exchange
