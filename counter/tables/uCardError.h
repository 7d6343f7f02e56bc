#pragma once
// The error a card operation raises to end its caller's action.

#include <QString>
#include <stdexcept>

namespace counter {

// A card operation that ends its caller's action; the text is for the clerk
// (the Mifare reads of the WD1012 and Kestrum readers, a contact card in the
// old 'N' layout that does not convert).
class ECardError : public std::runtime_error {
public:
    explicit ECardError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// A chip whose exchange count is below its card row's: an old image of the
// card (copied, or put back after it was used), refused before anything is
// written.
inline QString OldChipImageText()
{
    return QStringLiteral("卡内数据比系统记录旧（可能是复制或还原的卡），该卡不能使用，请联系店长");
}

// A card reported lost or returned, found so by an action that would change
// it; the card forms and the till refuse it with the same words.
inline QString CardLostText() { return QStringLiteral("该卡已挂失"); }
// A chip of this shop's own card that has no row here, and where it is taken back.
inline QString OwnCardWithoutRowText()
{
    return QStringLiteral("本店没有此卡的记录，不能使用，请店长在“恢复会员卡”中读卡恢复");
}
inline QString CardReturnedText() { return QStringLiteral("该卡已经退卡"); }

} // namespace counter
