/*
 * Describes tGroupRight, one row per pair of group and function with its right flags, and supplies
 * the text of the view vUserRight. Definition() drives the record calls inherited from TableFrame;
 * the view text is just returned, so a caller has to execute it.
 */
#include "counter/tables/uSystGroupRight.h"

namespace counter {

using R = TtGroupRightRec;
using namespace tables;

const TableDef<R>& TtGroupRight::Definition()
{
    static const TableDef<R> def("tGroupRight", {},
                                 WithRightFlags<R>({
                                     col("fGroupID", &R::fGroupID),
                                     col("fFunctionID", &R::fFunctionID),
                                 }),
                                 {"fGroupID", "fFunctionID"});
    return def;
}

QString TtGroupRight::CreateUserRightViewText()
{
    // The inner joins drop a right whose group, function or module row is missing. tModule
    // supplies no column and is joined purely for that filter, so without it functions of a
    // removed module would show up.
    return QStringLiteral("create view vUserRight as "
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
