#pragma once
// What pickup computes and writes, without widgets: the storage fee of an
// order, handing out one garment, closing an order, the lost-ticket report
// and the recount that frees a hook. Each write is one transaction on the
// given connection that re-reads what it changes under the write lock, so two
// counters handing out the same order never both succeed, and the hooks are
// freed in the same transaction that hands their garments out.

#include "platform/types/Currency.h"

#include <QDateTime>
#include <QString>
#include <utility>
#include <vector>

namespace db {
class Connection;
}
namespace counter {
struct TtSal_ClothesRec;
struct TtSal_RecMastRec;
} // namespace counter

namespace takeclothes {

// Days charged for storage: per garment, the whole days from the later of its
// hanging date and the order's planned date to today, less the free days
// (never below 0), summed over the garments. A garment never hung counts from
// the planned date.
int StorageDays(const std::vector<counter::TtSal_ClothesRec>& garments, const QDateTime& planDate, const QDate& today,
                int freeDays);
// days × price per day, rounded to four decimals.
Currency StorageFee(int days, Currency pricePerDay);

// Why "结单" or "付款不结单" is refused for the order, empty when it may go on.
QString CloseRefusal(const counter::TtSal_RecMastRec& order, bool hasOrder);
// Whether closing or paying must open the till first: an unpaid order, or a
// paid one that owes more storage fee than it has paid. Orders whose payment
// time is 2 never do.
bool NeedsPayment(const counter::TtSal_RecMastRec& order, Currency fee);

// The order header for a payment at pickup (extra: further charges on an
// order already paid), read again under its write lock inside the caller's
// transaction into `stored`, with the storage days and fee, discount name and
// change that the payment window set on `seen`. The refusal for the clerk
// when the order is gone, no longer open (void, refunded, closed) or its
// payment is no longer what the window read (another counter took it); empty
// when the payment may go on.
QString LockOrderForPayment(db::Connection& c, const counter::TtSal_RecMastRec& seen, bool extra,
                            counter::TtSal_RecMastRec& stored);

// The outcome of a write; text is the message for the clerk when it was
// refused or failed.
struct Outcome {
    enum Kind { Done, Refused, Failed } kind = Done;
    QString text;
    bool ok() const { return kind == Done; }
};

// Garments of the order still on the hook, and the order that holds it (the
// last by order number), over open orders only.
struct HookLoad {
    int qty = 0;
    QString docNo;
};
HookLoad CountHookGarments(db::Connection& c, const QString& stkNo, int hookNo);
// Counts the hook again and writes it back usable, with the count and order
// still on it (none: empty). Locks the hook row first so a second counter
// freeing the same hook counts after this one. db::Error on failure.
void RecountHook(db::Connection& c, const QString& stkNo, int hookNo);

// The hooks (store, hook number) the order's garments hang on, each once, in
// tag order; only the garment's own when a tag number is given.
using Hooks = std::vector<std::pair<QString, int>>;
Hooks OrderHooks(db::Connection& c, const QString& docNo, const QString& seqNo = {});
// RecountHook for each of them, in the caller's transaction.
void RecountHooks(db::Connection& c, const Hooks& hooks);

// Hands one garment out: taken now, its hook recounted, in one transaction
// that locks the order's header first. Refused with the order-changed text
// when the order was voided or closed meanwhile (the customer has the
// garment or the money back), with "该衣服已经取走" when it is already taken
// (also by another counter in the meantime); "数据保存失败" when a write
// failed.
Outcome TakeGarment(db::Connection& c, const QString& docNo, const QString& seqNo, const QDateTime& now);

// Closes the order: every garment not yet taken is taken now, the order is
// closed with its receiving and closing time now, and every hook it used is
// recounted, in one transaction. Refused when the order is gone, closed,
// void or refunded (also by another counter in the meantime); "结单失败"
// when a write failed.
Outcome CloseOrder(db::Connection& c, const QString& docNo, const QDateTime& now);

// Marks the order's ticket lost, under the header's lock; refused with the
// order-changed text when the order was voided or closed meanwhile;
// "保存数据失败" when the write failed.
Outcome ReportLost(db::Connection& c, const QString& docNo);

} // namespace takeclothes
