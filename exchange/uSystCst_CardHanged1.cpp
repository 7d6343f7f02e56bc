/*
 * Blacklist entries are matched by sCardNo alone, whatever the reason for the listing, so lost and
 * returned cards share one key.
 */
#include "exchange/uSystCst_CardHanged1.h"

namespace exchange {

using R = TtCst_CardHangedRec;

const ExchangeDef<R>& TtCst_CardHanged::Definition()
{
    static const ExchangeDef<R> def(counter::TtCst_CardHanged::Definition(), CentreTable<R>{
                                                                                 .key = {"sCardNo"},
                                                                             });
    return def;
}

} // namespace exchange
