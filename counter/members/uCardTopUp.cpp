#include "counter/members/uCardTopUp.h"

#include "counter/cards/uCardAmounts.h"
#include "counter/cards/uCardChip.h"
#include "counter/core/uDatabase.h"
#include "counter/members/uCardIssue.h"
#include "counter/tables/uSystSal_MoneyBox.h"
#include "counter/tables/uSystSal_Record.h"
#include "platform/ui/Dialogs.h"

using namespace counter;

namespace {

db::Where byCardNo(const QString& cardNo)
{
    return {QStringLiteral(" where sCardNo=:keyCardNo"), {{"keyCardNo", cardNo}}};
}
db::Where byNo(const QString& no) { return {QStringLiteral(" where sNo=:keyNo"), {{"keyNo", no}}}; }

} // namespace

TCardTopUp::TCardTopUp(TdmDatabase& dm, TtCst_Card& cards) : dm_(dm), cards_(cards) {}

bool TCardTopUp::TopUp(TCardTopUpInput& in)
{
    const TtCst_CardRec before = in.card;
    TtCst_CardRec card;
    TtCst_CardExchangeRec x;
    TtCst_CardExchange journal(dm_.adoCnn);
    TtSal_MoneyBox box(dm_.adoCnn);
    cardchip::TChipWrite chip;
    chip.before = before;
    const cardchip::TTransactionResult res = cardchip::RunTransaction(
        dm_, cards_, chip,
        [&] {
            // Stamped after any shift close running now: the journal row and
            // the drawer's cash fall in one shift.
            const QDateTime now = TtSal_Record::MomentAfterCloses(dm_.adoCnn);
            // The top-up adds to what the card row holds now, under its lock;
            // only a chip card the shop has no row of gets one, from its chip.
            bool hasRow = false;
            card = cards_.LockForChange(before, &hasRow);
            cardamounts::ApplyTopUp(card, in.deposit, in.gift, in.newEnd, in.newType, dm_.cInputValue);
            const bool written = hasRow ? cards_.UpdateRecord(card, byCardNo(card.sCardNo)) : cards_.InsertRecord(card);
            if (!written)
                cardchip::Fail(QString());
            if (!cardchip::TouchHolder(dm_.adoCnn, card, now))
                cardchip::Fail(QStringLiteral("更新会员资料失败"));
            x = MoneyInRow(dm_, card, 1, in.deposit, in.gift, in.cashPart, in.creditPart, now);
            x.sExchID = journal.NextExchID(dm_.ShopNo, now);
            // The same top-up again names the same card and amounts.
            dm_.adoCnn.setCommitSubject(
                QStringLiteral("卡 %1 的充值(流水号 %2)").arg(card.sCardNo, x.sExchID),
                QStringLiteral("充值 %1 %2 %3").arg(card.sCardNo, in.deposit.toString(2), in.gift.toString(2)));
            if (!journal.InsertRecord(x))
                cardchip::Fail(QString());
            if (x.cCash > Currency() && !box.AddAmounts(dm_.PosNo, x.cCash, Currency(), dm_.OperatorID))
                cardchip::Fail(QStringLiteral("更新钱箱金额失败"));
            cardchip::WriteInStep(dm_, cards_, card, chip);
        });
    if (!res.committed) {
        ui::showMessage(WithChipNote(QStringLiteral("充值失败"), res));
        return false;
    }
    in.card = card;
    Journal = x;
    return true;
}

bool TCardTopUp::UpdateMember(const TtCst_CustomerRec& member, const TtCst_CardRec& before, const TtCst_CardRec& card)
{
    TtCst_CustomerRec m = member;
    m.nUpLoad = 0;
    TtCst_Customer customers(dm_.adoCnn);
    cardchip::TChipWrite chip;
    chip.before = before;
    const cardchip::TTransactionResult res = cardchip::RunTransaction(
        dm_, cards_, chip,
        [&] {
            // The new name and telephone go onto what the card holds now,
            // read under its lock: a payment meanwhile is kept.
            TtCst_CardRec changed = cards_.LockForChange(before);
            changed.sCstName = card.sCstName;
            changed.sTel = card.sTel;
            RaiseChipCount(changed);
            if (!customers.UpdateRecord(m, byNo(m.sNo)) || !cards_.UpdateRecord(changed, byCardNo(changed.sCardNo)))
                cardchip::Fail(QString()); // the statement's reason follows the message below
            cardchip::WriteInStep(dm_, cards_, changed, chip);
        });
    if (!res.committed) {
        ui::showMessage(WithChipNote(QStringLiteral("更新会员信息失败"), res));
        return false;
    }
    return true;
}
