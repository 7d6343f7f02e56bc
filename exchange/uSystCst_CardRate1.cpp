#include "exchange/uSystCst_CardRate1.h"

namespace exchange {

using R = TtCst_CardRateRec;

const ExchangeDef<R>& TtCst_CardRate::Definition()
{
    static const ExchangeDef<R> def("tCst_CardRate",
                                    {
                                        col("nCardType", &R::nCardType),
                                        col("sServiceNo", &R::sServiceNo),
                                        col("fRate", &R::fRate),
                                    },
                                    {"nCardType", "sServiceNo"});
    return def;
}

} // namespace exchange
