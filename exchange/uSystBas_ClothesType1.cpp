#include "exchange/uSystBas_ClothesType1.h"

namespace exchange {

using R = TtBas_ClothesTypeRec;

const ExchangeDef<R>& TtBas_ClothesType::Definition()
{
    static const ExchangeDef<R> def("tBas_ClothesType",
                                    {
                                        col("sTypeNo", &R::sTypeNo),
                                        col("sTypeName", &R::sTypeName),
                                        col("sStkNo", &R::sStkNo),
                                    },
                                    {"sTypeNo"});
    return def;
}

} // namespace exchange
