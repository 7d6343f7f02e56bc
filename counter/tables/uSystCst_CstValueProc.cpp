#include "counter/tables/uSystCst_CstValueProc.h"

namespace counter {

using R = TtCst_CstValueProcRec;
using namespace tables;

const TableDef<R>& TtCst_CstValueProc::Definition()
{
    static const TableDef<R> def("tCst_CstValueProc", {},
                                 {
                                     col("sCstNo", &R::sCstNo, NoFlags, nullptr, 20),
                                     col("sCardNo", &R::sCardNo, NoFlags, nullptr, 20),
                                     col("nProcType", &R::nProcType),
                                     col("dtYmd", &R::dtYmd),
                                     col("cCstValue", &R::cCstValue),
                                     col("cAmt", &R::cAmt),
                                     col("nCardType", &R::nCardType),
                                     col("sEmployeeNo", &R::sEmployeeNo, NoFlags, nullptr, 10),
                                     col("nPos", &R::nPos),
                                     col("sRemarks", &R::sRemarks, NoFlags, nullptr, 100),
                                     col("nCID", &R::nCID, AutoNumbered),
                                     col("nUpLoad", &R::nUpLoad, NoFlags, nullptr, 0, "0"),
                                     col("sShopNo", &R::sShopNo, NoFlags, nullptr, 4),
                                 },
                                 {"nCID"});
    return def;
}

} // namespace counter
