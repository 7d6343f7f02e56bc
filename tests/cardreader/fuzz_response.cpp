// Fuzz target: whatever a reader or a broken line sends back, reading and
// checking the response stays inside the buffers and ends with a result code.
//
// Input: byte 0 picks the transport and limits, byte 1 the input report
// length (HID) or the piece size (serial); the rest arrives from the port.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "cardreader/bus/port.h"
#include "cardreader/protocol/exchange.h"
#include "cardreader/protocol/frame.h"

namespace {

class ScriptedPort : public kestrum::bus::Port {
public:
    ScriptedPort(const std::uint8_t* data, std::size_t size, std::size_t piece, bool hid)
        : data_(data), size_(size), piece_(std::max<std::size_t>(piece, 1)), hid_(hid)
    {
    }
    long write(const std::uint8_t*, std::size_t length, int) override { return static_cast<long>(length); }
    long read(std::uint8_t* out, std::size_t max, int) override
    {
        if (at_ >= size_)
            return 0;
        std::size_t n = std::min({max, piece_, size_ - at_});
        std::memcpy(out, data_ + at_, n);
        // A HID read takes a whole report; what does not fit is lost.
        at_ += hid_ ? std::min(piece_, size_ - at_) : n;
        return static_cast<long>(n);
    }
    void purge() override {}

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::size_t piece_;
    bool hid_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const bool hid = (data[0] & 1) != 0;
    const std::size_t frameLimit = (data[0] & 2) != 0 ? 23 : kestrum::kBufferSize;
    kestrum::bus::HidReportLengths lengths{data[1], 65};
    const std::size_t piece = hid ? data[1] : (data[1] % 16) + 1;
    ScriptedPort port(data + 2, size - 2, piece, hid);

    // Exactly the buffers the library has, so that the address checks see any
    // byte written or read past them.
    std::vector<std::uint8_t> receive(kestrum::kBufferSize);
    std::size_t held = 0;
    int result = kestrum::receiveResponse(port, hid, lengths, receive.data(), frameLimit, 20, held);
    if (held > kestrum::kBufferSize)
        __builtin_trap();
    if (result == 1) {
        std::vector<std::uint8_t> response(receive.begin(), receive.begin() + static_cast<std::ptrdiff_t>(held));
        result = kestrum::checkResponse(response.data(), std::min(held, frameLimit));
    }
    const bool known =
        result == 1 || result == -101 || result == -102 || result == -232 || (result <= -201 && result >= -255);
    if (!known)
        __builtin_trap();
    return 0;
}
