#pragma once
// Rows that several counters change: how an action changes them, and the one
// order in which every action takes their locks.
//
// The rule. An action that changes a shared row (a card, an order header, a
// garment, a hook, a drawer, a numbering row) reads it again inside its own
// write transaction under the row's lock (TableFrame::LockRecord / LockFirst,
// db::Connection::selectForUpdate), computes from that read, and writes what
// it computed. It never writes a row back whole from the copy a window held.
// When what the clerk saw is no longer true (the balance no longer covers the
// payment, the order was voided or paid meanwhile), the action refuses with
// one of the texts below and writes nothing. A sum that only adds (drawer
// cash and vouchers) is written as a relative update (TableFrame::AddToColumns)
// without reading it first.
//
// The lock order. Every action takes the locks it needs in this order, and
// never one of an earlier step after one of a later step:
//
//   0. the shift gate (tSal_Record's table lock): a money action takes it
//      shared, with the moment it stamps (TtSal_Record::MomentAfterCloses),
//      a shift close alone (TtSal_Record::LockForClose)
//   1. the card rows (tCst_Card), several in card-number order; with them
//      what belongs to the card alone: a new card's row, its blacklist row
//   2. the customer rows (tCst_Customer): a member's row changed, a missing
//      holder inserted, a new customer's number taken (the number takes the
//      table's numbering lock, so a card issue also asks here whether its
//      card number is still free)
//   3. the order headers (tSal_RecMast), several in order-number order; an
//      action that makes a new document (order, refund, re-wash) takes its
//      number here (tSys_DocSet), before the garments. An order's payment
//      lines are numbered under its header's lock (a new order's from 1),
//      never under a lock of the payment table
//   4. the garments (tSal_Clothes) and order lines, then the storage places
//      and the hooks (tBas_Store, tBas_HangPoint). A change of a garment's
//      state locks its order's header first, even when it only reads it.
//   5. the other numbering rows: tag ranges, card journal numbers
//      (tCst_CardExchange), max+1 numbers
//   6. the drawer (tSal_MoneyBox)
//
// So a payment by card and a top-up of the same card at once queue on the
// card row instead of each holding what the other waits for. On SQLite the
// write transaction holds the whole file from its begin, and the order costs
// nothing there. Should the server still give a transaction up for a lock
// conflict (tables/LockConflict.h), the action's database work runs once
// more from its start before the clerk is told anything.

#include <QString>

namespace tables {

// The card row changed since the clerk read the card (another counter paid,
// topped up or changed it): the action is refused and the card read again.
inline QString CardChangedText() { return QStringLiteral("该卡余额已被其他收银台修改，请重新读卡"); }
// The order header changed since the clerk loaded it.
inline QString OrderChangedText() { return QStringLiteral("该单据已被其他收银台修改，请重新查询"); }

} // namespace tables
