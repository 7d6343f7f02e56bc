#include "counter/tables/uSystFunction.h"

namespace counter {

using R = TtFunctionRec;
using namespace tables;

const TableDef<R>& TtFunction::Definition()
{
    static const TableDef<R> def("tFunction", {},
                                 WithRightFlags<R>({
                                     col("fID", &R::fID),
                                     col("fModuleID", &R::fModuleID),
                                     col("fActionName", &R::fActionName, NoFlags, nullptr, 50),
                                     col("fName", &R::fName, NoFlags, nullptr, 50),
                                 }),
                                 {"fID"});
    return def;
}

} // namespace counter
