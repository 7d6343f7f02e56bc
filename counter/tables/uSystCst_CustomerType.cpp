#include "counter/tables/uSystCst_CustomerType.h"

namespace counter {

using R = TtCst_CustomerTypeRec;
using namespace tables;

const TableDef<R>& TtCst_CustomerType::Definition()
{
    static const TableDef<R> def("tCst_CustomerType", {},
                                 {
                                     col("sTypeNo", &R::sTypeNo, NoFlags, nullptr, 10),
                                     col("sTypeName", &R::sTypeName, NoFlags, nullptr, 50),
                                 },
                                 {"sTypeNo"});
    return def;
}

} // namespace counter
