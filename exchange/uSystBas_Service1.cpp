#include "exchange/uSystBas_Service1.h"

namespace exchange {

using R = TtBas_ServiceRec;

const ExchangeDef<R>& TtBas_Service::Definition()
{
    static const ExchangeDef<R> def("tBas_Service",
                                    {
                                        col("sServiceNo", &R::sServiceNo),
                                        col("sServiceName", &R::sServiceName),
                                        col("fSpeed0", &R::fSpeed0),
                                        col("fSpeed1", &R::fSpeed1),
                                        col("fSpeed2", &R::fSpeed2),
                                        col("fSpeed3", &R::fSpeed3),
                                        col("nDays0", &R::nDays0),
                                        col("nDays1", &R::nDays1),
                                        col("nDays2", &R::nDays2),
                                        col("nDays3", &R::nDays3),
                                    },
                                    {"sServiceNo"});
    return def;
}

} // namespace exchange
