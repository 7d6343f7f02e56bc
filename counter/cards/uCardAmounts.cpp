/*
 * Works out card amounts in memory, without touching a database, a window or a reader. The parsing
 * functions return a value or nothing, so a caller must test the result before using it. A card's
 * money is held as principal in cInputCash and bonus in cFreeCost, and TParts carries a payment
 * split the same way. The two Apply functions change the record passed in, and storing it is left
 * to the caller.
 */
#include "counter/cards/uCardAmounts.h"

#include "counter/core/uMoneyBox.h"
#include "counter/tables/uSystCst_Card.h"
#include "platform/types/DateTime.h"

namespace cardamounts {

std::optional<Currency> Parse(const QString& text)
{
    // Money is kept to the fen: a third decimal would reach the journal but
    // not the chip, which holds whole fen.
    const std::optional<Currency> v = money::ParseTyped(text);
    if (!v || *v > kMaxAmount)
        return std::nullopt;
    return v;
}

std::optional<Currency> ParseOrZero(const QString& text)
{
    if (text.trimmed().isEmpty())
        return Currency();
    return Parse(text);
}

std::optional<QDate> Birthday(const QString& month, const QString& day)
{
    bool okMonth = false, okDay = false;
    const int m = month.trimmed().toInt(&okMonth);
    const int d = day.trimmed().toInt(&okDay);
    if (!okMonth || !okDay)
        return std::nullopt;
    // 2000 is a leap year, so 29 February is accepted, while 30 February makes no valid date and
    // gives nothing.
    const QDate date(2000, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString ShortText(Currency amount)
{
    QString s = amount.toString(4);
    // The test protects whole numbers: 12.5000 becomes 12.5 and 100.0000 becomes 100, but a plain
    // "100" must not shrink to "1".
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

int TopUpPoints(Currency deposit, Currency inputValue)
{
    if (inputValue <= 0)
        return 0;
    // Both raw values have the same scale, so it cancels out: a deposit of 25 at 10 per point
    // earns 2.
    return static_cast<int>(deposit.raw() / inputValue.raw());
}

void ApplyTopUp(counter::TtCst_CardRec& card, Currency deposit, Currency gift, const QDate& newEnd, int newType,
                Currency inputValue)
{
    if (newType > 0)
        card.nCardType = newType;
    card.cInputCash = card.cInputCash + deposit;
    card.cFreeCost = card.cFreeCost + gift;
    card.cSumInput = card.cSumInput + deposit + gift;
    card.nExchCount += 1;
    card.nValid = 1;
    if (card.dtValidity.isValid() && newEnd.isValid())
        card.dtValidity = dates::startOfDay(newEnd);
    // Points come from the deposit alone, although cSumInput above also counts the gift.
    card.nValue += TopUpPoints(deposit, inputValue);
}

TParts BonusFirstParts(const counter::TtCst_CardRec& card, Currency amount)
{
    // A negative bonus counts as 0, so the principal then pays everything. For 30 with a bonus of
    // 20, the parts are 10 and 20.
    const Currency bonus = std::min(amount, std::max(card.cFreeCost, Currency()));
    return {amount - bonus, bonus};
}

void ApplyTerminalMovement(counter::TtCst_CardRec& card, int flag, const TParts& parts)
{
    // Any flag other than 3 is handled as a payment.
    if (flag == 3) {
        card.cInputCash = card.cInputCash + parts.principal;
        card.cFreeCost = card.cFreeCost + parts.bonus;
    } else {
        card.cInputCash = card.cInputCash - parts.principal;
        card.cFreeCost = card.cFreeCost - parts.bonus;
        // With a bonus of 5 and 8 spent, cFreeCost is -3 here; adding it takes 3 more off the
        // principal, and the bonus ends at 0.
        if (card.cFreeCost < Currency()) {
            // More bonus spent than the row holds (the terminal thought it
            // more): the rest is principal.
            card.cInputCash = card.cInputCash + card.cFreeCost;
            card.cFreeCost = Currency();
        }
    }
    card.cSumCost = card.cSumCost + parts.principal + parts.bonus;
    card.nExchCount += 1;
}

QString TopUpNotice(const QString& cardNo, Currency deposit, Currency gift, Currency balanceAfter, const QDate& today)
{
    // A gift of 0 is still named in the text.
    return QStringLiteral("您的卡号") + cardNo + QStringLiteral(" 充值") + ShortText(deposit) + QStringLiteral("元") +
           QStringLiteral("赠送") + ShortText(gift) + QStringLiteral("元,卡内余额") + ShortText(balanceAfter) +
           QStringLiteral("元,") + today.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace cardamounts
