#pragma once
// Moving hung garments that waited long to another storage place, without
// widgets: which garments may move, and the save that moves them.

#include "counter/tables/uSystSal_Clothes.h"
#include "platform/db/Values.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

namespace transfer {

// Hung, untaken garments of orders that are not void and were received on or
// before the day `days` days ago.
db::Where ListCondition(const QDate& today, int days);
// The same garments narrowed to one tag number (column "c.sSeqNo") or one
// order (column "c.sDocNo"): a typed number takes only what the list offers.
db::Where TypedCondition(const QDate& today, int days, const QString& column, const QString& value);

// "已取走", "上挂", "送洗" or empty.
QString StateText(const counter::TtSal_ClothesRec& g);

// One garment of the transfer list: its current place and hook, and whether
// its new hook is dealt automatically (else it moves without a hook).
struct TTransferRow {
    counter::TtSal_ClothesRec garment;
    bool autoHook = true;
};

// Moves the garments to the place in one transaction: under the row locks of
// the place's hooks and the old hooks (a garment moved, handed out or voided by another counter since
// it was listed is refused) the new hooks are dealt again on the hooks as they stand (each
// garment keeps the new hook it was shown, nNewHookNo, while it can), the
// garments written hung on their new place and hook, the changed hooks and
// the place's last hook written, and the old hooks given back. On success each
// row carries its new place and hook (sStkNo, sStkName, nHookNo) and the
// result is empty; on failure nothing is written, the rows are unchanged and the text
// says why.
QString SaveTransfer(db::Connection& c, std::vector<TTransferRow>& rows, const QString& stkNo, const QDateTime& now);

} // namespace transfer
