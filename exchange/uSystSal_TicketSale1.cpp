/*
 * Describes how voucher sales go to the centre in the run's last step, one row for each document
 * number and shop, picked by their own dtYmd in a range upload.
 */
#include "exchange/uSystSal_TicketSale1.h"

namespace exchange {

using R = TtSal_TicketSaleRec;

const ExchangeDef<R>& TtSal_TicketSale::Definition()
{
    // The counter's definition supplies the shop's columns, so only the centre's differences are
    // listed here.
    static const ExchangeDef<R> def(counter::TtSal_TicketSale::Definition(),
                                    CentreTable<R>{
                                        .key = {"sDocNo", "sShopNo"},
                                        .markKey = {"sDocNo"},
                                        .carried = {col("sShopNo", &R::sShopNo, Stamped)},
                                    });
    return def;
}

} // namespace exchange
