/*
 * Does money arithmetic on a 64-bit count of ten-thousandths, with 128-bit intermediates wherever
 * a result must be rounded. Doubles become a decimal mantissa and exponent, and text a mantissa
 * and a count of decimals; both then go through scaleRound, which shares roundedQuotient with
 * fromRawQuotient. These helpers report a result outside 64 bits as nullopt, which the conversions
 * pass on as a failure and the operators turn into an exception.
 */
#include "platform/types/Currency.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

using i128 = __int128;

[[noreturn]] void overflow() { throw std::overflow_error("currency value out of range"); }

bool fitsInt64(i128 v)
{
    return v >= std::numeric_limits<std::int64_t>::min() && v <= std::numeric_limits<std::int64_t>::max();
}

// m / div (div > 0) rounded half away from zero; nullopt when the result
// leaves the 64-bit range.
std::optional<std::int64_t> roundedQuotient(i128 m, i128 div)
{
    i128 q = m / div;
    const i128 r = m % div;
    // The step follows the sign of m, not of q, because q may be 0: -5 / 10 gives q 0 and r -5,
    // and becomes -1.
    if (2 * (r < 0 ? -r : r) >= div)
        q += (m < 0 ? -1 : 1);
    if (!fitsInt64(q))
        return std::nullopt;
    return std::int64_t(q);
}

// m * 10^e rounded half away from zero; nullopt when the result leaves the
// 64-bit range. |m| stays below 10^36 for every caller.
std::optional<std::int64_t> scaleRound(i128 m, int e)
{
    if (e >= 0) {
        for (int i = 0; i < e; ++i) {
            m *= 10;
            // Checking at each step keeps m within 64 bits before the next multiplication, so the
            // 128-bit product cannot overflow.
            if (!fitsInt64(m))
                return std::nullopt;
        }
        // Needed for e == 0, where the loop has checked nothing.
        if (!fitsInt64(m))
            return std::nullopt;
        return std::int64_t(m);
    }
    // With |m| below 10^36, dividing by 10^37 or more leaves less than 0.1, which rounds to 0. It
    // also keeps div within 128 bits.
    if (e <= -37)
        return 0;
    i128 div = 1;
    for (int i = 0; i < -e; ++i)
        div *= 10;
    return roundedQuotient(m, div);
}

// A finite double as the shortest decimal that reads back as it:
// value = mantissa * 10^exponent.
struct Decimal {
    i128 mantissa;
    int exponent;
};

Decimal toDecimal(double d)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    *res.ptr = '\0';
    // Form: [-]d[.ddd]e(+|-)xx
    const char* p = buf;
    bool neg = false;
    if (*p == '-') {
        neg = true;
        ++p;
    }
    i128 m = 0;
    int fracDigits = 0;
    bool afterDot = false;
    for (; *p && *p != 'e'; ++p) {
        if (*p == '.') {
            afterDot = true;
            continue;
        }
        m = m * 10 + (*p - '0');
        if (afterDot)
            ++fracDigits;
    }
    const int exp10 = (*p == 'e') ? std::atoi(p + 1) : 0;
    return {neg ? -m : m, exp10 - fracDigits};
}

} // namespace

Currency Currency::fromDouble(double value, bool* ok)
{
    if (ok)
        *ok = false;
    // Only a coarse bound: the raw range ends near 9.2e14 units, and scaleRound refuses what lies
    // between.
    if (!std::isfinite(value) || std::fabs(value) > 1e16)
        return {};
    const Decimal dec = toDecimal(value);
    // The added 4 scales to ten-thousandths: 1.00005 is 100005 * 10^-5, so 100005 * 10^-1 =
    // 10000.5 rounds to raw 10001.
    const auto r = scaleRound(dec.mantissa, dec.exponent + 4);
    if (!r)
        return {};
    if (ok)
        *ok = true;
    return Currency(*r);
}

std::optional<Currency> Currency::parse(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool neg = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        neg = text[i] == u'-';
        ++i;
    }
    i128 m = 0;
    int intDigits = 0, fracDigits = 0, digits = 0;
    bool dot = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && !dot) {
            dot = true;
            continue;
        }
        // A second dot ends here too, so "1.2.3" is refused, and decimals past the fifth must
        // still be digits although they are dropped.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        ++digits;
        if (dot) {
            if (fracDigits == 5) // the fifth decimal decides the rounding
                continue;
            ++fracDigits;
        } else if (m != 0 || c != u'0') {
            // Leading zeros are not counted. Fifteen whole digits can still exceed the raw range,
            // which scaleRound then catches.
            if (++intDigits > 15)
                return std::nullopt;
        }
        m = m * 10 + (c.unicode() - u'0');
    }
    // Refuses empty text, a lone sign and a lone dot; "5." and ".5" both pass.
    if (digits == 0)
        return std::nullopt;
    const auto r = scaleRound(neg ? -m : m, 4 - fracDigits);
    if (!r)
        return std::nullopt;
    return Currency(*r);
}

int Currency::toChars(char* out, int decimals) const
{
    decimals = decimals < 0 ? 0 : (decimals > 4 ? 4 : decimals);
    static constexpr std::uint64_t kPow10[] = {1, 10, 100, 1000, 10000};
    // Rounded half away from zero to the decimals kept, on the magnitude
    // (unsigned, since the smallest raw value has no positive counterpart).
    const bool neg = raw_ < 0;
    std::uint64_t v = neg ? 0 - std::uint64_t(raw_) : std::uint64_t(raw_);
    const std::uint64_t drop = kPow10[4 - decimals];
    // Raw 12350 at two decimals has drop 100: 123 remainder 50, and 2 * 50 >= 100 makes it 124,
    // written "1.24". With four decimals drop is 1 and nothing is added.
    v = v / drop + (2 * (v % drop) >= drop ? 1 : 0);
    char* p = out;
    // Tested after rounding, so raw -49 at two decimals gives "0.00" without a sign.
    if (neg && v != 0)
        *p++ = '-';
    p = std::to_chars(p, out + kMaxChars, v / kPow10[decimals]).ptr;
    if (decimals > 0) {
        *p++ = '.';
        std::uint64_t frac = v % kPow10[decimals];
        // Filled from the right so that leading zeros survive: a frac of 5 at two decimals becomes
        // "05".
        for (int i = decimals - 1; i >= 0; --i, frac /= 10)
            p[i] = char('0' + frac % 10);
        p += decimals;
    }
    return int(p - out);
}

QString Currency::toString(int decimals) const
{
    char buf[kMaxChars];
    return QString::fromLatin1(buf, toChars(buf, decimals));
}

Currency Currency::operator+(Currency o) const
{
    std::int64_t r;
    if (__builtin_add_overflow(raw_, o.raw_, &r))
        overflow();
    return Currency(r);
}

Currency Currency::operator-(Currency o) const
{
    std::int64_t r;
    if (__builtin_sub_overflow(raw_, o.raw_, &r))
        overflow();
    return Currency(r);
}

Currency Currency::operator-() const
{
    if (raw_ == std::numeric_limits<std::int64_t>::min())
        overflow();
    return Currency(-raw_);
}

Currency Currency::fromRawQuotient(i128 numerator, i128 divisor)
{
    const auto q = roundedQuotient(numerator, divisor);
    if (!q)
        overflow();
    return Currency(*q);
}

Currency Currency::operator*(double factor) const
{
    if (!std::isfinite(factor))
        overflow();
    if (raw_ == 0 || factor == 0.0)
        return {};
    // The factor carries no scale of its own, so its exponent is used as it is: raw 10000 times
    // 0.15 is 150000 * 10^-2, raw 1500.
    const Decimal dec = toDecimal(factor);
    // |raw| < 2^63 and the shortest mantissa has at most 17 digits.
    const auto r = scaleRound(i128(raw_) * dec.mantissa, dec.exponent);
    if (!r)
        overflow();
    return Currency(*r);
}

Currency Currency::operator*(std::int64_t factor) const
{
    std::int64_t r;
    if (__builtin_mul_overflow(raw_, factor, &r))
        overflow();
    return Currency(r);
}
