// The till's arithmetic without a window: line rates, the rounding rules, the
// amounts of each kind against the due, card payments and their split.

#include "counter/sales/uSal_PayCalc.h"
#include "counter/tables/uSystSal_RecDetl.h"
#include "tests/support/Money.h"

#include <gtest/gtest.h>

using counter::TtSal_RecDetlRec;
using paycalc::ForeignCardRule;
using paycalc::TTill;

namespace {

// Pins the results of the paycalc functions and of TTill with literal figures, so a changed rule
// shows up as a wrong amount. Line and order calculations run on records built in memory, and most
// rule sets sit in tables whose row name or input is printed on failure. The till tests are
// sequences instead: Open sets the due, Apply and ApplyCard take from it, Reset gives it back, and
// each expectation depends on the calls before it in its block. Amounts are written as text and
// parsed; the parse result is dereferenced unchecked, so every literal must be a valid amount.
Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

// Rates are percentages, 100 meaning full price. Four doubles follow each other, so quantity,
// card, grade and ratio are easily swapped without a compiler error. The defaults give a
// discountable line at ordinary price with no extras.
TtSal_RecDetlRec line(Currency price, Currency hurry, double qty, double card, double grade, double ratio,
                      int canDiscount = 1, int priceType = 0, Currency extras = {})
{
    TtSal_RecDetlRec l;
    l.cServicePrice = price;
    l.cHurryPrice = hurry;
    l.nClothesQty = qty;
    l.fCardRate = card;
    l.fGradeRate = grade;
    l.fRatioRate = ratio;
    l.nCanDiscount = canDiscount;
    l.nPriceType = priceType;
    l.cPlusCost = extras;
    return l;
}

// Rates 90, 80 and 100 separate the two rules: type 1 multiplies them, 0.9 × 0.8 × 1 = 72 %, while
// type 0 takes the lowest, 80. A line with nCanDiscount 0 stays at 100 under both, whatever its
// three rates say.
TEST(PayCalc, LineRates)
{
    struct Case {
        const char* name;
        TtSal_RecDetlRec l;
        int ratioType;
        double rate;
    };
    const Case cases[] = {
        {"no discount allowed", line(10_cy, 0_cy, 1, 50, 60, 70, 0), 0, 100},
        {"no discount allowed, product rule", line(10_cy, 0_cy, 1, 50, 60, 70, 0), 1, 100},
        {"product rule", line(10_cy, 0_cy, 1, 90, 80, 100), 1, 72},
        {"minimum rule", line(10_cy, 0_cy, 1, 90, 80, 100), 0, 80},
        {"card above 100 capped only in the minimum", line(10_cy, 0_cy, 1, 120, 100, 100), 0, 100},
        {"card above 100 in the product", line(10_cy, 0_cy, 1, 120, 100, 100), 1, 120},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(paycalc::LineRate(c.l, c.ratioType), c.rate) << c.name;
}

// An ordinary line discounts price and hurry charge together: (10 + 4) × 80 % = 11.2, and the list
// price of 99 has no effect. In the special price rows only the hurry charge shrinks: 10 + 4 × 50
// % = 12 where the discounted list price equals 10, and 10 + 4 × 60 % = 12.4 where it is 12.
TEST(PayCalc, UnitAmounts)
{
    struct Case {
        const char* name;
        TtSal_RecDetlRec l;
        double rate;
        const char* list;
        const char* unit;
    };
    const Case cases[] = {
        {"special price at least the discounted list price", line(10_cy, 4_cy, 1, 100, 100, 100, 1, 1), 50, "20", "12"},
        {"special price below it", line(10_cy, 4_cy, 1, 100, 100, 100, 1, 1), 60, "20", "12.4"},
        {"ordinary price", line(10_cy, 4_cy, 1, 100, 100, 100), 80, "99", "11.2"},
        {"rounded to four decimals", line(3.33333_cy, 0_cy, 1, 100, 100, 100), 100, "0", "3.3333"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paycalc::UnitAmount(c.l, c.rate, money(c.list)), money(c.unit)) << c.name;
}

TEST(PayCalc, OrderTotalsSumLinesExtrasAndUndiscounted)
{
    // The hurry charge counts in the discounted part: (20 + 5) × 2 × 80 % = 40. The extras of 3
    // are added once, neither multiplied by the quantity nor discounted.
    const TtSal_RecDetlRec a = line(20_cy, 5_cy, 2, 80, 100, 100, 1, 0, 3_cy);
    // The card rate of 50 must be ignored because the line may not be discounted, so it adds its
    // full 15 to both sums.
    const TtSal_RecDetlRec b = line(15_cy, 0_cy, 1, 50, 100, 100, 0, 0, 0_cy);
    const paycalc::TOrderTotals t = paycalc::OrderTotals({&a, &b}, 0, {});
    EXPECT_EQ(t.lineCount, 2);
    EXPECT_EQ(t.lines, money("55")); // 20 × 2 at 80 % + 15 at 100 %
    EXPECT_EQ(t.extras, money("3"));
    EXPECT_EQ(t.undiscounted, money("68")); // 25 × 2 + 3 + 15
}

// The adjustment is the signed amount to add to reach the rounded due. Rule 0 cuts to whole yuan
// and 1 rounds to the nearest; 2 and 3 do the same for tenths, so 12.35 becomes 12.4 under rule 3.
// The other values round to fen, halves going away from zero: -8.585 becomes -8.59.
TEST(PayCalc, RoundingRules)
{
    struct Case {
        int disType;
        const char* amount;
        const char* adjustment;
    };
    const Case cases[] = {
        {0, "12.34", "-0.34"}, {1, "12.50", "0.5"}, {1, "12.49", "-0.49"}, {2, "12.34", "-0.04"}, {3, "12.35", "0.05"},
        {3, "12.34", "-0.04"}, {4, "12.34", "0"},   {9, "12.34", "0"},     {0, "0", "0"},
        // No rule: the due is still whole fen, so due, paid and change agree.
        {4, "8.585", "0.005"}, {4, "8.5849", "-0.0049"}, {9, "-8.585", "-0.005"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paycalc::RoundingAdjustment(money(c.amount), c.disType), money(c.adjustment))
            << c.disType << " " << c.amount;
}

TEST(PayCalc, CardRatesAndNamedDiscount)
{
    TtSal_RecDetlRec a = line(10_cy, 0_cy, 1, 100, 100, 100);
    a.sServiceNo = "01";
    TtSal_RecDetlRec b = line(10_cy, 0_cy, 1, 100, 100, 100, 0);
    b.sServiceNo = "01";
    TtSal_RecDetlRec c = line(10_cy, 0_cy, 1, 100, 100, 100);
    c.sServiceNo = "02";
    // The functions change the records through these pointers, so the calls below build on each
    // other's results.
    std::vector<TtSal_RecDetlRec*> lines{&a, &b, &c};
    const QDate today(2026, 5, 10);
    auto rates = [](int dateRule) {
        return [dateRule](const QString& s) { return paycalc::TCardRate{s == "01" ? 90.0 : 100.0, dateRule}; };
    };
    paycalc::ApplyCardRates(lines, rates(0), QDateTime(QDate(2026, 5, 1), QTime()), today);
    EXPECT_EQ(a.fCardRate, 90);
    EXPECT_EQ(b.fCardRate, 100) << "a line that may not be discounted keeps its rate";
    // The card rate is 90 from the call before, so this also proves that an expired card puts the
    // rate back to 100 rather than leaving it alone.
    paycalc::ApplyCardRates(lines, rates(1), QDateTime(QDate(2026, 5, 1), QTime()), today);
    EXPECT_EQ(a.fCardRate, 100) << "expired card of a type that keeps rates only while valid";
    // A null QTime makes the expiry midnight at the start of today. The card still counts, so
    // validity goes by the day, not the moment.
    paycalc::ApplyCardRates(lines, rates(1), QDateTime(QDate(2026, 5, 10), QTime()), today);
    EXPECT_EQ(a.fCardRate, 90) << "valid through today";

    paycalc::ApplyNamedDiscount(lines, {{"02", 85}});
    EXPECT_EQ(a.fGradeRate, 100);
    EXPECT_EQ(c.fGradeRate, 85);
}

TEST(PayCalc, TillAmounts)
{
    // The rounding rule reaches the till as a callback. It captures disType by value because the
    // till is returned and may outlive this call's parameters.
    auto till = [](const char* due, int disType = 4) {
        TTill t;
        t.Open(money(due), money(due), true, [disType] { return disType; });
        return t;
    };
    {
        TTill t = till("35");
        t.Apply(TTill::Cash, money("100"));
        // The till records only what cash covers of the due; the rest of the 100 handed over
        // appears as change and stays out of Paid.
        EXPECT_EQ(t.Amount(TTill::Cash), money("35"));
        EXPECT_EQ(t.Change(), money("65"));
        EXPECT_EQ(t.Due(), Currency());
        EXPECT_EQ(t.Paid(), money("35"));
    }
    {
        TTill t = till("40");
        t.Apply(TTill::Voucher, money("50"));
        EXPECT_EQ(t.Amount(TTill::Voucher), money("40")) << "a voucher above the due is cut to it";
        t.Apply(TTill::Voucher, money("10"));
        EXPECT_EQ(t.Due(), money("30")) << "a new amount replaces the previous one of its kind";
        EXPECT_EQ(t.Paid(), money("10"));
    }
    {
        TTill t = till("12.34", 0);
        EXPECT_EQ(t.Due(), money("12"));
        EXPECT_EQ(t.Rounding(), money("-0.34"));
        t.Apply(TTill::Allowance, money("2"));
        EXPECT_EQ(t.Due(), money("10"));
        EXPECT_EQ(t.Paid(), Currency()) << "the allowance is not a payment";
        // Six kinds mixed.
        t.Apply(TTill::Voucher, money("1"));
        t.Apply(TTill::Handheld, money("1"));
        t.Apply(TTill::BankCard, money("3"));
        // ApplyCard takes both balances by reference and lowers them by what it uses, so they must
        // be variables.
        Currency principal = money("10"), bonus;
        EXPECT_TRUE(t.ApplyCard(money("2"), principal, bonus, ForeignCardRule::AsOwn).isEmpty());
        // Cash comes last, when the other kinds have left 10 - 1 - 1 - 3 - 2 = 3 to pay. Of the 5
        // given, 3 is taken and 2 is change, which brings Paid to exactly 10.
        t.Apply(TTill::Cash, money("5"));
        EXPECT_EQ(t.Due(), Currency());
        EXPECT_EQ(t.Paid(), money("10"));
        EXPECT_EQ(t.Change(), money("2"));
        t.Reset(true);
        EXPECT_EQ(t.Due(), money("10")) << "a reset keeping the allowance";
        EXPECT_EQ(t.Paid(), Currency());
        EXPECT_EQ(t.Amount(TTill::Cash), Currency());
    }
    {
        // Payment at pickup: a reset goes back to the opening due, storage fee included.
        TTill t;
        t.Open(money("38"), money("38"), true, [] { return 4; });
        t.Apply(TTill::Cash, money("10"));
        t.Reset(false);
        EXPECT_EQ(t.Due(), money("38"));
    }
    {
        // No rounding rule: a due of four decimals is paid in whole fen, and
        // the due, the change and what is left agree with what is shown.
        TTill t = till("8.585");
        EXPECT_EQ(t.Due(), money("8.59"));
        t.Apply(TTill::Cash, money("8.59"));
        EXPECT_EQ(t.Change(), Currency());
        EXPECT_EQ(t.Due(), Currency());
        // Replaces the 8.59 rather than adding to it, which leaves one fen of the rounded due
        // open.
        t.Apply(TTill::Cash, money("8.58"));
        EXPECT_EQ(t.Due(), money("0.01"));
    }
}

// Under AsOwn a short balance cuts the payment: 10 of the 25 is taken and 15 stays due. Under
// PrincipalOnly a principal of 20 against 25 is refused outright, not cut to 20, even though the
// bonus would cover the gap. A refusal returns its text and leaves the due and both balances
// untouched.
TEST(PayCalc, CardAmounts)
{
    struct Case {
        const char* name;
        const char* due;
        const char* typed;
        const char* principal;
        const char* bonus;
        ForeignCardRule rule;
        const char* refusal;
        const char* taken;
        const char* principalAfter;
        const char* bonusAfter;
    };
    const Case cases[] = {
        {"cut to the balance", "25", "25", "10", "0", ForeignCardRule::AsOwn, "", "10", "0", "0"},
        {"principal first", "50", "50", "30", "40", ForeignCardRule::AsOwn, "", "50", "0", "20"},
        {"foreign card, principal only, too little", "25", "25", "20", "30", ForeignCardRule::PrincipalOnly,
         "卡余额不足", "0", "20", "30"},
        {"foreign card as own", "25", "25", "20", "30", ForeignCardRule::AsOwn, "", "25", "0", "25"},
        {"foreign card refused", "25", "25", "20", "30", ForeignCardRule::Refused, "异店卡不能在本店消费", "0", "20",
         "30"},
    };
    for (const Case& c : cases) {
        TTill t;
        t.Open(money(c.due), money(c.due), false, {});
        Currency p = money(c.principal), b = money(c.bonus);
        EXPECT_EQ(t.ApplyCard(money(c.typed), p, b, c.rule), QString::fromUtf8(c.refusal)) << c.name;
        EXPECT_EQ(t.Amount(TTill::Card), money(c.taken)) << c.name;
        EXPECT_EQ(t.Due(), money(c.due) - money(c.taken)) << c.name;
        EXPECT_EQ(p, money(c.principalAfter)) << c.name;
        EXPECT_EQ(b, money(c.bonusAfter)) << c.name;
    }
}

// The split uses up the principal before the bonus: 50 is 30 + 20, leaving 20 of the bonus. Its
// refusal text differs from the one ApplyCard returns, and both are compared exactly.
TEST(PayCalc, CardSplitAtSave)
{
    const auto s = paycalc::SplitCardPayment(money("50"), money("30"), money("40"), ForeignCardRule::AsOwn);
    EXPECT_EQ(s.principalPart, money("30"));
    EXPECT_EQ(s.bonusPart, money("20"));
    EXPECT_EQ(s.balanceAfter(), money("20"));
    EXPECT_EQ(paycalc::SplitCardPayment(money("25"), money("20"), money("30"), ForeignCardRule::PrincipalOnly).refusal,
              QStringLiteral("余额不足"));
    EXPECT_EQ(paycalc::ForeignRule(false, 0), ForeignCardRule::Refused);
    EXPECT_EQ(paycalc::ForeignRule(false, 1), ForeignCardRule::PrincipalOnly);
    EXPECT_EQ(paycalc::ForeignRule(false, 2), ForeignCardRule::AsOwn);
    // A true first argument overrides the setting: 0 would otherwise refuse the card.
    EXPECT_EQ(paycalc::ForeignRule(true, 0), ForeignCardRule::AsOwn);
}

TEST(PayCalc, HeaderPayTypeAndTypedAmounts)
{
    const Currency z, one = money("1");
    // With nothing paid the type is -1, a single kind has its own code, and two kinds together
    // give 1, whichever code each has alone.
    EXPECT_EQ(paycalc::HeaderPayType(z, z, z, z), -1);
    EXPECT_EQ(paycalc::HeaderPayType(one, z, z, z), 2);
    EXPECT_EQ(paycalc::HeaderPayType(z, z, one, z), 0);
    EXPECT_EQ(paycalc::HeaderPayType(z, z, z, one), 3);
    EXPECT_EQ(paycalc::HeaderPayType(one, z, one, z), 1);
    Currency v;
    EXPECT_TRUE(paycalc::ParseAmount(" 12.5 ", v));
    EXPECT_EQ(v, money("12.5"));
    EXPECT_FALSE(paycalc::ParseAmount("abc", v));
    EXPECT_FALSE(paycalc::ParseAmount("-3", v));
    // Bounded, so that the keypad's additions and the till's sums never
    // reach the money type's limit.
    EXPECT_TRUE(paycalc::ParseAmount("100000000", v));
    // The bound itself is accepted and the next fen above it is not. Surrounding blanks are
    // ignored, but a negative amount fails just as text does.
    EXPECT_FALSE(paycalc::ParseAmount("100000000.01", v));
    EXPECT_FALSE(paycalc::ParseAmount("922337203685477", v));
}

} // namespace
