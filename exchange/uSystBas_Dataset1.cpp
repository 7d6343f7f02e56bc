/*
 * Code-list entries are matched by sType and nID together, so nID 1 under two types is two
 * entries; the picture bIcon comes along as well.
 */
#include "exchange/uSystBas_Dataset1.h"

namespace exchange {

using R = TtBas_DatasetRec;

const ExchangeDef<R>& TtBas_Dataset::Definition()
{
    static const ExchangeDef<R> def(counter::TtBas_Dataset::Definition(),
                                    CentreTable<R>{
                                        .key = {"sType", "nID"},
                                        .carried = {col("bIcon", &R::bIcon, Picture)},
                                        .moves = {{"bIcon", "sName"}},
                                    });
    return def;
}

} // namespace exchange
