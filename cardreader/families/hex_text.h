// Hexadecimal texts of the exported families: two characters per byte,
// upper-cased; a character outside 0-9 and A-F counts as 0, an odd last
// character is ignored, and no terminating zero is written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum {

// Converts the first `length` characters of text (fewer when it ends with a
// zero earlier) into bytes; returns the number of bytes written.
std::size_t hexToBytes(const char* text, std::size_t length, std::uint8_t* out);

// Writes 2 * count upper-case characters.
void bytesToHex(const std::uint8_t* bytes, std::size_t count, char* out);

} // namespace kestrum
