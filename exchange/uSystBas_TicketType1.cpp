/*
 * Voucher types are matched by the number nTypeNo, not by name, so a renamed type still finds its
 * row.
 */
#include "exchange/uSystBas_TicketType1.h"

namespace exchange {

using R = TtBas_TicketTypeRec;

const ExchangeDef<R>& TtBas_TicketType::Definition()
{
    static const ExchangeDef<R> def(counter::TtBas_TicketType::Definition(), CentreTable<R>{
                                                                                 .key = {"nTypeNo"},
                                                                             });
    return def;
}

} // namespace exchange
