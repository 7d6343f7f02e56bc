#include "exchange/uSystBas_TicketType1.h"

namespace exchange {

using R = TtBas_TicketTypeRec;

const ExchangeDef<R>& TtBas_TicketType::Definition()
{
    static const ExchangeDef<R> def("tBas_TicketType",
                                    {
                                        col("nTypeNo", &R::nTypeNo),
                                        col("sTypeName", &R::sTypeName),
                                        col("cBaseMoney", &R::cBaseMoney),
                                        col("cFreeCost", &R::cFreeCost),
                                    },
                                    {"nTypeNo"});
    return def;
}

} // namespace exchange
