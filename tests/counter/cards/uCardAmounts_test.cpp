// The balance arithmetic the card forms share: the amounts and dates they
// take, the notice texts, the points of a top-up and what a top-up does to
// the card.

#include "counter/cards/uCardAmounts.h"
#include "counter/tables/uSystCst_Card.h"

#include <gtest/gtest.h>

// Must stay at global scope, outside the unnamed namespace: gtest finds it by argument-dependent
// lookup in QString's own namespace. Without it a failed comparison would print the string as a
// list of characters instead of as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Dereferences the parse result unchecked, so it may only be given texts that are valid amounts.
Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

TEST(CardAmounts, TypedAmountsAreNumbersFromZeroToTheLimit)
{
    // Both ends of the range are accepted: 0 and 1000000 pass, 1000000.01 doesn't. More than two
    // decimals are refused even when they are zeros, as in 10.000, while a bare trailing point is
    // fine. The twenty-digit row must be refused rather than overflow into some valid amount.
    struct Case {
        const char* text;
        const char* expected; // nullptr: refused
    } cases[] = {
        {"12.5", "12.50"},       {" 100 ", "100.00"},
        {"0", "0.00"},           {"1000000", "1000000.00"},
        {"-1", nullptr},         {"abc", nullptr},
        {"1000000.01", nullptr}, {"", nullptr},
        {"1e3", nullptr},        {"99999999999999999999", nullptr},
        {"10.05", "10.05"},      {"10.0049", nullptr},
        {"10.000", nullptr},     {"10.", "10.00"},
    };
    for (const Case& c : cases) {
        const std::optional<Currency> v = cardamounts::Parse(QString::fromLatin1(c.text));
        if (c.expected) {
            // A refusal is turned into a word first, so an empty optional is never dereferenced
            // and the failure message stays readable.
            EXPECT_EQ(v ? v->toString(2) : QString("refused"), c.expected) << c.text;
        } else {
            EXPECT_FALSE(v.has_value()) << c.text;
        }
    }
    // ParseOrZero differs from Parse in taking an empty text as 0. A negative amount is still
    // refused, so its result needs checking too.
    EXPECT_EQ(cardamounts::ParseOrZero(QString())->raw(), 0);
    EXPECT_FALSE(cardamounts::ParseOrZero(QStringLiteral("-5")).has_value());
}

TEST(CardAmounts, BirthdaysAreDaysOfTheYear2000)
{
    // 2000 is a leap year, so 29 February is a valid birthday, while the 30th is refused instead
    // of rolling over into March.
    struct Case {
        const char *month, *day;
        QDate expected; // invalid: refused
    } cases[] = {
        {"2", "29", QDate(2000, 2, 29)},
        {"12", "31", QDate(2000, 12, 31)},
        {"2", "30", QDate()},
        {"", "1", QDate()},
        {"1", "", QDate()},
        {"13", "1", QDate()},
        {"a", "1", QDate()},
    };
    for (const Case& c : cases) {
        const std::optional<QDate> d = cardamounts::Birthday(QString::fromLatin1(c.month), QString::fromLatin1(c.day));
        // A refusal becomes an invalid QDate, and two invalid dates compare equal, so one
        // comparison serves both kinds of row.
        EXPECT_EQ(d.value_or(QDate()), c.expected) << c.month << "-" << c.day;
    }
}

TEST(CardAmounts, NoticeTextsPointsAndTopUp)
{
    EXPECT_EQ(cardamounts::ShortText(money("100")), "100");
    EXPECT_EQ(cardamounts::ShortText(money("12.5")), "12.5");
    EXPECT_EQ(cardamounts::ShortText(money("0.05")), "0.05");
    EXPECT_EQ(cardamounts::TopUpNotice("G1", money("100"), money("12.5"), money("212.5"), QDate(2026, 5, 10)),
              "您的卡号G1 充值100元赠送12.5元,卡内余额212.5元,2026-05-10");
    // Points are the amount divided by the price of one point, cut to a whole number: 100 / 3
    // gives 33. In binary floating point 0.3 / 0.1 falls just below 3 and would be cut to 2. A
    // price of 0 gives no points instead of a division by zero.
    EXPECT_EQ(cardamounts::TopUpPoints(money("100"), money("3")), 33);
    EXPECT_EQ(cardamounts::TopUpPoints(money("0.3"), money("0.1")), 3) << "no binary step below the whole count";
    EXPECT_EQ(cardamounts::TopUpPoints(money("100"), money("0")), 0);

    struct Case {
        const char* name;
        QDateTime validity; // the card's end before
        QDate pickerEnd;
        QDateTime expected;
    } cases[] = {
        {"no end stays no end", QDateTime(), QDate(2027, 1, 1), QDateTime()},
        {"an end takes the picker's day", QDateTime(QDate(2026, 6, 1), QTime(0, 0)), QDate(2027, 1, 1),
         QDateTime(QDate(2027, 1, 1), QTime(0, 0))},
    };
    for (const Case& c : cases) {
        // The card starts with non-zero sums to show that a top-up adds to them. Paid cash goes 30
        // + 100 = 130, the gift 40 + 20 = 60, and the running total takes both: 70 + 120 = 190.
        // Points count the paid part alone: 100 / 3 = 33, where 120 / 3 would give 40. The card
        // also becomes valid and takes the new type 2.
        counter::TtCst_CardRec card;
        card.nCardType = 1;
        card.cInputCash = Currency::fromInt(30);
        card.cFreeCost = Currency::fromInt(40);
        card.cSumInput = Currency::fromInt(70);
        card.nExchCount = 2;
        card.nValid = 0;
        card.dtValidity = c.validity;
        cardamounts::ApplyTopUp(card, money("100"), money("20"), c.pickerEnd, 2, money("3"));
        EXPECT_EQ(card.dtValidity, c.expected) << c.name;
        EXPECT_EQ(card.cInputCash, 130);
        EXPECT_EQ(card.cFreeCost, 60);
        EXPECT_EQ(card.cSumInput, 190);
        EXPECT_EQ(card.nExchCount, 3);
        EXPECT_EQ(card.nValid, 1);
        EXPECT_EQ(card.nValue, 33);
        EXPECT_EQ(card.nCardType, 2);
    }
}

} // namespace
