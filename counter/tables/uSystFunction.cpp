#include "counter/tables/uSystFunction.h"

namespace counter {

using R = TtFunctionRec;
using namespace tables;

const TableDef<R>& TtFunction::Definition()
{
    static const TableDef<R> def("tFunction", {},
        {
            col("fID", &R::fID),
            col("fModuleID", &R::fModuleID),
            col("fActionName", &R::fActionName, NoFlags, nullptr, 50),
            col("fName", &R::fName, NoFlags, nullptr, 50),
            col("fRun", &R::fRun),
            col("fInsert", &R::fInsert),
            col("fEdit", &R::fEdit),
            col("fDelete", &R::fDelete),
            col("fPrint", &R::fPrint),
            col("fConfirm", &R::fConfirm),
            col("fCancel", &R::fCancel),
            col("fFinish", &R::fFinish),
            col("fStart", &R::fStart),
            col("fOther2", &R::fOther2),
            col("fOther3", &R::fOther3),
            col("fOther4", &R::fOther4),
            col("fOther5", &R::fOther5),
        },
        {"fID"});
    return def;
}

} // namespace counter
