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
//   1. the card row (tCst_Card)
//   2. the order header (tSal_RecMast); an action that makes a new document
//      (order, refund, re-wash) takes its number here, as it makes the header
//   3. the garments (tSal_Clothes) and the hooks (tBas_Store, tBas_HangPoint)
//   4. the other numbering rows: tag ranges, payment line numbers, card
//      journal numbers (tCst_CardExchange), customer numbers, max+1 numbers
//   5. the drawer (tSal_MoneyBox)
//
// So a payment by card and a top-up of the same card at once queue on the
// card row instead of each holding what the other waits for. On SQLite the
// write transaction holds the whole file from its begin, and the order costs
// nothing there.

#include <QString>

namespace tables {

// The card row changed since the clerk read the card (another counter paid,
// topped up or changed it): the action is refused and the card read again.
inline QString CardChangedText() { return QStringLiteral("该卡余额已被其他收银台修改，请重新读卡"); }
// The order header changed since the clerk loaded it.
inline QString OrderChangedText() { return QStringLiteral("该单据已被其他收银台修改，请重新查询"); }

} // namespace tables
