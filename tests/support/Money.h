#pragma once
// Amounts in tests written as they read: 12.5_cy is exactly 12.5000, with no
// binary step in between; gtest prints them as four-decimal text.

#include "platform/types/Currency.h"

#include <ostream>
#include <stdexcept>

inline Currency operator""_cy(const char* text)
{
    const auto value = Currency::parse(QString::fromLatin1(text));
    if (!value)
        throw std::invalid_argument(text);
    return *value;
}

inline std::ostream& operator<<(std::ostream& os, const Currency& c) { return os << c.toString(4).toStdString(); }

namespace testsupport {

// Amounts a stored row must give back exactly. 99999999999.9999 has the
// fifteen digits a SQLite file keeps exactly; the server's numeric(19,4)
// keeps the rest of the range the money type holds.
struct MoneyCase {
    const char* name;
    const char* text;
    Currency amount() const { return *Currency::parse(QString::fromLatin1(text)); }
};
inline constexpr MoneyCase kStoredMoneyCases[] = {
    {"zero", "0"},
    {"smallest step", "0.0001"},
    {"step below a cent", "10.0049"},
    {"refund", "-12.3456"},
    {"smallest refund step", "-0.0001"},
    {"large", "99999999999.9999"},
    {"large refund", "-99999999999.9999"},
};

} // namespace testsupport
