#pragma once
// What the card forms compute without widgets: the amounts a clerk types,
// the birthday kept as a day of the year 2000, a card's top-up and the texts
// of the SMS notice.

#include "platform/types/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace counter {
struct TtCst_CardRec;
}

namespace cardamounts {

// The largest amount a card form takes in one box.
inline constexpr Currency kMaxAmount = Currency::fromInt(1000000);

// A typed amount: a decimal number from 0 to kMaxAmount with two decimals at
// most; nothing for any other text (negative, not a number, too large, a
// third decimal, empty).
std::optional<Currency> Parse(const QString& text);
// As Parse, but an empty box counts as 0.
std::optional<Currency> ParseOrZero(const QString& text);

// The birthday month and day as the date 2000-month-day; nothing when either
// is not a whole number or they make no date.
std::optional<QDate> Birthday(const QString& month, const QString& day);

// An amount as its shortest decimal text: 100, 12.5, 0.05.
QString ShortText(Currency amount);

// The points a top-up earns: the deposit divided by the money that earns one
// point, cut to a whole number; none when that money is 0 or less.
int TopUpPoints(Currency deposit, Currency inputValue);

// A top-up of the card as read: the balances, the totals and the counter move;
// the card becomes valid; a card with an end date gets newEnd (the whole day);
// a card without one keeps none; newType, when above 0, becomes its type.
void ApplyTopUp(counter::TtCst_CardRec& card, Currency deposit, Currency gift, const QDate& newEnd, int newType,
                Currency inputValue);

// The parts of a payment that names only its amount, as a deduction at the
// counter takes it: the bonus first, the rest from the principal.
struct TParts {
    Currency principal, bonus;
};
TParts BonusFirstParts(const counter::TtCst_CardRec& card, Currency amount);

// A movement a handheld terminal recorded for a card without a chip, made on
// what the card's row holds now (whatever the counter did with the card
// between the terminal's use and its import): a payment (flag 4) takes its
// parts off the principal and the bonus (bonus the row does not hold comes
// off the principal), a top-up (flag 3) adds them. The
// card counts one more exchange, and its total spent grows by the amount,
// as the terminal import has always counted it.
void ApplyTerminalMovement(counter::TtCst_CardRec& card, int flag, const TParts& parts);

// "您的卡号...": the notice of a top-up.
QString TopUpNotice(const QString& cardNo, Currency deposit, Currency gift, Currency balanceAfter, const QDate& today);

} // namespace cardamounts
