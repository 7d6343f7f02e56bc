/*
 * Maps the processing steps onto their record and finds a loaded step by its number.
 */
#include "counter/tables/uSystCenter_WorkFlowSet.h"

namespace counter {

using R = TtCenter_WorkFlowSetRec;
using namespace tables;

const TableDef<R>& TtCenter_WorkFlowSet::Definition()
{
    static const TableDef<R> def("tCenter_WorkFlowSet", {},
                                 {
                                     col("nFlowNo", &R::nFlowNo),
                                     col("sFlowName", &R::sFlowName, NoFlags, nullptr, 20),
                                 },
                                 {"nFlowNo"});
    return def;
}

int TtCenter_WorkFlowSet::IndexOfFlowNo(int flowNo)
{
    const int i = IndexOf([&](const R& r) { return r.nFlowNo == flowNo; });
    // After a miss CurrentRecord must not go on pointing at a step found earlier, or a caller
    // would show that step's name.
    if (i < 0)
        CurrentRecord = nullptr;
    return i;
}

} // namespace counter
