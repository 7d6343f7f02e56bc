#include "exchange/uSystBas_ServiceRate1.h"

namespace exchange {

using R = TtBas_ServiceRateRec;

const ExchangeDef<R>& TtBas_ServiceRate::Definition()
{
    static const ExchangeDef<R> def("tBas_ServiceRate",
                                    {
                                        col("sDiscountName", &R::sDiscountName),
                                        col("sServiceNo", &R::sServiceNo),
                                        col("fRate", &R::fRate),
                                    },
                                    {"sDiscountName", "sServiceNo"});
    return def;
}

} // namespace exchange
