/*
 * Redemptions are matched by nCID and sShopNo together, so nCID 12 from two shops stays two rows,
 * while the mark key is nCID alone.
 */
#include "exchange/uSystCst_CstValueProc1.h"

namespace exchange {

using R = TtCst_CstValueProcRec;

const ExchangeDef<R>& TtCst_CstValueProc::Definition()
{
    static const ExchangeDef<R> def(counter::TtCst_CstValueProc::Definition(), CentreTable<R>{
                                                                                   .key = {"nCID", "sShopNo"},
                                                                                   .markKey = {"nCID"},
                                                                               });
    return def;
}

} // namespace exchange
