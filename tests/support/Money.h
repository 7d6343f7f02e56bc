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
