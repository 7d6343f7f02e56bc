/*
 * Maps the voucher types, keyed by their number, onto their record.
 */
#include "counter/tables/uSystBas_TicketType.h"

namespace counter {

using R = TtBas_TicketTypeRec;
using namespace tables;

const TableDef<R>& TtBas_TicketType::Definition()
{
    // The two amounts are separate columns, and nothing here combines them. The definition is
    // built once and shared by all objects of the class.
    static const TableDef<R> def("tBas_TicketType", {},
                                 {
                                     col("nTypeNo", &R::nTypeNo),
                                     col("sTypeName", &R::sTypeName, NoFlags, nullptr, 50),
                                     col("cBaseMoney", &R::cBaseMoney),
                                     col("cFreeCost", &R::cFreeCost),
                                 },
                                 {"nTypeNo"});
    return def;
}

} // namespace counter
