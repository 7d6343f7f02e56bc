// Fuzz target: whatever report descriptor a HID device hands over, parsing
// it stays inside the buffer and gives lengths the report shaping can use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cardreader/bus/hid_report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kestrum::bus::HidReportLayout layout;
    // An exact-size copy, so reading one byte past the end is caught.
    std::vector<std::uint8_t> descriptor(data, data + size);
    if (!kestrum::bus::parseHidReportDescriptor(descriptor.data(), descriptor.size(), layout))
        return 0;
    // A report of the announced length, shaped as the library shapes it.
    std::vector<std::uint8_t> report(size == 0 ? 1 : size, 0x5A);
    std::uint8_t out[64];
    const std::size_t n =
        kestrum::bus::normaliseInputReport(layout.numbered, report.data(), report.size(), out, sizeof out);
    if (n > sizeof out)
        std::abort();
    return 0;
}
