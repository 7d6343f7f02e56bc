#pragma once
// What the member card forms share: a card object set up for this
// installation and shop, and the reading of a member card in the counter's
// order (contact reader, Mifare reader, the number dialog).

#include "platform/types/Currency.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QComboBox;
class QWidget;
class TdmDatabase;
namespace counter {
class TtCst_Card;
class TtCst_CardType;
struct TtCst_CardRec;
} // namespace counter

namespace cardforms {

// A card object on the shop connection with the installation's card key and
// this shop and POS.
std::unique_ptr<counter::TtCst_Card> NewCardObject(TdmDatabase& dm);

struct TReadResult {
    bool found = false;    // out holds a card with a number
    bool upgraded = false; // an old-layout card went through the upgrade dialog
    QString typedNo;       // the number given in the number dialog, also when no card has it
};

// Reads a member card by the readers switched on for this shop and POS: the
// contact reader (an old-layout card offers the upgrade when config.ini
// [Pos] AutoUpdate is 1), the Mifare reader, then the number dialog preset
// with presetNo (asking the card password when the POS checks it). With
// cardNo given only that card's row is read. out is emptied first, so a card
// without a row never leaves the previous card in it. Every refusal is shown
// over parent ("该卡是空卡!", "非本系统卡", "该卡不存在", the readers' own).
// A failing read of the database reaches the caller as db::Error.
TReadResult ReadMemberCard(TdmDatabase& dm, counter::TtCst_Card& cards, QWidget* parent, const QString& presetNo,
                           counter::TtCst_CardRec& out, const QString& cardNo = {});

// The chip of the card on this POS's readers (contact, then Mifare) as
// ReadMemberCard reads it, without the number dialog; none when no chip was
// read (a refusal of the readers' own is shown over parent).
std::optional<counter::TtCst_CardRec> ReadChip(TdmDatabase& dm, counter::TtCst_Card& cards, QWidget* parent);

// A money amount of a card as the forms show it: "0.00".
QString MoneyText(Currency amount);

// A question of the card desk with the card it concerns and what it moves on
// a second line: CardQuestion("是否扣款", "C1", {AmountPart("扣款金额", 5)})
// gives "是否扣款\n卡号：C1  扣款金额：5.00元".
QString AmountPart(const QString& label, Currency amount);
QString CardQuestion(const QString& question, const QString& cardNo, const QStringList& parts);

// A question captioned "询问" with Yes and No and the warning icon; true for
// Yes. Every Yes of the card desk moves money or rewrites a chip, so Enter
// and Esc answer No: a stray Enter never pays out.
bool AskYesNo(QWidget* parent, const QString& text);

// Loads every card type and lists their names in the box, none selected.
void FillCardTypes(counter::TtCst_CardType& types, QComboBox& box);

} // namespace cardforms
