/*
 * Customer types are matched by sTypeNo; a changed number therefore counts as a new type, not as a
 * change to the old one.
 */
#include "exchange/uSystCst_CustomerType1.h"

namespace exchange {

using R = TtCst_CustomerTypeRec;

const ExchangeDef<R>& TtCst_CustomerType::Definition()
{
    static const ExchangeDef<R> def(counter::TtCst_CustomerType::Definition(), CentreTable<R>{
                                                                                   .key = {"sTypeNo"},
                                                                               });
    return def;
}

} // namespace exchange
