/*
 * Converts between bytes and hexadecimal text in buffers the caller provides, with no allocation
 * and no error result, so a caller that must reject bad digits has to check the text itself.
 */
#include "cardreader/families/hex_text.h"

namespace kestrum {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

std::uint8_t digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    return 0;
}

} // namespace

std::size_t hexToBytes(const char* text, std::size_t length, std::uint8_t* out)
{
    std::size_t chars = 0;
    // The length is tested first, so text[length] is not touched.
    while (chars < length && text[chars] != '\0')
        ++chars;
    const std::size_t count = chars / 2;
    // "7f" gives 7 * 16 + 15 = 127.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(digitValue(text[2 * i]) * 16 + digitValue(text[2 * i + 1]));
    return count;
}

void bytesToHex(const std::uint8_t* bytes, std::size_t count, char* out)
{
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
}

} // namespace kestrum
