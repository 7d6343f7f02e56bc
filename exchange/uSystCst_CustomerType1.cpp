#include "exchange/uSystCst_CustomerType1.h"

namespace exchange {

using R = TtCst_CustomerTypeRec;

const ExchangeDef<R>& TtCst_CustomerType::Definition()
{
    static const ExchangeDef<R> def("tCst_CustomerType",
                                    {
                                        col("sTypeNo", &R::sTypeNo),
                                        col("sTypeName", &R::sTypeName),
                                    },
                                    {"sTypeNo"});
    return def;
}

} // namespace exchange
