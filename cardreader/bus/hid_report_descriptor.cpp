/*
 * Walks a HID report descriptor item by item to find the longest report in each direction. Global
 * items change a running state, which Push and Pop save and restore, and an Input or Output item
 * adds size times count to the bits of the report ID in force. The largest sums become byte
 * lengths once the walk has reached the end. The numbered flag found on the way tells
 * normaliseInputReport whether an ID byte must be added.
 */
#include "cardreader/bus/hid_report_descriptor.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kestrum::bus {
namespace {

// State that stays in force from item to item; Input and Output items use it without resetting it.
struct Globals {
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

constexpr int kTypeMain = 0;
constexpr int kTypeGlobal = 1;

constexpr int kTagInput = 0x8;
constexpr int kTagOutput = 0x9;
constexpr int kTagReportSize = 0x7;
constexpr int kTagReportId = 0x8;
constexpr int kTagReportCount = 0x9;
constexpr int kTagPush = 0xA;
constexpr int kTagPop = 0xB;

constexpr int kMaxPushDepth = 16;

std::size_t reportLength(const std::array<std::uint64_t, 256>& bits)
{
    std::uint64_t most = *std::max_element(bits.begin(), bits.end());
    // Rounds up to whole bytes and adds the ID byte: 504 bits give 63 + 1 = 64. No bits at all
    // stays 0, not 1.
    return most == 0 ? 0 : static_cast<std::size_t>((most + 7) / 8 + 1);
}

} // namespace

bool parseHidReportDescriptor(const std::uint8_t* d, std::size_t length, HidReportLayout& layout)
{
    layout = HidReportLayout{};
    std::array<std::uint64_t, 256> inputBits{};
    std::array<std::uint64_t, 256> outputBits{};
    Globals globals;
    std::array<Globals, kMaxPushDepth> stack{};
    int depth = 0;

    std::size_t i = 0;
    while (i < length) {
        const std::uint8_t prefix = d[i];
        if (prefix == 0xFE) { // long item: size byte, tag byte, data
            if (i + 2 >= length)
                return false;
            const std::size_t size = d[i + 1];
            if (i + 3 + size > length)
                return false;
            i += 3 + size;
            continue;
        }
        // Size code 3 means four bytes. Prefix 0x75, for example, splits into size 1, type 1
        // (global) and tag 7 (report size).
        const std::size_t size = (prefix & 0x3) == 3 ? 4 : (prefix & 0x3);
        if (i + 1 + size > length)
            return false;
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < size; ++k)
            value |= static_cast<std::uint32_t>(d[i + 1 + k]) << (8 * k);
        const int type = (prefix >> 2) & 0x3;
        const int tag = prefix >> 4;
        i += 1 + size;

        if (type == kTypeGlobal) {
            switch (tag) {
            case kTagReportSize: globals.reportSize = value; break;
            case kTagReportCount: globals.reportCount = value; break;
            case kTagReportId:
                // ID 0 is reserved in HID, and the upper limit keeps reportId a valid index into
                // the 256 sums.
                if (value == 0 || value > 255)
                    return false;
                globals.reportId = value;
                layout.numbered = true;
                break;
            case kTagPush:
                if (depth == kMaxPushDepth)
                    return false;
                stack[static_cast<std::size_t>(depth++)] = globals;
                break;
            case kTagPop:
                if (depth == 0)
                    return false;
                globals = stack[static_cast<std::size_t>(--depth)];
                break;
            default: break;
            }
        } else if (type == kTypeMain && (tag == kTagInput || tag == kTagOutput)) {
            auto& bits = tag == kTagInput ? inputBits : outputBits;
            // Widening first keeps the product of two 32-bit values from wrapping.
            bits[globals.reportId] += static_cast<std::uint64_t>(globals.reportSize) * globals.reportCount;
        }
    }
    layout.lengths.input = reportLength(inputBits);
    layout.lengths.output = reportLength(outputBits);
    return true;
}

std::size_t normaliseInputReport(bool numbered, const std::uint8_t* report, std::size_t length, std::uint8_t* out,
                                 std::size_t max)
{
    if (max == 0)
        return 0;
    if (numbered) {
        const std::size_t n = std::min(length, max);
        if (n > 0)
            std::memcpy(out, report, n);
        return n;
    }
    out[0] = 0x00;
    // One place is taken by the ID: with max 4, an 8-byte report yields the 0 and its first three
    // bytes.
    const std::size_t n = std::min(length, max - 1);
    if (n > 0)
        std::memcpy(out + 1, report, n);
    return n + 1;
}

} // namespace kestrum::bus
