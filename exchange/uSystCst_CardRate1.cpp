/*
 * Rates are matched by card type and service together, so card type 1 with two services has two
 * rows.
 */
#include "exchange/uSystCst_CardRate1.h"

namespace exchange {

using R = TtCst_CardRateRec;

const ExchangeDef<R>& TtCst_CardRate::Definition()
{
    static const ExchangeDef<R> def(counter::TtCst_CardRate::Definition(), CentreTable<R>{
                                                                               .key = {"nCardType", "sServiceNo"},
                                                                           });
    return def;
}

} // namespace exchange
