/*
 * Pairs the counter's garment type definition with the key sTypeNo.
 */
#include "exchange/uSystBas_ClothesType1.h"

namespace exchange {

using R = TtBas_ClothesTypeRec;

const ExchangeDef<R>& TtBas_ClothesType::Definition()
{
    // A centre row whose sTypeNo the shop already has updates that row; otherwise it is inserted.
    static const ExchangeDef<R> def(counter::TtBas_ClothesType::Definition(), CentreTable<R>{
                                                                                  .key = {"sTypeNo"},
                                                                              });
    return def;
}

} // namespace exchange
