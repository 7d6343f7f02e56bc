// Result codes of the Mifare family and the sector trailer it writes.
#pragma once

#include <cstdint>

namespace kestrum {

inline constexpr int kMifareOutOfRange = -2;  // block, sector, length or access mode refused
inline constexpr int kMifareNoKeySlot = -155; // key mode (or sector) without a key slot
inline constexpr int kMifareBadSerial = -227; // anticollision without four serial bytes
inline constexpr int kMifareWriteDiffers = 9; // block read back differs

// The family's result for an exchange result code.
int mifareResult(int exchangeCode);

// The 16-byte sector trailer: key A, the access bits of the three data
// blocks (or block groups) and of the trailer, each a 3-bit condition
// C1 C2 C3, the byte 0x69, key B. False when a condition is above 7.
bool buildSectorTrailer(const std::uint8_t* keyA, const int modes[4], const std::uint8_t* keyB,
                        std::uint8_t trailer[16]);

} // namespace kestrum
