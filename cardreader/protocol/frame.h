// Request and response frames of the reader, and their check byte.
//
//   request:  7D dev FF cmd n  payload(n)  xor
//   response: D7 FF  00 status m  data(m)  xor
//
// The check byte is the XOR of every byte before it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum {

inline constexpr std::uint8_t kRequestStart = 0x7D;
inline constexpr std::uint8_t kResponseStart = 0xD7;
inline constexpr std::uint8_t kStatusSuccess = 0xE1;
inline constexpr std::size_t kFrameOverhead = 6; // frame bytes besides payload or data
inline constexpr std::size_t kResponseDataOffset = 5;

std::uint8_t checkByte(const std::uint8_t* bytes, std::size_t count);

// Stores header and payload of a request (not yet its check byte, which the
// exchange adds) in area. False when the frame would not fit capacity bytes.
bool setRequest(std::uint8_t* area, std::size_t capacity, std::uint8_t device, std::uint8_t command,
                const std::uint8_t* payload, std::size_t payloadLength);

// Checks a received response frame of which `held` bytes are available:
// 1 when it is well formed with status 0xE1; the status negated for an error
// status above 0xC8; -102 for anything else, including a frame announcing more
// data than was held.
int checkResponse(const std::uint8_t* frame, std::size_t held);

} // namespace kestrum
