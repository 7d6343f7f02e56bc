/*
 * Marks a card as lost, or lifts that mark, by changing two things in one transaction: the card's
 * valid flag and its row in the lost-card table. Both functions pass their steps to inTransaction,
 * which commits only when the steps return true and otherwise shows the caller's failure text with
 * the cause.
 */
#include "counter/members/uCardHang.h"

#include "counter/core/uDatabase.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_CardHanged.h"
#include "platform/db/Failure.h"
#include "platform/types/Clock.h"
#include "platform/ui/Dialogs.h"

#include <functional>

namespace counter {

namespace {

bool inTransaction(TdmDatabase& dm, const QString& failText, QWidget* parent, const std::function<bool()>& steps)
{
    QString cause;
    try {
        // The transaction object ends with the try block, so it is gone before the message below
        // waits for the operator.
        db::Transaction tx(dm.adoCnn);
        if (steps() && tx.commit())
            return true;
    } catch (const db::Error& e) {
        cause = e.text();
    }
    // A write that returned false left its reason with the connection.
    ui::showMessage(db::failureMessage(failText, cause.isEmpty() ? dm.adoCnn.transactionFailure() : cause), parent);
    return false;
}

} // namespace

bool HangCard(TdmDatabase& dm, const QString& cardNo, const QString& failText, QWidget* parent)
{
    return inTransaction(dm, failText, parent, [&] {
        if (!TtCst_Card(dm.adoCnn).SetCardValid(cardNo, 0))
            return false;
        TtCst_CardHanged hanged(dm.adoCnn);
        // A card already listed gets no second row, but true still commits the valid flag set
        // above.
        if (hanged.RecordExists(cardNo))
            return true;
        TtCst_CardHangedRec h;
        h.sCardNo = cardNo;
        h.sShopNo = dm.ShopNo;
        h.dtYmd = Clock::now();
        h.nUpLoad = 0;
        h.nType = 0;
        return hanged.InsertRecord(h);
    });
}

bool UnhangCard(TdmDatabase& dm, const QString& cardNo, const QString& failText, QWidget* parent)
{
    return inTransaction(dm, failText, parent, [&] {
        // The lost-card row is deleted only after the flag was set; if either step fails, nothing
        // is committed.
        return TtCst_Card(dm.adoCnn).SetCardValid(cardNo, 1) &&
               TtCst_CardHanged(dm.adoCnn).DeleteRecords(
                   db::Where(QStringLiteral(" where sCardNo=:sCardNo"), {{"sCardNo", cardNo}}));
    });
}

} // namespace counter
