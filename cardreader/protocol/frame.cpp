/*
 * Builds requests and judges responses. A request is stored without its check byte, which is
 * computed later over the bytes before it; a response is tested for length first, then field by
 * field, and ends as one result code.
 */
#include "cardreader/protocol/frame.h"

#include <cstring>

#include "cardreader/protocol/result_codes.h"

namespace kestrum {
namespace {

// The reader's own error statuses start above this; lower values are noise.
constexpr int kLowestReaderStatus = 200;

} // namespace

std::uint8_t checkByte(const std::uint8_t* bytes, std::size_t count)
{
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < count; ++i)
        x ^= bytes[i];
    return x;
}

bool setRequest(std::uint8_t* area, std::size_t capacity, std::uint8_t device, std::uint8_t command,
                const std::uint8_t* payload, std::size_t payloadLength)
{
    // The length travels in one byte, hence the limit of 255; on failure the area is left
    // untouched.
    if (payloadLength > 255 || payloadLength + kFrameOverhead > capacity)
        return false;
    area[0] = kRequestStart;
    area[1] = device;
    area[2] = 0xFF;
    area[3] = command;
    area[4] = static_cast<std::uint8_t>(payloadLength);
    if (payloadLength > 0)
        std::memcpy(area + 5, payload, payloadLength);
    return true;
}

int checkResponse(const std::uint8_t* frame, std::size_t held)
{
    // This bounds the read of frame[5 + m] below: m = 2 needs 8 held bytes.
    if (held < kFrameOverhead || frame[4] + kFrameOverhead > held)
        return kMalformedResponse;
    const std::size_t m = frame[4];
    int result = kExchangeOk;
    if (frame[0] != kResponseStart)
        result = -5;
    else if (frame[1] != 0xFF || frame[2] != 0x00)
        result = -4;
    else if (frame[3] != kStatusSuccess)
        result = -static_cast<int>(frame[3]);
    else if (frame[5 + m] != checkByte(frame, 5 + m))
        result = -6;
    // Status 0xC9 gives -201 and is passed on; -4, -5, -6 and statuses up to 200 end as
    // kMalformedResponse.
    if (result < -kLowestReaderStatus || result == kExchangeOk)
        return result;
    return kMalformedResponse;
}

} // namespace kestrum
