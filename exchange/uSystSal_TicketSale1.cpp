#include "exchange/uSystSal_TicketSale1.h"

namespace exchange {

using R = TtSal_TicketSaleRec;

const ExchangeDef<R>& TtSal_TicketSale::Definition()
{
    static const ExchangeDef<R> def("tSal_TicketSale",
                                    {
                                        col("sDocNo", &R::sDocNo),
                                        col("dtYmd", &R::dtYmd),
                                        col("nTicketType", &R::nTicketType),
                                        col("cCost", &R::cCost),
                                        col("sEmployeeNo", &R::sEmployeeNo),
                                        col("cIncome", &R::cIncome),
                                        col("nPosNo", &R::nPosNo),
                                        col("nUpLoad", &R::nUpLoad),
                                        col("sShopNo", &R::sShopNo, Stamped),
                                    },
                                    {"sDocNo", "sShopNo"}, {"sDocNo"});
    return def;
}

} // namespace exchange
