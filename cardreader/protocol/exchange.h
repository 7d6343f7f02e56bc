// One request and one response on a reader port.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cardreader/bus/port.h"

namespace kestrum {

inline constexpr std::size_t kAreaSize = 150;   // request and response areas
inline constexpr std::size_t kBufferSize = 120; // send and receive buffers
inline constexpr int kReadRounds = 500;         // read rounds of every operation
inline constexpr int kWriteTimeoutMs = 1000;
inline constexpr int kPauseMs = 5; // between writing and reading

struct ExchangeSetup {
    bus::Port* port = nullptr;                   // nothing open: the request cannot be written
    bool hid = false;                            // HID report framing, else serial
    std::uint8_t* request = nullptr;             // kAreaSize: header and payload; the check byte is added
    std::uint8_t* response = nullptr;            // kAreaSize: the received frame lands here
    std::uint8_t* send = nullptr;                // kBufferSize
    std::uint8_t* receive = nullptr;             // kBufferSize
    bus::HidReportLengths* hidLengths = nullptr; // updated from the device at each HID exchange
    std::size_t frameLimit = kBufferSize;        // most frame bytes sent or checked
    int rounds = kReadRounds;
};

// Sends the request, waits for the response and checks it: 1 or a negative
// result code (result_codes.h). Allocates nothing.
int exchange(const ExchangeSetup& setup);

// The reading half, for the fuzz target and the tests: reads one response
// frame in rounds into receive (kBufferSize bytes) and stores how many frame
// bytes it holds in `held`. Returns 1 when a whole frame arrived, else -101, or
// -102 when the frame announces more than frameLimit bytes.
int receiveResponse(bus::Port& port, bool hid, const bus::HidReportLengths& lengths, std::uint8_t* receive,
                    std::size_t frameLimit, int rounds, std::size_t& held);

} // namespace kestrum
