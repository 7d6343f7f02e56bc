#include "exchange/uSystBas_Dataset1.h"

namespace exchange {

using R = TtBas_DatasetRec;

const ExchangeDef<R>& TtBas_Dataset::Definition()
{
    static const ExchangeDef<R> def("tBas_Dataset",
                                    {
                                        col("sType", &R::sType),
                                        col("nID", &R::nID),
                                        col("sName", &R::sName),
                                        col("bIcon", &R::bIcon, Picture),
                                        col("nFlag", &R::nFlag),
                                    },
                                    {"sType", "nID"});
    return def;
}

} // namespace exchange
