/*
 * A discount is matched by its name and service together, so one name can have a rate for several
 * services.
 */
#include "exchange/uSystBas_ServiceRate1.h"

namespace exchange {

using R = TtBas_ServiceRateRec;

const ExchangeDef<R>& TtBas_ServiceRate::Definition()
{
    static const ExchangeDef<R> def(counter::TtBas_ServiceRate::Definition(),
                                    CentreTable<R>{
                                        .key = {"sDiscountName", "sServiceNo"},
                                    });
    return def;
}

} // namespace exchange
