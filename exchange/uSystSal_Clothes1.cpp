/*
 * Describes how garment rows go to the centre; a date-range upload picks them by their order
 * header's dtYmd, not by a date of their own.
 */
#include "exchange/uSystSal_Clothes1.h"

namespace exchange {

using R = TtSal_ClothesRec;

const ExchangeDef<R>& TtSal_Clothes::Definition()
{
    // Built on the first call and kept for the program's life, so references to it stay valid.
    // sSeqNo tells apart rows that share one sDocNo.
    static const ExchangeDef<R> def(counter::TtSal_Clothes::Definition(),
                                    CentreTable<R>{
                                        .key = {"sDocNo", "sSeqNo", "sShopNo"},
                                        .markKey = {"sDocNo", "sSeqNo"},
                                        .carried = {col("sShopNo", &R::sShopNo, Stamped)},
                                    });
    return def;
}

} // namespace exchange
