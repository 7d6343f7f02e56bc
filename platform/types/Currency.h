#pragma once
// Money as a fixed-point number with four decimals (the value times 10000 in
// a 64-bit integer). Conversions from doubles and products with doubles round
// half away from zero at the fourth decimal, taking the double as the
// shortest decimal that reads back as it (so 1.00005 counts as 1.00005, not
// as the binary value just below it). Overflow throws std::overflow_error.

#include <QString>

#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>

class Currency {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t raw) { return Currency(raw); }
    // Not finite or out of range: 0, and *ok false.
    static Currency fromDouble(double value, bool* ok = nullptr);
    // numerator / divisor in raw units, rounded once: for amounts that
    // multiply several four-decimal values (price × quantity × rate / 100)
    // and must not round between the factors. divisor > 0.
    static Currency fromRawQuotient(__int128 numerator, __int128 divisor);
    static constexpr Currency fromInt(std::int64_t units) { return Currency(units * kScale); }
    // A fraction would be cut off on the way to whole units: use fromDouble.
    template <std::floating_point F>
    static Currency fromInt(F) = delete;
    // "12", "-3.5", " 0.12345 " (rounded to four decimals); nothing else.
    static std::optional<Currency> parse(QStringView text);

    constexpr std::int64_t raw() const { return raw_; }
    double toDouble() const { return double(raw_) / double(kScale); }
    // Fixed decimals (0..4), rounded half away from zero: "0.00", "-12.50".
    QString toString(int decimals = 2) const;
    // The same text written into out, which holds at least kMaxChars
    // characters; returns how many were written. No allocation: money bound
    // to a statement is written this way.
    static constexpr int kMaxChars = 24;
    int toChars(char* out, int decimals = 2) const;
    constexpr bool isZero() const { return raw_ == 0; }

    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    Currency operator-() const;
    Currency& operator+=(Currency o) { return *this = *this + o; }
    Currency& operator-=(Currency o) { return *this = *this - o; }
    Currency operator*(double factor) const;
    Currency operator*(std::int64_t factor) const;
    Currency operator*(int factor) const { return *this * std::int64_t(factor); }

    constexpr auto operator<=>(const Currency&) const = default;
    constexpr bool operator==(const Currency&) const = default;
    // Against whole units, as amounts are tested against literals ("> 0").
    constexpr bool operator==(std::int64_t units) const { return __int128(raw_) == __int128(units) * kScale; }
    constexpr std::strong_ordering operator<=>(std::int64_t units) const
    {
        return __int128(raw_) <=> __int128(units) * kScale;
    }
    // A double would reach the whole-unit comparison above cut to an integer
    // (2.5 would equal 2): compare money with money instead.
    template <std::floating_point F>
    bool operator==(F) const = delete;
    template <std::floating_point F>
    std::partial_ordering operator<=>(F) const = delete;

private:
    constexpr explicit Currency(std::int64_t raw) : raw_(raw) {}
    std::int64_t raw_ = 0;
};

inline Currency operator*(double factor, Currency c) { return c * factor; }
inline Currency operator*(int factor, Currency c) { return c * factor; }
