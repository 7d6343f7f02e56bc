#include "exchange/uSystCst_CardHanged1.h"

namespace exchange {

using R = TtCst_CardHangedRec;

const ExchangeDef<R>& TtCst_CardHanged::Definition()
{
    static const ExchangeDef<R> def("tCst_CardHanged",
                                    {
                                        col("sCardNo", &R::sCardNo),
                                        col("sShopNo", &R::sShopNo),
                                        col("dtYmd", &R::dtYmd),
                                        col("sRemarks", &R::sRemarks),
                                        col("nUpLoad", &R::nUpLoad),
                                        col("nType", &R::nType),
                                    },
                                    {"sCardNo"});
    return def;
}

} // namespace exchange
