/*
 * Pins down the arithmetic of Currency, a 64-bit count of ten-thousandths, so that 12.50 is raw
 * 125000. Conversions from doubles and text, products and quotients round halves away from zero,
 * judged by the decimal value and not its binary approximation. Results out of range are reported
 * through a flag, an empty optional or an exception, depending on the call. Some rules are checked
 * while compiling, such as the ban on comparing with a double.
 */
#include "platform/types/Currency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

TEST(Currency, FromDoubleRoundsHalfAwayFromZeroAtFourDecimals)
{
    struct Case {
        double in;
        std::int64_t raw;
    };
    // Rounding has to follow the decimal digits: 1.00185 must become 10019 although its binary
    // product lies just below 10018.5, while 1.00004999 is really below the half and stays 10000.
    const Case cases[] = {
        {0.0, 0},
        {1.00005, 10001},
        {-1.00005, -10001},
        {1.00185, 10019}, // 1.00185 * 10000 is 10018.4999... in binary
        {1.00004999, 10000},
        {0.00005, 1},
        {-0.00005, -1},
        {0.00004, 0},
        {0.1 + 0.2, 3000},
        {2.675, 26750},
        {12345678.9, 123456789000},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(Currency::fromDouble(c.in, &ok).raw(), c.raw) << c.in;
        EXPECT_TRUE(ok);
    }
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
        // Starts as the opposite of the expected result, so a call that never sets the flag is
        // noticed.
        bool ok = true;
        EXPECT_EQ(Currency::fromDouble(bad, &ok).raw(), 0);
        EXPECT_FALSE(ok);
    }
    EXPECT_DOUBLE_EQ(Currency::fromRaw(-12345).toDouble(), -1.2345);
}

TEST(Currency, ToStringRoundsToTheDecimalsAsked)
{
    struct Case {
        std::int64_t raw;
        int decimals;
        const char* out;
    };
    // A value that rounds to zero loses its minus sign: -49 is -0.0049 and prints as 0.00, while
    // -50 reaches the half and prints as -0.01. The lowest raw value is included because its
    // magnitude doesn't fit in 64 signed bits, so simply negating it would overflow.
    const Case cases[] = {
        {0, 2, "0.00"},           {5, 2, "0.00"},
        {50, 2, "0.01"},          {-50, 2, "-0.01"},
        {-49, 2, "0.00"},         {125000, 2, "12.50"},
        {-1234567, 2, "-123.46"}, {1, 4, "0.0001"},
        {25000, 0, "3"},          {std::numeric_limits<std::int64_t>::max(), 4, "922337203685477.5807"},
        {std::numeric_limits<std::int64_t>::min(), 4, "-922337203685477.5808"},
        {std::numeric_limits<std::int64_t>::min(), 2, "-922337203685477.58"},
        {-5000, 0, "-1"},         {1234, 3, "0.123"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Currency::fromRaw(c.raw).toString(c.decimals), QString::fromLatin1(c.out)) << c.raw;
}

TEST(Currency, ParsesPlainDecimalText)
{
    struct Case {
        const char* in;
        // Empty when the text must be refused.
        std::optional<std::int64_t> raw;
    };
    // Digits past the fourth decimal are rounded once: 0.12345 gives 1235, but 0.123449 gives
    // 1234, where rounding it to five decimals first would give 1235. Leading zeros don't count
    // towards the range. The text ending in .5808 is refused for being one raw unit above the
    // maximum.
    const Case cases[] = {
        {"12", 120000},
        {"-3.5", -35000},
        {" 0.12345 ", 1235},
        {"0.123449", 1234},
        {"-0.00005", -1},
        {"+.5", 5000},
        {"5.", 50000},
        {"000000000000000000001", 10000},
        {"922337203685477.5807", std::numeric_limits<std::int64_t>::max()},
        {"922337203685477.5808", std::nullopt},
        {"9999999999999999", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1e5", std::nullopt},
        {"--1", std::nullopt},
        {"1,5", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto v = Currency::parse(QString::fromLatin1(c.in));
        // Ends the test on a mismatch, so the expected value can be read below whenever the parsed
        // one exists.
        ASSERT_EQ(v.has_value(), c.raw.has_value()) << c.in;
        if (v) {
            EXPECT_EQ(v->raw(), *c.raw) << c.in;
        }
    }
}

TEST(Currency, ArithmeticAndComparisons)
{
    const Currency a = Currency::fromRaw(125000); // 12.50
    const Currency b = Currency::fromRaw(-35000); // -3.50
    EXPECT_EQ((a + b).raw(), 90000);
    EXPECT_EQ((a - b).raw(), 160000);
    EXPECT_EQ((-b).raw(), 35000);
    EXPECT_EQ((a * 3).raw(), 375000);
    EXPECT_EQ((2 * b).raw(), -70000);
    EXPECT_TRUE(b < a);
    // Whole units are scaled when they come in: fromInt(12) is raw 120000, and 5000 more makes
    // 12.50.
    EXPECT_TRUE(a == Currency::fromInt(12) + Currency::fromRaw(5000));
    Currency sum;
    sum += a;
    sum -= b;
    EXPECT_EQ(sum.raw(), 160000);
}

// Whole units compare exactly; a double would be cut to an integer on the way
// (12.5 would equal 12), so it must not compile, in either order, nor mix into
// a sum or become whole units.
template <typename T>
concept ComparesWith = requires(Currency c, T v) {
    c == v;
    v == c;
    c != v;
    c < v;
    v < c;
    c <=> v;
};
template <typename T>
concept AddsTo = requires(Currency c, T v) { c + v; };
template <typename T>
concept MakesWholeUnits = requires(T v) { Currency::fromInt(v); };
// These run at compile time, so an overload that lets a double in breaks the build and not just a
// test.
static_assert(ComparesWith<int> && ComparesWith<std::int64_t> && ComparesWith<Currency>);
static_assert(!ComparesWith<double> && !ComparesWith<float> && !ComparesWith<long double>);
// An int may be compared but not added; a sum needs fromInt, which states that whole units are
// meant.
static_assert(!AddsTo<double> && !AddsTo<int>);
// A double would convert to an integer parameter silently, so fromInt has to rule it out itself.
static_assert(MakesWholeUnits<int> && !MakesWholeUnits<double>);

TEST(Currency, ComparesWithWholeUnitsExactly)
{
    const Currency a = Currency::fromRaw(125000); // 12.50
    EXPECT_TRUE(a > 12);
    EXPECT_TRUE(a < 13);
    EXPECT_FALSE(a == 12);
    EXPECT_TRUE(Currency::fromRaw(-10000) == -1);
    // The smallest amount, 0.0001, is already more than zero: comparing doesn't cut it to whole
    // units.
    EXPECT_TRUE(Currency::fromRaw(1) > 0);
}

TEST(Currency, ProductWithDoubleRoundsTheDecimalProduct)
{
    struct Case {
        std::int64_t raw;
        double factor;
        std::int64_t out;
    };
    // The product is in raw units and rounded there: 330 * 0.35 is 115.5 and gives 116, the
    // negative one gives -116, and 10000 * 1e-5 is 0.1 and gives 0.
    const Case cases[] = {
        {125000, 0.85, 106250}, // 12.50 at 85%
        {85, 0.7, 60},          // 59.5 exactly, 59.4999... in binary
        {330, 0.35, 116},       {-330, 0.35, -116}, {12345, 0.3, 3704},
        {10000, 1e-5, 0},       {10000, 0.0, 0},    {10000, 1e10, 100000000000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ((Currency::fromRaw(c.raw) * c.factor).raw(), c.out) << c.raw << " * " << c.factor;
}

TEST(Currency, QuotientOfRawProductsRoundsOnce)
{
    struct Case {
        // 128 bits wide because the product of two raw values can exceed 64 bits before it is
        // divided.
        __int128 numerator;
        __int128 divisor;
        std::int64_t out;
    };
    const Case cases[] = {
        {15, 10, 2}, // half goes away from zero
        {-15, 10, -2}, {14, 10, 1}, {-14, 10, -1}, {0, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Currency::fromRawQuotient(c.numerator, c.divisor).raw(), c.out)
            << std::int64_t(c.numerator) << " / " << std::int64_t(c.divisor);
    // Widened before the multiplication, which would overflow in 64 bits. Halved, it is still
    // twice the largest raw value, so the quotient can't be stored.
    const __int128 huge = __int128(std::numeric_limits<std::int64_t>::max()) * 4;
    EXPECT_THROW(Currency::fromRawQuotient(huge, 2), std::overflow_error);
}

TEST(Currency, OverflowThrows)
{
    const Currency max = Currency::fromRaw(std::numeric_limits<std::int64_t>::max());
    EXPECT_THROW(max + Currency::fromRaw(1), std::overflow_error);
    // The negated maximum is one above the lowest value, so subtracting 1 would still fit and 2 is
    // the first step out of range.
    EXPECT_THROW(-max - Currency::fromRaw(2), std::overflow_error);
    EXPECT_THROW(max * 2, std::overflow_error);
    EXPECT_THROW(max * 1.5, std::overflow_error);
    // Operators have no flag to report through, so a NaN factor throws, where fromDouble returns
    // zero and clears ok.
    EXPECT_THROW(max * std::nan(""), std::overflow_error);
}

} // namespace
