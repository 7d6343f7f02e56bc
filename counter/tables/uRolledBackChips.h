#pragma once
// The chips of card saves this counter knows were rolled back after their
// commit was in doubt. Such a save wrote the card's chip before its COMMIT
// (the chip is written last, inside the transaction), so until the chip is
// put back it holds money and an exchange count that no row accounts for,
// and a read that takes the chip as the newer card would make that money
// real, here or at another shop. Kept with the shop connection for as long
// as it lives: whoever meets the card next at this counter (a read of its
// chip, the lock of an action on it) puts the chip back first, or refuses
// the card until it is on the reader.

#include "counter/tables/uSystCst_Card.h"

#include <functional>
#include <map>

namespace db {
class Connection;
}

namespace counter {

// The same image of a card: its number, exchange count and figures.
bool SameChipImage(const TtCst_CardRec& a, const TtCst_CardRec& b);

class TRolledBackChips {
public:
    // The connection's own list.
    static TRolledBackChips& Of(db::Connection& c);

    // written: the image the rolled-back save wrote. putBack writes the
    // card's earlier image when the card on the reader is that card and still
    // holds written; true when the chip holds its earlier image (written now
    // or found so). Tried at once.
    void Add(const TtCst_CardRec& written, std::function<bool()> putBack);
    // True when image is one a rolled-back save wrote (the card, its exchange
    // count and its figures).
    bool Holds(const TtCst_CardRec& image) const;
    // Puts the card's chip back; true when it is back (now or before).
    bool PutBack(const QString& cardNo);
    void Forget(const QString& cardNo);

    // After the chip of r was read at this counter: first the outcome of a
    // commit in doubt is asked, then a chip that still holds a rolled-back
    // image is put back and read again into r (readAgain, false when that
    // read fails). The same image read again after the chip was put back was
    // written since (at another shop, with the same figures): it is kept.
    static void AfterRead(db::Connection& c, TtCst_CardRec& r, const std::function<bool(TtCst_CardRec&)>& readAgain);

private:
    struct Entry {
        TtCst_CardRec written;
        std::function<bool()> putBack;
        bool back = false;
    };
    std::map<QString, Entry> byCard_;
};

// The refusals of a card whose last save here was rolled back after the
// chip had been written: its chip away from the reader, or just put back
// (the figures the window shows are the rolled-back ones).
inline QString ChipNotPutBackText() { return QStringLiteral("上次保存未成功，请将卡放回读卡器"); }
inline QString ChipPutBackText() { return QStringLiteral("上次保存未成功，卡内金额已恢复为保存前的金额，请重新读卡"); }

} // namespace counter
