#pragma once
// The member card chip on this POS's readers: the contact reader on the data
// module's contact port and baud, the Mifare reader of its kind (M1Machine:
// 0 WD1012, 1 usbrf, any other the Kestrum reader) on M1Port. Shared by
// every action that reads, writes or erases a card's chip.

class QDateTime;
class TdmDatabase;
namespace db {
class Connection;
}
namespace counter {
class TtCst_Card;
struct TtCst_CardRec;
} // namespace counter

#include <memory>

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

// A step of RunTransaction: writes the image on the chip of its medium
// (nothing for a card without a chip) and fails the action with "写卡失败"
// when the write fails. chipWritten is set before the write, since a write
// stopped half way (the card pulled, the write refused) has changed the chip
// too and must be put back.
void WriteInStep(TdmDatabase& dm, counter::TtCst_Card& cards, const counter::TtCst_CardRec& image, bool& chipWritten);

} // namespace cardchip

#include <QString>
#include <functional>

namespace db {
class Connection;
}

namespace cardchip {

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
    // put before it. The chip keeps what was written.
    bool inDoubt = false;
};

// Runs steps in one transaction on c and commits it. The chip is written by
// the last step, after the database work: the step sets chipWritten once it
// has written. When the transaction does not commit after that, restore()
// writes the card's previous image back, unless the commit may yet have
// saved it (inDoubt). A step ends the action by throwing
// Failure, db::Error or any std::exception (counter::ECardError included).
// A transaction the server gave up for a lock conflict with another counter
// before the chip was written runs once more (tables/LockConflict.h): steps
// start from what they read under their locks, so they may run twice.
TTransactionResult RunTransaction(db::Connection& c, bool& chipWritten, const std::function<void()>& steps,
                                  const std::function<bool()>& restore);

} // namespace cardchip
