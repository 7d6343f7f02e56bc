#include "exchange/uSystBas_ServicePlus1.h"

namespace exchange {

using R = TtBas_ServicePlusRec;

const ExchangeDef<R>& TtBas_ServicePlus::Definition()
{
    static const ExchangeDef<R> def("tBas_ServicePlus",
                                    {
                                        col("sPlusNo", &R::sPlusNo),
                                        col("sPlusName", &R::sPlusName),
                                        col("cPrice", &R::cPrice),
                                    },
                                    {"sPlusNo"});
    return def;
}

} // namespace exchange
