/*
 * Reads a member card for the card forms and builds their questions and lists. ReadMemberCard and
 * ReadChip share readChipOnReaders, which tries the contact reader before the Mifare one; only
 * ReadMemberCard goes on to the number dialog and the card's database row. An empty sCardNo is the
 * common sign that there is no card to work on.
 */
#include "counter/members/uCardForms.h"

#include "counter/cards/uCardChip.h"
#include "counter/cards/uReadCardNo.h"
#include "counter/core/uDatabase.h"
#include "counter/members/uCst_CardUpdate.h"
#include "counter/tables/uCardError.h"
#include "counter/tables/uSystCst_Card.h"
#include "counter/tables/uSystCst_CardType.h"
#include "platform/types/Currency.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QLineEdit>

using counter::TtCst_CardRec;

namespace cardforms {

std::unique_ptr<counter::TtCst_Card> NewCardObject(TdmDatabase& dm) { return cardchip::NewCardObject(dm); }

namespace {

// NoneOnReaders and Stopped both mean no chip, but only NoneOnReaders lets ReadMemberCard go on to
// the number dialog.
enum class ChipRead { Read, NoneOnReaders, Stopped };

// The chip of the card on this POS's readers switched on: the contact reader
// (an old-layout card offers the upgrade when config.ini [Pos] AutoUpdate is
// 1), then the Mifare reader. Stopped after the refusal was shown over parent.
ChipRead readChipOnReaders(TdmDatabase& dm, counter::TtCst_Card& cards, QWidget* parent, bool contactOn,
                           bool mifareOn, TtCst_CardRec& out, bool& upgraded)
{
    try {
        if (contactOn && cards.IsIcCardPresent(dm.nICCom, dm.nICRate)) {
            TtCst_CardRec r;
            int result = cards.ReadCard(dm.nICCom, dm.nICRate, r);
            if (result == 4) {
                ui::showMessage(QStringLiteral("该卡是空卡!"), parent);
                return ChipRead::Stopped;
            }
            if (result != 5)
                return ChipRead::Stopped;
            if (r.nRecState == 3 || r.nRecState == 4) {
                if (dm.ReadAutoUpdate() != 1) {
                    ui::showMessage(QStringLiteral("非本系统卡"), parent);
                    return ChipRead::Stopped;
                }
                TfrmCst_CardUpdate upgrade(parent);
                upgrade.Card = r;
                ui::execModal(upgrade);
                // The chip is read again whatever the dialog's outcome, into an emptied record so
                // that nothing of the first read remains. The state found on the chip, not the
                // dialog's answer, decides whether the upgrade worked.
                r = TtCst_CardRec();
                result = cards.ReadCard(dm.nICCom, dm.nICRate, r);
                if (result == 4) {
                    ui::showMessage(QStringLiteral("该卡是空卡!"), parent);
                    return ChipRead::Stopped;
                }
                // Set even if the card still has the old layout. In that case the number is
                // cleared below, which makes ReadMemberCard report no such card and ReadChip
                // return none.
                upgraded = true;
                if (r.nRecState == 3 || r.nRecState == 4)
                    r.sCardNo.clear(); // still the old layout: not a card to work on
            }
            out = r;
            return ChipRead::Read;
        }
        if (mifareOn) {
            TtCst_CardRec r;
            // Any other result falls through to NoneOnReaders, so the number dialog can still
            // follow.
            if (cardchip::ReadMifare(dm, cards, r) == 5) {
                out = r;
                return ChipRead::Read;
            }
        }
    } catch (const counter::ECardError& e) {
        ui::showMessage(e.text(), parent);
        // The caller must not find a half-read card in out after a reader error.
        out = TtCst_CardRec();
        return ChipRead::Stopped;
    }
    return ChipRead::NoneOnReaders;
}

} // namespace

TReadResult ReadMemberCard(TdmDatabase& dm, counter::TtCst_Card& cards, QWidget* parent, const QString& presetNo,
                           TtCst_CardRec& out, const QString& cardNo)
{
    TReadResult res;
    out = TtCst_CardRec();
    out.sCardNo.clear();
    // A given number bypasses the readers, the number dialog and its password.
    if (!cardNo.isEmpty()) {
        cards.GetRecord(cardNo, out);
    } else {
        int numberOn = 0, contactOn = 0, mifareOn = 0;
        dm.LoadCardDevices(numberOn, contactOn, mifareOn);
        const ChipRead chip = readChipOnReaders(dm, cards, parent, contactOn, mifareOn, out, res.upgraded);
        if (chip == ChipRead::Stopped)
            return res;
        // With the number dialog switched off and no card on a reader, out stays empty and the
        // test further down reports that the card does not exist.
        if (chip == ChipRead::NoneOnReaders && numberOn) {
            TfrmReadCardNo ask(parent, dm.VerifyCardPassword != 0);
            ask.edtCardNo->setText(presetNo);
            ui::execModal(ask);
            const QString number = ask.CardNo();
            // No number given counts as giving up, so it ends without a message.
            if (number.isEmpty())
                return res;
            res.typedNo = number;
            cards.GetRecord(number, out);
        }
    }
    // Catches a number without a row as well as a chip whose number was cleared after an upgrade
    // that did not take.
    if (out.sCardNo.isEmpty()) {
        out = TtCst_CardRec();
        ui::showMessage(QStringLiteral("该卡不存在"), parent);
        return res;
    }
    res.found = true;
    return res;
}

std::optional<TtCst_CardRec> ReadChip(TdmDatabase& dm, counter::TtCst_Card& cards, QWidget* parent)
{
    int numberOn = 0, contactOn = 0, mifareOn = 0;
    dm.LoadCardDevices(numberOn, contactOn, mifareOn);
    TtCst_CardRec chip;
    bool upgraded = false;
    // A chip that was read but carries no number counts as none, so callers never get a record
    // without a number.
    if (readChipOnReaders(dm, cards, parent, contactOn, mifareOn, chip, upgraded) != ChipRead::Read ||
        chip.sCardNo.isEmpty())
        return std::nullopt;
    return chip;
}

QString MoneyText(Currency amount) { return amount.toString(2); }

QString AmountPart(const QString& label, Currency amount)
{
    return label + QStringLiteral("：") + MoneyText(amount) + QStringLiteral("元");
}

QString CardQuestion(const QString& question, const QString& cardNo, const QStringList& parts)
{
    return question + QStringLiteral("\n") +
           (QStringList{QStringLiteral("卡号：") + cardNo} + parts).join(QStringLiteral("  "));
}

bool AskYesNo(QWidget* parent, const QString& text)
{
    return ui::messageBox(QStringLiteral("询问"), text, ui::Buttons::YesNoDefaultNo, ui::Icon::Warning, parent) ==
           ui::Answer::Yes;
}

void FillCardTypes(counter::TtCst_CardType& types, QComboBox& box)
{
    // The box is filled in the order of types.Records, so an index in the box is also the index of
    // its type there.
    types.LoadRecords();
    box.clear();
    for (const auto& t : types.Records)
        box.addItem(t->sTypeName);
    // Qt selects the first item added to an empty box, so the selection has to be cleared after
    // filling.
    box.setCurrentIndex(-1);
}

} // namespace cardforms
