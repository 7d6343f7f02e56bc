/*
 * Describes garments for the exchange: the counter's table definition, the key sClothesNo and the
 * picture column bIcon carried beside the ordinary columns.
 */
#include "exchange/uSystBas_Clothes1.h"

namespace exchange {

using R = TtBas_ClothesRec;

const ExchangeDef<R>& TtBas_Clothes::Definition()
{
    // Built on the first call and shared by every later one.
    static const ExchangeDef<R> def(counter::TtBas_Clothes::Definition(),
                                    CentreTable<R>{
                                        .key = {"sClothesNo"},
                                        .carried = {col("bIcon", &R::bIcon, Picture)},
                                        .moves = {{"bIcon", "sUnitName"}},
                                    });
    return def;
}

} // namespace exchange
