/*
 * Maps voucher sales to tSal_TicketSale, one row per sDocNo.
 */
#include "counter/tables/uSystSal_TicketSale.h"

namespace counter {

using R = TtSal_TicketSaleRec;
using namespace tables;

const TableDef<R>& TtSal_TicketSale::Definition()
{
    // nUpLoad is an ordinary field of the record here, so it is read with each sale, while the
    // refund garments and the extras keep it outside their records.
    static const TableDef<R> def("tSal_TicketSale", {},
                                 {
                                     col("sDocNo", &R::sDocNo),
                                     col("dtYmd", &R::dtYmd),
                                     col("nTicketType", &R::nTicketType),
                                     col("cCost", &R::cCost),
                                     col("sEmployeeNo", &R::sEmployeeNo),
                                     col("cIncome", &R::cIncome),
                                     col("nPosNo", &R::nPosNo),
                                     col("nUpLoad", &R::nUpLoad),
                                 },
                                 {"sDocNo"});
    return def;
}

} // namespace counter
