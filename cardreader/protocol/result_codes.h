// What an exchange tells the operation that asked for it.
#pragma once

namespace kestrum {

inline constexpr int kExchangeOk = 1;              // well-formed response, status 0xE1
inline constexpr int kRequestNotWritten = -100;    // request not written whole (or never sent)
inline constexpr int kNoResponse = -101;           // no complete response in time
inline constexpr int kMalformedResponse = -102;    // bad frame, or an error status of 0xC8 or less
inline constexpr int kHidReportNotPrepared = -232; // HID report layout unknown or unusable
// Error statuses 0xC9 to 0xFF come back negated: -201 to -255.

} // namespace kestrum
