/*
 * Finds and updates the hooks on which orders hang. To place an order, a caller can look with
 * FindDocHook for a usable hook that already holds it, take an empty one from NextFreeHook
 * otherwise, and store the changed hook with UpdateHook.
 */
#include "counter/tables/uSystBas_HangPoint.h"

namespace counter {

using R = TtBas_HangPointRec;
using namespace tables;

const TableDef<R>& TtBas_HangPoint::Definition()
{
    static const TableDef<R> def("tBas_HangPoint", {},
                                 {
                                     col("sStkNo", &R::sStkNo, NoFlags, nullptr, 10),
                                     col("nHookNo", &R::nHookNo),
                                     col("nQty", &R::nQty),
                                     col("nHangFlag", &R::nHangFlag),
                                     col("sDocNo", &R::sDocNo, NoFlags, nullptr, 20),
                                 },
                                 {"sStkNo", "nHookNo"});
    return def;
}

int TtBas_HangPoint::IndexOfHook(const QString& code, int hookNo)
{
    return IndexOf([&](const R& r) { return r.sStkNo == code && r.nHookNo == hookNo; });
}

bool TtBas_HangPoint::FindDocHook(const QString& code, const QString& docNo, R& out)
{
    // A hook that holds the order but is full (nHangFlag 0) is not found.
    return ReadFirst(Def().schema.selectText() +
                         QStringLiteral(" where sStkNo=:sStkNo and sDocNo=:sDocNo and nHangFlag = 1"),
                     {{"sStkNo", code}, {"sDocNo", docNo}}, out);
}

bool TtBas_HangPoint::NextFreeHook(const QString& code, int afterHook, R& out)
{
    // The search does not wrap round: with hooks 3, 5 and 8 free, afterHook 5 gives 8 and
    // afterHook 8 gives false.
    return ReadFirst(Def().schema.selectText() +
                         QStringLiteral(" where nHookNo>:nHookNo and sStkNo=:sStkNo and nHangFlag = 1 and nQty = 0"
                                        " order by nHookNo asc"),
                     {{"nHookNo", afterHook}, {"sStkNo", code}}, out);
}

bool TtBas_HangPoint::UpdateHook(const R& r)
{
    // The key comes from r itself, so sStkNo and nHookNo must still be those of the stored hook.
    // The key parameters have names of their own to stay apart from any named after a column.
    return UpdateRecord(r, {QStringLiteral(" where sStkNo=:keyStkNo and nHookNo=:keyHookNo"),
                            {{"keyStkNo", r.sStkNo}, {"keyHookNo", r.nHookNo}}});
}

} // namespace counter
