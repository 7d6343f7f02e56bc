/*
 * Describes how shift records go to the centre, with the widest differences between the two
 * tables: eight sums held back, two columns added and one placed elsewhere.
 */
#include "exchange/uSystSal_Record1.h"

namespace exchange {

using R = TtSal_RecordRec;

const ExchangeDef<R>& TtSal_Record::Definition()
{
    // nUpLoad is loaded as 2, the mark of a row being sent, and the run resets it to 0 before
    // sending. The move puts nBillQty right after cCardReturn in the centre's column order.
    static const ExchangeDef<R> def(counter::TtSal_Record::Definition(),
                                    CentreTable<R>{
                                        .key = {"nDocNo", "sShopNo"},
                                        .markKey = {"nDocNo"},
                                        .shopOnly = {"cRenewCash", "cRenewFree", "cSaleCredit", "cSaleCredit1",
                                                     "cCardInputCash", "cCardInputCredit", "cSalePDA", "cSalePDA1"},
                                        .carried = {col("nUpLoad", &R::nUpLoad), col("sShopNo", &R::sShopNo, Stamped)},
                                        .moves = {{"nBillQty", "cCardReturn"}},
                                    });
    return def;
}

} // namespace exchange
