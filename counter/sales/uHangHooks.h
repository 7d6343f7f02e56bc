#pragma once
// Hooks of a storage place as the hanging form deals them out in memory, and
// the save that takes them for real: under the row locks of the places and
// their hooks it deals the same choices again on the hooks as they stand
// then, so two counters hanging at once never put more on a hook than it
// takes, and a counter on another place's hooks never waits for it.

#include "counter/tables/uSystBas_HangPoint.h"
#include "counter/tables/uSystBas_Store.h"
#include "counter/tables/uSystSal_Clothes.h"

#include <functional>
#include <map>
#include <vector>

namespace hanging {

// Hook for one more garment of the order on the place's hooks in list order:
// a usable hook that already holds the order, else the first empty usable
// hook from the place's last hook on, else from the first hook. The hook is
// counted and marked changed. -1 when none is free.
int AllocateHook(counter::TtBas_HangPoint& hooks, const counter::TtBas_StoreRec& store, const QString& docNo);
// The hook the clerk was shown for a garment of the order, taken again when
// it can still take the garment (usable, and empty or holding the order);
// else a hook dealt as AllocateHook deals it. So a save gives the hooks the
// list showed unless another counter took them meanwhile. -1 when none is free.
int RetakeHook(counter::TtBas_HangPoint& hooks, const counter::TtBas_StoreRec& store, const QString& docNo,
               int shownHook);
// One more garment on a hook chosen by hand; it turns full at the place's
// capacity. False when the place has no such hook.
bool TakeTypedHook(counter::TtBas_HangPoint& hooks, const counter::TtBas_StoreRec& store, int hookNo);
// Undoes one garment on the hook: one fewer, usable again, free of its order
// once empty. Nothing when the hook is not in the list.
void GiveBackHook(counter::TtBas_HangPoint& hooks, const QString& stkNo, int hookNo);

// A hook by place and number.
struct THookKey {
    QString stkNo;
    int hookNo = -1;
};
using THookKeys = std::vector<THookKey>;

// What a save that takes hooks for real works on: the places it was given
// and their hooks as they stand, read under their row locks.
struct THookSave {
    counter::TtBas_Store& stores;
    counter::TtBas_HangPoint& hooks; // the places' hooks and those given back, by place and hook number
    counter::TtSal_Clothes& clothes;
    std::map<QString, counter::TtBas_StoreRec> places; // by sStkNo
    // Writes the garment back on its own row; false when that fails.
    bool WriteGarment(const counter::TtSal_ClothesRec& g);
};
using THookStep = std::function<QString(THookSave&)>;

// The garments a save moves, each as its list showed it.
using TListedGarments = std::vector<const counter::TtSal_ClothesRec*>;

// One transaction in the one lock order: the listed garments' orders and
// then the garments first (each checked against its list, "衣物状态已改变…" when another
// counter changed it), then the places ("该存放处不存在" for a place that is not
// there), then, in one statement, the row locks of the places' hooks and of
// givenBack (hooks settle gives back elsewhere). Reads those hooks, runs deal
// (the garments and the hooks in memory), writes the changed hooks back, runs
// settle (the writes that must follow the hooks'; may be empty) and commits.
// withPlace: the garment's place and hook are checked too. A step's text or
// a failure ends it with nothing written; empty on success. A transaction
// the server gave up for a lock conflict runs once more, deal and settle
// included: they start from the listed rows, not from a try before.
QString SaveWithHooks(db::Connection& c, const TListedGarments& listed, bool withPlace, const QStringList& stkNos,
                      const THookKeys& givenBack, const THookStep& deal, const THookStep& settle = {});

// One garment of the list to hang and how its hook was chosen.
struct THangRow {
    counter::TtSal_ClothesRec garment; // sStkNo, sStkName and nHookNo as chosen
    bool autoHook = true;              // dealt by AllocateHook; else typed: garment.nHookNo
};

// Marks the garments hung in one transaction: locks the places' hooks, refuses
// a garment another counter hung, sent back or handed out meanwhile, deals
// every row's hook again on the hooks as stored now (automatic rows through
// RetakeHook, typed rows on their hook), writes the garments and the
// changed hooks. On success the rows carry the hooks they got; on failure
// nothing is written, the rows are unchanged and the text says why.
QString SaveHanging(db::Connection& c, std::vector<THangRow>& rows, const QDateTime& now);

} // namespace hanging
