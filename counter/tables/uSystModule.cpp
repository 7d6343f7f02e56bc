/*
 * Maps TtModuleRec to tModule, keyed by fID, with names up to 50 wide. The definition is built on
 * the first call and shared afterwards.
 */
#include "counter/tables/uSystModule.h"

namespace counter {

using R = TtModuleRec;
using namespace tables;

const TableDef<R>& TtModule::Definition()
{
    static const TableDef<R> def("tModule", {},
                                 {
                                     col("fID", &R::fID),
                                     col("fName", &R::fName, NoFlags, nullptr, 50),
                                 },
                                 {"fID"});
    return def;
}

} // namespace counter
