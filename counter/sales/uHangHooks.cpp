/*
 * Deals storage hooks to garments in memory and saves the outcome in one transaction.
 * AllocateHook, RetakeHook, TakeTypedHook and GiveBackHook only change the loaded hook records and
 * set nChanged; saveWithHooksOnce later writes the records so marked. SaveWithHooks wraps that in
 * a retry after a lock conflict, and SaveHanging supplies the deal step that picks the hooks again
 * from the locked rows. A hook takes dealt garments only while nHangFlag is 1, which is cleared
 * when nQty reaches the place's nCanHangQty.
 */
#include "counter/sales/uHangHooks.h"

#include "counter/sales/uGarmentState.h"
#include "counter/tables/LockConflict.h"
#include "platform/db/Failure.h"

#include <stdexcept>

using namespace counter;

namespace hanging {

namespace {

// Positions of the place's hooks in the list, in list order.
std::vector<int> placeHooks(TtBas_HangPoint& hooks, const QString& stkNo)
{
    std::vector<int> at;
    for (int i = 0; i < hooks.Count(); ++i)
        if (hooks.Record(i).sStkNo == stkNo)
            at.push_back(i);
    return at;
}

// Takes the first hook from position from on that is both empty and usable, and records the order
// on it. The positions index the at list, not the hook table, and the search does not wrap round.
int takeEmpty(TtBas_HangPoint& hooks, const std::vector<int>& at, size_t from, const TtBas_StoreRec& store,
              const QString& docNo)
{
    for (size_t p = from; p < at.size(); ++p) {
        TtBas_HangPointRec& h = hooks.Record(at[p]);
        if (h.nQty == 0 && h.nHangFlag == 1) {
            // The hook now holds one garment. With a capacity of 1 it is full at once and loses
            // its flag; with 2 it stays usable for the same order.
            h.nQty = 1;
            if (1 >= store.nCanHangQty)
                h.nHangFlag = 0;
            h.sDocNo = docNo;
            h.nChanged = 1;
            return h.nHookNo;
        }
    }
    return -1;
}

} // namespace

int AllocateHook(TtBas_HangPoint& hooks, const TtBas_StoreRec& store, const QString& docNo)
{
    if (store.sStkNo.isEmpty())
        return -1;
    const std::vector<int> at = placeHooks(hooks, store.sStkNo);
    for (int i : at) {
        TtBas_HangPointRec& h = hooks.Record(i);
        // A full hook of the order is passed over because its flag is 0. With capacity 3, a hook
        // at 2 goes to 3 and closes, and the order's next garment moves to an empty hook.
        if (h.sDocNo == docNo && h.nHangFlag == 1) {
            h.nQty += 1;
            if (h.nQty >= store.nCanHangQty)
                h.nHangFlag = 0;
            h.nChanged = 1;
            return h.nHookNo;
        }
    }
    // Hooks 1 to 5 with nLastHook 3 give start 2, so the search begins at hook 3 itself. If the
    // last hook is not in the list, start stays 0.
    size_t start = 0;
    for (size_t p = 0; p < at.size(); ++p)
        if (hooks.Record(at[p]).nHookNo == store.nLastHook) {
            start = p;
            break;
        }
    // When the last hook used is the final one of the place, the search begins again at the front.
    if (start + 1 == at.size())
        start = 0;
    const int hook = takeEmpty(hooks, at, start, store, docNo);
    // The second pass reaches the empty hooks before start; -1 from it means that none is left in
    // the whole place.
    return hook >= 0 ? hook : takeEmpty(hooks, at, 0, store, docNo);
}

int RetakeHook(TtBas_HangPoint& hooks, const TtBas_StoreRec& store, const QString& docNo, int shownHook)
{
    // A negative shownHook means none was shown, so the lookup is skipped and a hook is dealt
    // afresh.
    const int i = shownHook >= 0 ? hooks.IndexOfHook(store.sStkNo, shownHook) : -1;
    if (i >= 0) {
        TtBas_HangPointRec& h = hooks.Record(i);
        if (h.nHangFlag == 1 && (h.nQty == 0 || h.sDocNo == docNo)) {
            h.nQty += 1;
            if (h.nQty >= store.nCanHangQty)
                h.nHangFlag = 0;
            // An empty hook gets its new order here; for a hook already holding the order this
            // changes nothing.
            h.sDocNo = docNo;
            h.nChanged = 1;
            return h.nHookNo;
        }
    }
    return AllocateHook(hooks, store, docNo);
}

bool TakeTypedHook(TtBas_HangPoint& hooks, const TtBas_StoreRec& store, int hookNo)
{
    const int i = hooks.IndexOfHook(store.sStkNo, hookNo);
    if (i < 0)
        return false;
    TtBas_HangPointRec& h = hooks.Record(i);
    h.nChanged = 1;
    h.nQty += 1;
    // With capacity 2, a hook going from 1 to 2 garments turns full, while one going from 0 to 1
    // stays usable.
    h.nHangFlag = h.nQty < store.nCanHangQty ? 1 : 0;
    return true;
}

void GiveBackHook(TtBas_HangPoint& hooks, const QString& stkNo, int hookNo)
{
    const int i = hooks.IndexOfHook(stkNo, hookNo);
    if (i < 0)
        return;
    TtBas_HangPointRec& h = hooks.Record(i);
    h.nQty -= 1;
    // The order is kept while garments remain: going from 2 to 1 leaves sDocNo set, going from 1
    // to 0 clears it so that another order can use the hook.
    if (h.nQty <= 0)
        h.sDocNo.clear();
    h.nHangFlag = 1;
    h.nChanged = 1;
}

bool THookSave::WriteGarment(const TtSal_ClothesRec& g)
{
    return clothes.UpdateRecord(g, {QStringLiteral(" where sDocNo=:keyDocNo and sSeqNo=:keySeqNo"),
                                    {{"keyDocNo", g.sDocNo}, {"keySeqNo", g.sSeqNo}}});
}

namespace {

// The places' hooks and the hooks given back, in one statement under their
// row locks, taken in (sStkNo, nHookNo) order: two saves that share hooks
// queue on the first they share instead of each holding what the other
// waits for (a move from X to Y beside one from Y to X).
db::Where hooksToLock(const std::map<QString, TtBas_StoreRec>& places, const THookKeys& givenBack)
{
    QStringList any;
    db::Params params;
    // One counter numbers the parameters of both loops, so names never collide: two places and one
    // hook given back yield s0, s1, and then s2 with h2. It may advance only at the last use in
    // each pass.
    qsizetype i = 0;
    for (const auto& place : places) {
        any << QStringLiteral("sStkNo=:s%1").arg(i);
        params.push_back({QStringLiteral("s%1").arg(i++), place.first});
    }
    for (const THookKey& hook : givenBack) {
        any << QStringLiteral("(sStkNo=:s%1 and nHookNo=:h%1)").arg(i);
        params.push_back({QStringLiteral("s%1").arg(i), hook.stkNo});
        params.push_back({QStringLiteral("h%1").arg(i++), hook.hookNo});
    }
    return {QStringLiteral(" where %1 order by sStkNo, nHookNo").arg(any.join(QStringLiteral(" or "))), params};
}

QString saveWithHooksOnce(db::Connection& c, const TListedGarments& listed, bool withPlace, const QStringList& stkNos,
                          const THookKeys& givenBack, const THookStep& deal, const THookStep& settle)
{
    try {
        db::Transaction tx(c);
        // This check takes the order and garment locks, so it has to come before the places and
        // hooks are locked; saves then meet in the same order.
        if (QString e = flow::ChangedSinceListed(c, listed, withPlace); !e.isEmpty())
            return e;
        TtBas_Store stores(c);
        TtBas_HangPoint hooks(c);
        TtSal_Clothes clothes(c);
        // The tables and the places map are built anew in each try, so a repeated save sees
        // nothing of the hooks dealt before.
        THookSave save{stores, hooks, clothes, {}};
        // The places with their hooks as they stand now; a place's row before
        // its hooks, as a new order takes them.
        for (const QString& stkNo : stkNos)
            if (!stores.LockRecord(stkNo, save.places[stkNo]))
                return QStringLiteral("该存放处不存在");
        // Only these hooks wait for this save; a counter working on another
        // place's hooks goes on meanwhile.
        hooks.LockRecords(hooksToLock(save.places, givenBack));
        // The deal step must mark each hook it alters with nChanged, as the loop below writes no
        // others. Returning its text here leaves the transaction uncommitted.
        if (QString e = deal(save); !e.isEmpty())
            return e;
        for (int h = 0; h < hooks.Count(); ++h)
            if (hooks.Record(h).nChanged == 1 && !hooks.UpdateHook(hooks.Record(h)))
                return db::failureMessage(QStringLiteral("保存挂衣点失败"), c.transactionFailure());
        if (settle)
            if (QString e = settle(save); !e.isEmpty())
                return e;
        if (!tx.commit())
            return db::failureMessage(QStringLiteral("保存失败"), tx.failure());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

QString SaveWithHooks(db::Connection& c, const TListedGarments& listed, bool withPlace, const QStringList& stkNos,
                      const THookKeys& givenBack, const THookStep& deal, const THookStep& settle)
{
    // The lambda runs the whole save again from its arguments, so deal and settle must not build
    // on what an earlier run left in their captured variables.
    return tables::RunOnceMoreOnLockConflict(
        c, [&] { return saveWithHooksOnce(c, listed, withPlace, stkNos, givenBack, deal, settle); });
}

QString SaveHanging(db::Connection& c, std::vector<THangRow>& rows, const QDateTime& now)
{
    std::vector<THangRow> done;
    QStringList stkNos;
    TListedGarments listed;
    for (const THangRow& r : rows) {
        // These pointers lead into rows, which must therefore keep its size and contents until the
        // save returns; the dealing is done on the copy in done.
        listed.push_back(&r.garment);
        if (!stkNos.contains(r.garment.sStkNo))
            stkNos << r.garment.sStkNo;
    }
    // withPlace is false because the rows already carry the newly chosen place and hook, which
    // would differ from the stored ones.
    const QString error = SaveWithHooks(c, listed, false, stkNos, {}, [&](THookSave& save) -> QString {
        done = rows; // each try deals from the rows as the list showed them
        for (THangRow& r : done) {
            // Each row's place was put into stkNos above and locked before this step, so at()
            // finds it.
            const TtBas_StoreRec& store = save.places.at(r.garment.sStkNo);
            if (r.autoHook) {
                // The shown hook goes in as a wish, and the hook really taken replaces it in the
                // copy.
                r.garment.nHookNo = RetakeHook(save.hooks, store, r.garment.sDocNo, r.garment.nHookNo);
                if (r.garment.nHookNo < 0)
                    return QStringLiteral("挂衣号已经满，请重新设置");
            } else if (!TakeTypedHook(save.hooks, store, r.garment.nHookNo)) {
                return QStringLiteral("该挂衣点号不存在");
            }
            r.garment.nHangFlag = 1;
            r.garment.dtHangDate = now;
            if (!save.WriteGarment(r.garment))
                return QStringLiteral("保存衣物信息失败");
        }
        return {};
    });
    // Only a committed save hands the new hooks and flags to the caller.
    if (error.isEmpty())
        rows = std::move(done);
    return error;
}

} // namespace hanging
