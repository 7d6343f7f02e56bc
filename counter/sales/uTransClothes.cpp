/*
 * Selects garments due for a move and carries out the move to another storage place. The two
 * conditions share one base query, so a typed number can't widen the list. SaveTransfer works on a
 * copy of the rows and passes two steps to hanging::SaveWithHooks: the first deals hooks and
 * writes garments, the second records the last hook and frees the old ones. The caller's rows
 * change only after that call reports no error.
 */
#include "counter/sales/uTransClothes.h"

#include "counter/sales/uAfterSales.h"
#include "counter/sales/uHangHooks.h"

using namespace counter;

namespace transfer {

db::Where ListCondition(const QDate& today, int days)
{
    // Received before the day after the cut-off day: any hour of that day counts.
    const QDateTime cutOff(today.addDays(1 - days), QTime(0, 0));
    return {QStringLiteral(" where m.nIsClose <> -1 and m.dtYmd < :dtCutOff and c.nTakeFlag <> 1 and c.nHangFlag = 1"),
            {{QStringLiteral("dtCutOff"), cutOff}}};
}

db::Where TypedCondition(const QDate& today, int days, const QString& column, const QString& value)
{
    db::Where w = ListCondition(today, days);
    // The column name becomes part of the SQL text, as a bound parameter can't stand for a column;
    // callers pass a fixed name, and only the typed value is bound.
    w.text += QStringLiteral(" and %1 = :typed").arg(column);
    w.params.push_back({QStringLiteral("typed"), value});
    return w;
}

QString StateText(const TtSal_ClothesRec& g)
{
    // The order of the tests decides: a garment handed out shows as such even if its hung or sent
    // flag is still 1.
    if (g.nTakeFlag == 1)
        return QStringLiteral("已取走");
    if (g.nHangFlag == 1)
        return QStringLiteral("上挂");
    if (g.nSendFlag == 1)
        return QStringLiteral("送洗");
    return {};
}

QString SaveTransfer(db::Connection& c, std::vector<TTransferRow>& rows, const QString& stkNo, const QDateTime& now)
{
    if (stkNo.isEmpty())
        return QStringLiteral("请选择衣物存放处");
    std::vector<TTransferRow> done = rows;
    TtBas_StoreRec place;
    int lastHook = 0;
    std::vector<int> newHooks;
    hanging::TListedGarments listed;
    hanging::THookKeys oldHooks; // locked with the new place's, released by settle
    for (const TTransferRow& r : rows) {
        listed.push_back(&r.garment);
        if (r.garment.nHookNo >= 0)
            oldHooks.push_back({r.garment.sStkNo, r.garment.nHookNo});
    }
    const QString error = hanging::SaveWithHooks(
        c, listed, true, {stkNo}, oldHooks,
        [&](hanging::THookSave& save) -> QString {
            place = save.places.at(stkNo);
            newHooks.clear(); // each try deals afresh
            lastHook = 0;
            for (TTransferRow& r : done) {
                TtSal_ClothesRec& g = r.garment;
                // -1 stands for no hook, both for a row without automatic dealing and as the
                // failure result of RetakeHook; only the row's autoHook tells them apart.
                const int newHook = r.autoHook ? hanging::RetakeHook(save.hooks, place, g.sDocNo, g.nNewHookNo) : -1;
                if (r.autoHook && newHook < 0)
                    return QStringLiteral("分配挂衣号失败");
                // The new place goes into a copy, because the release step below still reads the
                // old place and hook from `done`.
                TtSal_ClothesRec moved = g;
                moved.sStkNo = place.sStkNo;
                moved.nHookNo = newHook;
                moved.nHangFlag = 1;
                moved.dtHangDate = now;
                if (!save.WriteGarment(moved))
                    return QStringLiteral("保存衣物信息失败");
                lastHook = newHook;
                newHooks.push_back(newHook);
            }
            return {};
        },
        [&](hanging::THookSave& save) -> QString {
            if (!save.stores.SetLastHook(place.sStkNo, lastHook))
                return QStringLiteral("保存存放处失败");
            // The old hooks no longer hold these garments; a garment without
            // a hook (-1) gives none back.
            for (const TTransferRow& r : done)
                aftersales::ReleaseHook(c, r.garment.sStkNo, r.garment.nHookNo);
            return {};
        });
    if (!error.isEmpty())
        return error;
    // The rows learn their new place only once the move is certain.
    for (size_t k = 0; k < done.size(); ++k) {
        // newHooks was filled in the order of `done`, so index k joins each garment with its own
        // hook.
        TtSal_ClothesRec& g = done[k].garment;
        g.sStkNo = place.sStkNo;
        g.sStkName = place.sStkName;
        g.nHookNo = newHooks[k];
        g.nHangFlag = 1;
        g.dtHangDate = now;
        // The proposed place and hook are used up; clearing them keeps a later save from taking
        // them as a wish.
        g.sNewStkNo.clear();
        g.sNewStkName.clear();
        g.nNewHookNo = -1;
    }
    rows = std::move(done);
    return {};
}

} // namespace transfer
