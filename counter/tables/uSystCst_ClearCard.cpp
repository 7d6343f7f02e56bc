#include "counter/tables/uSystCst_ClearCard.h"

namespace counter {

using R = TtCst_ClearCardRec;
using namespace tables;

const TableDef<R>& TtCst_ClearCard::Definition()
{
    static const TableDef<R> def("tCst_ClearCard", {},
                                 {
                                     col("sCardNo", &R::sCardNo, NoFlags, nullptr, 20),
                                     col("dtYmd", &R::dtYmd),
                                     col("sEmployeeNo", &R::sEmployeeNo, NoFlags, nullptr, 10),
                                     col("nPosNo", &R::nPosNo),
                                     col("cInputCash", &R::cInputCash),
                                     col("cFreeCost", &R::cFreeCost),
                                     col("nID", &R::nID),
                                     col("nUpLoad", &R::nUpLoad, NoFlags, nullptr, 0, "0"),
                                 },
                                 {});
    return def;
}

} // namespace counter
