// Numbers as they travel in commands and answers: 32-bit values in either
// byte order, and the BCD digits of version bytes.
#pragma once

#include <cstdint>

namespace kestrum {

inline std::uint32_t bigEndian(const std::uint8_t* b)
{
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

inline void putBigEndian(std::uint32_t v, std::uint8_t* b)
{
    b[0] = static_cast<std::uint8_t>(v >> 24);
    b[1] = static_cast<std::uint8_t>(v >> 16);
    b[2] = static_cast<std::uint8_t>(v >> 8);
    b[3] = static_cast<std::uint8_t>(v);
}

inline std::int32_t littleEndian(const std::uint8_t* b)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | b[i];
    return static_cast<std::int32_t>(v);
}

inline void putLittleEndian(std::int32_t value, std::uint8_t* b)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Two BCD digits: 0x25 is 25.
inline int bcd(std::uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

} // namespace kestrum
