#pragma once
// The member card chip on this POS's readers: the contact reader on the data
// module's contact port and baud, the Mifare reader of its kind (M1Machine:
// 0 WD1012, 1 usbrf, any other the Kestrum reader) on M1Port. Shared by
// every action that reads, writes or erases a card's chip.

#include "counter/tables/uSystCst_Card.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QDateTime;
class TdmDatabase;
namespace db {
class Connection;
}

namespace cardchip {

// A card object on the shop connection that can work on this installation's
// cards: the installation's card key (contact code and Mifare key) and this
// shop and POS (the own-shop test of every card read).
std::unique_ptr<counter::TtCst_Card> NewCardObject(TdmDatabase& dm);

// The Mifare routines; results as the card device gives them (5 read, 1 written).
int ReadMifare(TdmDatabase& dm, counter::TtCst_Card& cards, counter::TtCst_CardRec& r);
bool WriteMifare(TdmDatabase& dm, counter::TtCst_Card& cards, const counter::TtCst_CardRec& r);
bool IsBlankMifare(TdmDatabase& dm, counter::TtCst_Card& cards);
bool ClearMifare(TdmDatabase& dm, counter::TtCst_Card& cards);

// The member a card names, made from the card's own name, telephone and car
// plate when the shop has no row of it (a card of another shop). True when the
// row is there; false when the insert failed (after its "数据信息" box).
bool AddMissingHolder(db::Connection& c, const counter::TtCst_CardRec& card, const QDateTime& now);
// The customer rows' step of a card's money action (counter/tables/RowLocks.h):
// the last visit of the member the card names, and nothing else of the
// member's row; or that member made from the card when the shop lacks it.
// False after a failed write.
bool TouchHolder(db::Connection& c, const counter::TtCst_CardRec& card, const QDateTime& now);

// Writes the record on the chip of its medium (1 contact, 2 Mifare); true
// when written. A card without a chip (medium 0) has nothing to write: true.
bool Write(TdmDatabase& dm, counter::TtCst_Card& cards, int medium, const counter::TtCst_CardRec& r);
// Erases the chip of its medium (1 contact, 2 Mifare); true when erased. A
// card without a chip (medium 0) has nothing to erase: true.
bool Clear(TdmDatabase& dm, counter::TtCst_Card& cards, int medium);

// The chip a card action writes inside its transaction, and what it held
// before, so that a save that does not commit leaves no money on it: put
// back at once when the commit fails, or, when the commit's outcome is in
// doubt, as soon as the server tells that it was rolled back.
struct TChipWrite {
    bool written = false; // set before the write: a write stopped half way changed the chip too
    int medium = 0;       // 1 contact, 2 Mifare
    std::optional<counter::TtCst_CardRec> image;  // what the action wrote; none: it erased the chip
    std::optional<counter::TtCst_CardRec> before; // what the chip held; none: it was blank
};

// A step of RunTransaction: writes the image on the chip of its medium
// (nothing for a card without a chip) and fails the action with failText
// when the write fails.
void WriteInStep(TdmDatabase& dm, counter::TtCst_Card& cards, const counter::TtCst_CardRec& image, TChipWrite& chip,
                 const QString& failText = QStringLiteral("写卡失败"));
// A step of RunTransaction: erases the chip of its medium (nothing for a
// card without a chip); fails the action with failText when that fails.
void ClearInStep(TdmDatabase& dm, counter::TtCst_Card& cards, int medium, TChipWrite& chip, const QString& failText);

// Puts a chip back after its save was rolled back, as ReadMifare and the
// contact reader see it: only when the card on the reader is the card
// written and still holds written; then before is written (none: the chip
// is erased). True when the chip holds before (written now, or found so).
bool PutBack(TdmDatabase& dm, int medium, const counter::TtCst_CardRec& written,
             const std::optional<counter::TtCst_CardRec>& before);

// Thrown by a step of RunTransaction to end the action with a text for the clerk.
struct Failure {
    QString text;
};
[[noreturn]] void Fail(const QString& text);

struct TTransactionResult {
    bool committed = false;
    QString error;   // why not, for the clerk
    int restore = 0; // the chip after a failure: 0 untouched, 1 its old image written back, -1 not restored
    // Not known to have failed: the server did not answer the commit (or an
    // earlier one), and error says what is known on its own, with no failure
    // put before it. The chip keeps what was written until the server tells.
    bool inDoubt = false;
};

// Runs steps in one transaction on the shop connection and commits it. The
// chip is written by the last step, after the database work (WriteInStep,
// ClearInStep). When the transaction does not commit after that, the chip
// is put back to chip.before (erased when it was blank). When the commit's
// outcome is in doubt the chip keeps what was written, the clerk is asked to
// keep the card on the reader, and the image goes with the connection's
// doubt: rolled back, the chip is put back by whoever learns it (or the card
// refused until it is, TRolledBackChips). A step ends the action by throwing
// Failure, db::Error or any std::exception (counter::ECardError included).
// A transaction the server gave up for a lock conflict with another counter
// before the chip was written runs once more (tables/LockConflict.h): steps
// start from what they read under their locks, so they may run twice.
TTransactionResult RunTransaction(TdmDatabase& dm, counter::TtCst_Card& cards, TChipWrite& chip,
                                  const std::function<void()>& steps);

} // namespace cardchip
