#include "counter/tables/uSystGroupRight.h"

namespace counter {

using R = TtGroupRightRec;
using namespace tables;

const TableDef<R>& TtGroupRight::Definition()
{
    static const TableDef<R> def("tGroupRight", {},
        {
            col("fGroupID", &R::fGroupID),
            col("fFunctionID", &R::fFunctionID),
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
        {"fGroupID", "fFunctionID"});
    return def;
}

QString TtGroupRight::CreateUserRightViewText()
{
    return QStringLiteral(
        "create view vUserRight as "
        "select g.fID as fUserID, r.fFunctionID as fFunctionID, f.fModuleID as fModuleID, "
        "f.fActionName as fActionName, r.fRun as fRun, r.fInsert as fInsert, r.fEdit as fEdit, "
        "r.fDelete as fDelete, r.fPrint as fPrint, r.fConfirm as fConfirm, r.fCancel as fCancel, "
        "r.fFinish as fFinish, r.fStart as fStart, r.fOther2 as fOther2, r.fOther3 as fOther3, "
        "r.fOther4 as fOther4, r.fOther5 as fOther5 "
        "from tGroupRight r "
        "inner join tGroup g on g.fID = r.fGroupID "
        "inner join tFunction f on f.fID = r.fFunctionID "
        "inner join tModule m on m.fID = f.fModuleID");
}

} // namespace counter
