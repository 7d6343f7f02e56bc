#include "counter/cards/uCardChip.h"

#include "counter/core/uDatabase.h"
#include "counter/core/uInstallSettings.h"
#include "counter/tables/LockConflict.h"
#include "counter/tables/uRolledBackChips.h"
#include "counter/tables/uCardError.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_Customer.h"
#include "platform/db/CommitOutcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Failure.h"

using counter::TCardDevice;
using counter::TtCst_Card;
using counter::TtCst_CardRec;

namespace cardchip {

std::unique_ptr<TtCst_Card> NewCardObject(TdmDatabase& dm)
{
    auto card = std::make_unique<TtCst_Card>(dm.adoCnn);
    card->SetCardKeyPrefix(dm.Install->CardKeyPrefix(), dm.GetM1KeySuffix());
    card->SetShop(dm.ShopNo, dm.PosNo);
    return card;
}

namespace {

// The Mifare reader kind of this POS as the card device numbers it: 0 WD1012,
// 1 usbrf, any other setting the Kestrum reader (2).
int mifareKind(const TdmDatabase& dm) { return dm.M1Machine == 0 || dm.M1Machine == 1 ? dm.M1Machine : 2; }

} // namespace

// The chip routines talk to the installed card device themselves, so that a
// card action runs from its form into this folder and down, never back up
// through the table class.

int ReadMifare(TdmDatabase& dm, TtCst_Card& cards, TtCst_CardRec& r)
{
    TCardDevice* d = TtCst_Card::CardDeviceOrSay();
    const int result = d ? d->ReadM1Card(cards, mifareKind(dm), dm.M1Port, r) : 0;
    if (result == 5)
        counter::TRolledBackChips::AfterRead(dm.adoCnn, r, [&](TtCst_CardRec& again) {
            return d->ReadM1Card(cards, mifareKind(dm), dm.M1Port, again) == 5;
        });
    return result;
}

bool WriteMifare(TdmDatabase& dm, TtCst_Card& cards, const TtCst_CardRec& image)
{
    TtCst_CardRec r = image;
    TCardDevice* d = TtCst_Card::CardDeviceOrSay();
    return d && d->WriteM1Card(cards, mifareKind(dm), dm.M1Port, r) == 1;
}

bool IsBlankMifare(TdmDatabase& dm, TtCst_Card& cards)
{
    TCardDevice* d = TtCst_Card::CardDeviceOrSay();
    return d && d->IsBlankM1Card(cards, mifareKind(dm), dm.M1Port);
}

bool ClearMifare(TdmDatabase& dm, TtCst_Card& cards)
{
    TCardDevice* d = TtCst_Card::CardDeviceOrSay();
    return d && d->ClearM1Card(cards, mifareKind(dm), dm.M1Port);
}

bool AddMissingHolder(db::Connection& c, const TtCst_CardRec& card, const QDateTime& now)
{
    counter::TtCst_Customer customers(c);
    if (card.sCstNo.isEmpty() || customers.RecordExists(card.sCstNo))
        return true;
    counter::TtCst_CustomerRec m;
    m.sNo = card.sCstNo;
    m.sName = card.sCstName;
    m.sIDCard = card.sIDCard;
    m.sTel1 = card.sTel;
    m.nSex = 0;
    m.dtBirthDay = now;
    m.dtRegDate = card.dtRegDate;
    m.dtLastTime = now;
    m.nUpLoad = 0;
    m.nSmsMk = 0;
    return customers.InsertRecord(m);
}

bool TouchHolder(db::Connection& c, const TtCst_CardRec& card, const QDateTime& now)
{
    counter::TtCst_Customer customers(c);
    if (!card.sCstNo.isEmpty() && customers.RecordExists(card.sCstNo))
        return customers.SetLastVisit(card.sCstNo, now);
    return AddMissingHolder(c, card, now);
}

bool Write(TdmDatabase& dm, TtCst_Card& cards, int medium, const TtCst_CardRec& r)
{
    switch (medium) {
    case 1: {
        TCardDevice* d = TtCst_Card::CardDeviceOrSay();
        return d && d->WriteCard(cards, dm.nICCom, dm.nICRate, r) == 1;
    }
    case 2: return WriteMifare(dm, cards, r);
    default: return true;
    }
}

bool Clear(TdmDatabase& dm, TtCst_Card& cards, int medium)
{
    switch (medium) {
    case 1: {
        TCardDevice* d = TtCst_Card::CardDeviceOrSay();
        return d && d->ClearCard(cards, dm.nICCom, dm.nICRate);
    }
    case 2: return ClearMifare(dm, cards);
    default: return true;
    }
}

void WriteInStep(TdmDatabase& dm, TtCst_Card& cards, const TtCst_CardRec& image, TChipWrite& chip,
                 const QString& failText)
{
    if (image.nICCard != 1 && image.nICCard != 2)
        return;
    chip.written = true;
    chip.medium = image.nICCard;
    chip.image = image;
    if (!Write(dm, cards, image.nICCard, image))
        Fail(failText);
}

void ClearInStep(TdmDatabase& dm, TtCst_Card& cards, int medium, TChipWrite& chip, const QString& failText)
{
    if (medium != 1 && medium != 2)
        return;
    chip.written = true;
    chip.medium = medium;
    chip.image.reset();
    if (!Clear(dm, cards, medium))
        Fail(failText);
}

namespace {
// The chip on the reader of medium, read as the device gives it (no
// rolled-back image put back on the way); 5 when a card was read.
int readChip(TdmDatabase& dm, TtCst_Card& cards, int medium, TtCst_CardRec& r)
{
    TCardDevice* d = TtCst_Card::CardDevice();
    if (!d)
        return 0;
    if (medium == 2)
        return d->ReadM1Card(cards, mifareKind(dm), dm.M1Port, r);
    return d->IsIcCardPresent(cards, dm.nICCom, dm.nICRate) ? d->ReadCard(cards, dm.nICCom, dm.nICRate, r) : 0;
}
} // namespace

bool PutBack(TdmDatabase& dm, int medium, const TtCst_CardRec& written, const std::optional<TtCst_CardRec>& before)
{
    const std::unique_ptr<TtCst_Card> cards = NewCardObject(dm);
    TtCst_CardRec now;
    if (readChip(dm, *cards, medium, now) != 5 || now.sCardNo != written.sCardNo)
        return false; // another card, a blank one, or none: nothing tells it is that card
    if (!counter::SameChipImage(now, written))
        return before && counter::SameChipImage(now, *before);
    return before ? Write(dm, *cards, medium, *before) : Clear(dm, *cards, medium);
}

} // namespace cardchip

namespace cardchip {

void Fail(const QString& text) { throw Failure{text}; }

namespace {

TTransactionResult runOnce(db::Connection& c, TChipWrite& chip, const std::function<void()>& steps)
{
    TTransactionResult r;
    chip.written = false;
    try {
        db::Transaction tx(c);
        steps();
        r.committed = tx.commit();
        r.inDoubt = !r.committed && c.commitInDoubt();
        if (r.inDoubt)
            r.error = tx.failure();
        else if (!r.committed)
            r.error = db::failureMessage(QStringLiteral("数据提交失败"), tx.failure());
    } catch (const Failure& f) {
        // A step that failed on the database (a write of a table class that
        // returned false) has the statement's reason as its cause.
        r.error = f.text.isEmpty() ? c.transactionFailure() : db::failureMessage(f.text, c.transactionFailure());
    } catch (const counter::ECardError& e) {
        r.error = e.text();
    } catch (const db::Error& e) {
        r.error = e.text();
        r.inDoubt = e.nativeCode() == QLatin1String(db::kCommitInDoubt);
    } catch (const std::exception& e) {
        r.error = QString::fromLocal8Bit(e.what());
    }
    return r;
}

// The written chip goes with the connection's doubt: rolled back, it is put
// back now when the card is on the reader, and otherwise refused at this
// counter until it is.
void keepWithDoubt(TdmDatabase& dm, const TChipWrite& chip)
{
    const TtCst_CardRec written = *chip.image;
    const int medium = chip.medium;
    const std::optional<TtCst_CardRec> before = chip.before;
    dm.adoCnn.whenSettled([&dm, written, medium, before](db::CommitOutcome outcome) {
        if (outcome != db::CommitOutcome::RolledBack)
            return QString();
        counter::TRolledBackChips& chips = counter::TRolledBackChips::Of(dm.adoCnn);
        chips.Add(written, [&dm, medium, written, before] { return PutBack(dm, medium, written, before); });
        return chips.PutBack(written.sCardNo)
                   ? QStringLiteral("卡 %1 已恢复为保存前的内容").arg(written.sCardNo)
                   : QStringLiteral("卡 %1 未能恢复：%2").arg(written.sCardNo, counter::ChipNotPutBackText());
    });
}

} // namespace

TTransactionResult RunTransaction(TdmDatabase& dm, TtCst_Card& cards, TChipWrite& chip,
                                  const std::function<void()>& steps)
{
    db::Connection& c = dm.adoCnn;
    // A chip already written is put back below, never written a second time.
    TTransactionResult r = tables::RunOnceMoreOnLockConflict(
        c, [&] { return runOnce(c, chip, steps); }, [&] { return !chip.written; });
    if (r.committed || !chip.written)
        return r;
    if (r.inDoubt) {
        // Saved or not, only the server can tell: the chip keeps what it
        // wrote until then.
        if (chip.image)
            keepWithDoubt(dm, chip);
        r.error += QStringLiteral("\n请把卡留在读卡器上，等知道是否已保存后再取走");
        return r;
    }
    // The chip already holds what the database never got.
    const bool back = chip.before ? Write(dm, cards, chip.medium, *chip.before) : Clear(dm, cards, chip.medium);
    r.restore = back ? 1 : -1;
    return r;
}

} // namespace cardchip
