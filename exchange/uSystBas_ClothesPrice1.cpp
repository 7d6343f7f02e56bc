/*
 * Prices are matched by garment and service together, so one garment can have a row for each
 * service; nDefault is carried beyond the counter's record.
 */
#include "exchange/uSystBas_ClothesPrice1.h"

namespace exchange {

using R = TtBas_ClothesPriceRec;

const ExchangeDef<R>& TtBas_ClothesPrice::Definition()
{
    static const ExchangeDef<R> def(counter::TtBas_ClothesPrice::Definition(),
                                    CentreTable<R>{
                                        .key = {"sClothesNo", "sServiceNo"},
                                        .carried = {col("nDefault", &R::nDefault)},
                                    });
    return def;
}

} // namespace exchange
