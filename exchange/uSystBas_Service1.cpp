/*
 * Services are matched by sServiceNo; beyond that key the definition adds nothing to the
 * counter's, so its columns come from there.
 */
#include "exchange/uSystBas_Service1.h"

namespace exchange {

using R = TtBas_ServiceRec;

const ExchangeDef<R>& TtBas_Service::Definition()
{
    static const ExchangeDef<R> def(counter::TtBas_Service::Definition(), CentreTable<R>{
                                                                              .key = {"sServiceNo"},
                                                                          });
    return def;
}

} // namespace exchange
