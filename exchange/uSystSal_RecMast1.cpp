/*
 * Describes how order headers go to the centre; the shop's copy of this table also supplies the
 * dates by which range uploads choose garments, payments, lines and extras.
 */
#include "exchange/uSystSal_RecMast1.h"

namespace exchange {

using R = TtSal_RecMastRec;

const ExchangeDef<R>& TtSal_RecMast::Definition()
{
    // Columns named in shopOnly are left out of what is sent, so a new shop column the centre
    // lacks belongs there too.
    static const ExchangeDef<R> def(counter::TtSal_RecMast::Definition(),
                                    CentreTable<R>{
                                        .key = {"sDocNo", "sShopNo"},
                                        .markKey = {"sDocNo"},
                                        .shopOnly = {"cCredit", "cPDAPay"},
                                        .carried = {col("sShopNo", &R::sShopNo, Stamped)},
                                    });
    return def;
}

} // namespace exchange
