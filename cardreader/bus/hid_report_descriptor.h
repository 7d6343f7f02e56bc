// What the library needs to know of a HID device's report descriptor: the
// lengths of its input and output reports and whether they are numbered.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cardreader/bus/port.h"

namespace kestrum::bus {

struct HidReportLayout {
    // The longest input and output report, counting the report-ID byte (also
    // when reports are unnumbered); 0 when the device has no such report.
    HidReportLengths lengths;
    bool numbered = false; // the descriptor declares report IDs
};

// False when the descriptor is truncated or malformed.
bool parseHidReportDescriptor(const std::uint8_t* descriptor, std::size_t length, HidReportLayout& layout);

// hidraw hands over a numbered input report with its ID byte first and an
// unnumbered one without it; this gives both the same shape, ID byte first
// (0 for unnumbered). Returns the bytes stored in out (at most max).
std::size_t normaliseInputReport(bool numbered, const std::uint8_t* report, std::size_t length, std::uint8_t* out,
                                 std::size_t max);

} // namespace kestrum::bus
