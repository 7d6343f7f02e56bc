/*
 * Extra services are matched by sPlusNo alone.
 */
#include "exchange/uSystBas_ServicePlus1.h"

namespace exchange {

using R = TtBas_ServicePlusRec;

const ExchangeDef<R>& TtBas_ServicePlus::Definition()
{
    // The key is the only thing set here; columns come from the counter's definition.
    static const ExchangeDef<R> def(counter::TtBas_ServicePlus::Definition(), CentreTable<R>{
                                                                                  .key = {"sPlusNo"},
                                                                              });
    return def;
}

} // namespace exchange
