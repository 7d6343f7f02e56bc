#pragma once
// What the re-wash, void and refund forms write, without their widgets: the
// approver check and one transaction per action. Each action reads the order
// again under its write lock, so it works on the order as stored, not as a
// form loaded it; on success the caller's records take the new values.

#include "counter/tables/uSystSal_Clothes.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "counter/tables/uSystSal_RecMast.h"

#include <vector>

namespace counter {
struct TtSys_EmployeeRec;
}

namespace aftersales {

enum class TApproverCheck { NotChosen, NoRight, WrongPassword, Ok };
// The approver must hold the right (functionId) and type his own password.
// A failing query reaches the caller.
TApproverCheck CheckApprover(db::Connection& c, const counter::TtSys_EmployeeRec* approver, const QString& password,
                             int functionId);

// Who writes the document and where. Its moment is taken inside the
// action's transaction, after any shift close running then, so the document
// and what it takes from the drawer fall in one shift.
struct TActor {
    int posNo = 0;
    QString operatorId;
    QString permiterId;
};

// How an action ended: done, refused for the order's state (the text for
// the clerk), or failed (the forms show their own failure text).
struct TOutcome {
    bool done = false;
    QString refusal;
    QString error; // why it failed, for the tests; never shown in place of the form's text
    QString cause; // the database's reason when a statement or the commit failed, shown after the form's text
    QString docNo; // the re-wash or refund number; the void's running number
};

// Re-wash of the ticked garments (positions in lines and garments, which run
// parallel): a document with one row per garment, one more re-wash on each
// line, each garment back at the start of the flow and not handed out, the
// order open again with the re-wash number in sBackNo. Each line's count is
// read under its lock: a garment another counter re-washed since the window
// read it is refused ("衣物状态已改变…"), and only the columns the re-wash
// changes are written.
TOutcome SaveReWash(db::Connection& c, counter::TtSal_RecMastRec& order, std::vector<counter::TtSal_RecDetlRec>& lines,
                    std::vector<counter::TtSal_ClothesRec>& garments, const std::vector<int>& ticked,
                    const QString& reason, const TActor& who);

// Void: the void row, the order void, the drawer giving back exactly the
// cash and vouchers the order's payments put in, and the hooks its garments
// hold given back. Refused while a garment of the order is handed out
// (VoidAfterHandOutText).
// Why an order of which a garment was handed out is not voided, and what
// works instead: a refund is for a closed order, so the order is closed first.
inline QString VoidAfterHandOutText()
{
    return QStringLiteral("该单已有衣物取走，不能撤单；如需退款，请先结单，再退赔");
}
TOutcome SaveVoid(db::Connection& c, counter::TtSal_RecMastRec& order, const QString& reason, const TActor& who);

// Refund or claim of the ticked garments of a closed order: the document,
// the cash and vouchers paid out taken from the drawer, the order refunded.
// Negative amounts are refused.
TOutcome SaveRefund(db::Connection& c, counter::TtSal_RecMastRec& order,
                    const std::vector<counter::TtSal_ClothesRec>& garments, const std::vector<int>& ticked,
                    const QString& kind, Currency cash, Currency ticket, const QString& reason, const TActor& who);

// Gives one garment's place on a hook back: one fewer, usable again, and
// free of its order once empty. A failing statement reaches the caller.
void ReleaseHook(db::Connection& c, const QString& stkNo, int hookNo);

} // namespace aftersales
