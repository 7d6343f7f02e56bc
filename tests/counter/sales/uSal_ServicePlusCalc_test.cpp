// The arithmetic of a garment's extras and insured washing.

#include "counter/sales/uSal_ServicePlusCalc.h"
#include "counter/tables/uSystBas_ServicePlus.h"

#include <gtest/gtest.h>

using namespace extras;

namespace {

// Checks the extras arithmetic on records built in memory, with no database or window. The fixture
// owns the records, and its scripted callbacks stand in for the question about a garment's
// declared value, so a test can see whether AddOne asked and with what rate. Ordinary extras are
// charged price times quantity, while insured washing charges a percentage of the declared value.
// The later tests feed amounts and typed text straight to the calculation and input checks, mostly
// at their limits. The text given here must parse, since the result is dereferenced unchecked.
Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

class ExtrasCalc : public ::testing::Test {
protected:
    // The returned reference stays good after later calls: each Rec has its own heap allocation,
    // so a growing list moves only the pointers.
    Rec& add(const QString& no, const QString& name, const char* price)
    {
        auto r = std::make_unique<Rec>();
        r->sPlusNo = no;
        r->sPlusName = name;
        r->cPrice = money(price);
        records.push_back(std::move(r));
        return *records.back();
    }
    // askValue that answers from a script and counts the questions.
    std::function<Currency(Currency)> answer(const char* value)
    {
        // The callback writes to the fixture and keeps only the pointer to the text, so it must
        // not outlive either; the tests pass literals.
        return [this, value](Currency rate) {
            ++asked;
            lastRate = rate;
            return money(value);
        };
    }
    static Currency noQuestion(Currency)
    {
        ADD_FAILURE() << "no value is asked for an ordinary extra";
        return Currency();
    }

    Records records;
    // Adds up over every callback made in one test; gtest builds a new fixture for each test, so
    // it starts at 0.
    int asked = 0;
    Currency lastRate;
};

TEST_F(ExtrasCalc, TotalIsPriceTimesQuantity)
{
    Rec& a = add("01", QStringLiteral("去渍"), "5");
    Rec& b = add("02", QStringLiteral("熨烫"), "3");
    // Never added, so its quantity stays 0 and its 20 is left out: 2 x 5 + 1 x 3 = 13.
    add("03", QStringLiteral("改衣"), "20");
    AddOne(a, noQuestion);
    AddOne(a, noQuestion);
    AddOne(b, noQuestion);
    EXPECT_EQ(a.nQty, 2);
    EXPECT_EQ(ExtrasTotal(records), money("13"));
    EXPECT_EQ(TotalText(ExtrasTotal(records)), QStringLiteral("13.00"));
}

TEST_F(ExtrasCalc, InsuredWashingChargesTheRateOfTheDeclaredValueOnce)
{
    add("01", QStringLiteral("去渍"), "5").nQty = 1;
    // For this record cPrice holds a percentage, not an amount, which is why PriceText shows
    // 2.00%.
    Rec& insured = add("09", QStringLiteral("保值洗"), "2");
    EXPECT_EQ(PriceText(insured), QStringLiteral("2.00%"));

    AddOne(insured, answer("1000"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(lastRate, money("2"));
    EXPECT_EQ(insured.nQty, 1);
    EXPECT_EQ(insured.cValue, money("1000"));
    // 1000 x 2 / 100 = 20; with the ordinary extra's 5 the total is 25.
    EXPECT_EQ(ExtraAmount(insured), money("20"));
    EXPECT_EQ(ExtrasTotal(records), money("25"));

    // A second double click asks again and keeps one piece.
    AddOne(insured, answer("1500"));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(insured.nQty, 1);
    // The new value replaces the old one: 1500 x 2 / 100 = 30, plus 5. Adding both fees would give
    // 55.
    EXPECT_EQ(ExtrasTotal(records), money("35"));
    EXPECT_EQ(FindInsuredWashing(records), &insured);
}

TEST_F(ExtrasCalc, AValueOfZeroTakesInsuredWashingOff)
{
    Rec& insured = add("09", QStringLiteral("保值洗"), "2");
    AddOne(insured, answer("0"));
    EXPECT_EQ(insured.nQty, 0);
    EXPECT_EQ(ExtrasTotal(records), Currency());

    // Also after a value had been given: no fee stays behind.
    AddOne(insured, answer("1000"));
    AddOne(insured, answer("0"));
    EXPECT_EQ(insured.nQty, 0);
    EXPECT_EQ(insured.cValue, Currency());
    EXPECT_EQ(ExtrasTotal(records), Currency());
}

TEST_F(ExtrasCalc, CancelAndClearLeaveNoCharge)
{
    Rec& a = add("01", QStringLiteral("去渍"), "5");
    Rec& insured = add("09", QStringLiteral("保值洗"), "2");
    AddOne(a, noQuestion);
    AddOne(insured, answer("1000"));
    CancelAll(records);
    EXPECT_EQ(a.nQty, 0);
    EXPECT_EQ(insured.nQty, 0);
    EXPECT_EQ(ExtrasTotal(records), Currency());
    // Cancelling resets the record but leaves it in the list, so it can still be found and chosen
    // again.
    EXPECT_EQ(FindInsuredWashing(records)->nQty, 0);

    AddOne(insured, answer("1000"));
    ClearOne(insured);
    EXPECT_EQ(insured.nQty, 0);
    EXPECT_EQ(insured.cValue, Currency());
}

TEST_F(ExtrasCalc, TypedPricesAreTakenOnlyWhenTheyArePrices)
{
    Rec& a = add("01", QStringLiteral("去渍"), "5");
    EXPECT_EQ(ApplyPriceText(a, QStringLiteral("abc")), PriceEdit::Ignored);
    // A lone minus sign is not yet a number, so it is ignored rather than reported as negative.
    EXPECT_EQ(ApplyPriceText(a, QStringLiteral("-")), PriceEdit::Ignored);
    EXPECT_EQ(ApplyPriceText(a, QStringLiteral("-1")), PriceEdit::Negative);
    EXPECT_EQ(a.cPrice, money("5"));
    EXPECT_EQ(ApplyPriceText(a, QStringLiteral("7.5")), PriceEdit::Taken);
    EXPECT_EQ(a.cPrice, money("7.5"));
    EXPECT_EQ(ApplyPriceText(a, QStringLiteral("0")), PriceEdit::Taken);
    // Both limits are inclusive: 0 and 10000 are taken, 10000.01 is not.
    EXPECT_EQ(ApplyPriceText(a, QStringLiteral("10000")), PriceEdit::Taken);
    for (const char* tooHigh : {"10000.01", "99999999999999"})
        EXPECT_EQ(ApplyPriceText(a, QString::fromLatin1(tooHigh)), PriceEdit::TooHigh) << tooHigh;
    // A refused price leaves the last accepted one in place.
    EXPECT_EQ(a.cPrice, money("10000"));
    EXPECT_EQ(TooHighPriceText(), QStringLiteral("价格不能大于10000"));
}

TEST(ExtrasCalcValues, InsuredAmountRoundsToTheCurrencysFourDecimals)
{
    EXPECT_EQ(InsuredAmount(money("1000"), money("2")), money("20"));
    // The expected text has five decimals too, so this holds only if parsing and InsuredAmount
    // round it alike.
    EXPECT_EQ(InsuredAmount(money("333.33"), money("1.5")), money("4.99995"));
    EXPECT_EQ(InsuredAmount(money("0.0001"), money("50")), money("0.0001")); // half up
    // 0.0001 x 49 / 100 = 0.000049, just under half of the smallest unit, so the fee drops to
    // zero.
    EXPECT_EQ(InsuredAmount(money("0.0001"), money("49")), Currency());
    EXPECT_EQ(InsuredAmount(money("123456789.1234"), money("3.3333")),
              money("4115185.1519")); // 4115185.15185029...
}

TEST(ExtrasCalcValues, DeclaredValueMustBeANumberWithinBounds)
{
    struct Case {
        const char* text;
        const char* message; // empty: taken
    };
    // Blank text gets its own message, and 1000000 itself is still taken. Fourteen digits are
    // reported as over the limit, but twenty digits as wrong input.
    const Case cases[] = {
        {"1000", ""},
        {" 99.5 ", ""},
        {"0", ""},
        {"", "请输入衣物价值"},
        {"  ", "请输入衣物价值"},
        {"abc", "衣物价值输入错误"},
        {"-5", "衣物价值输入错误"},
        {"1000000", ""},
        {"1000000.01", "衣物价值不能大于1000000"},
        {"99999999999999", "衣物价值不能大于1000000"},
        {"12345678901234567890", "衣物价值输入错误"},
    };
    for (const Case& c : cases) {
        const ValueEntry v = CheckDeclaredValue(QString::fromLatin1(c.text));
        EXPECT_EQ(v.message, QString::fromUtf8(c.message)) << c.text;
        // ok must be true exactly when the message is empty.
        EXPECT_EQ(v.ok, *c.message == 0) << c.text;
    }
    EXPECT_EQ(CheckDeclaredValue(QStringLiteral("99.5")).value, money("99.5"));
}

} // namespace
