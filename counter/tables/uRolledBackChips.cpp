/*
 * Remembers, per card number, the chip image a rolled-back save left and a callback that undoes
 * it. Add tries the callback at once, and PutBack tries it again until it succeeds. AfterRead ties
 * this to chip reads: it settles a doubtful commit first, then compares the image just read with
 * the remembered one.
 */
#include "counter/tables/uRolledBackChips.h"

#include "platform/db/Connection.h"

namespace counter {

TRolledBackChips& TRolledBackChips::Of(db::Connection& c) { return c.companion<TRolledBackChips>(); }

bool SameChipImage(const TtCst_CardRec& a, const TtCst_CardRec& b)
{
    return a.sCardNo == b.sCardNo && a.nExchCount == b.nExchCount && a.cInputCash == b.cInputCash &&
           a.cFreeCost == b.cFreeCost && a.nValue == b.nValue;
}

void TRolledBackChips::Add(const TtCst_CardRec& written, std::function<bool()> putBack)
{
    Entry& e = byCard_[written.sCardNo];
    // A later rolled-back save of the same card replaces the earlier entry, and back starts at
    // false again.
    e = Entry{written, std::move(putBack), false};
    PutBack(written.sCardNo);
}

bool TRolledBackChips::Holds(const TtCst_CardRec& image) const
{
    const auto it = byCard_.find(image.sCardNo);
    return it != byCard_.end() && SameChipImage(it->second.written, image);
}

bool TRolledBackChips::PutBack(const QString& cardNo)
{
    const auto it = byCard_.find(cardNo);
    // A card without an entry has nothing to undo, so it counts as back.
    if (it == byCard_.end())
        return true;
    Entry& e = it->second;
    if (!e.back && e.putBack)
        e.back = e.putBack();
    return e.back;
}

void TRolledBackChips::Forget(const QString& cardNo) { byCard_.erase(cardNo); }

void TRolledBackChips::AfterRead(db::Connection& c, TtCst_CardRec& r,
                                 const std::function<bool(TtCst_CardRec&)>& readAgain)
{
    if (r.sCardNo.isEmpty())
        return;
    TRolledBackChips& chips = Of(c);
    const auto known = chips.byCard_.find(r.sCardNo);
    // Taken before outcomeOf, which may add this card and put its chip back at once. Read
    // afterwards, back would be true although r still holds the rolled-back image, and the entry
    // would be forgotten without a second read.
    const bool backBefore = known != chips.byCard_.end() && known->second.back && chips.Holds(r);
    if (c.commitInDoubt() && !c.inTransaction()) {
        try {
            c.outcomeOf(c.commitInDoubtId()); // a rolled-back save of this card adds it now
        } catch (const std::exception&) {
            // asked again by the next begin
        }
    }
    if (!chips.Holds(r))
        return;
    if (backBefore) {
        chips.Forget(r.sCardNo); // put back, then written so again since: a new image
        return;
    }
    if (chips.PutBack(r.sCardNo)) {
        // Reads into a copy, so a failed read leaves r as it was.
        TtCst_CardRec again = r;
        if (readAgain(again))
            r = again;
    }
}

} // namespace counter
