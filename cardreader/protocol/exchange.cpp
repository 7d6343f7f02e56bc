#include "cardreader/protocol/exchange.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <time.h>

#include "cardreader/protocol/frame.h"
#include "cardreader/protocol/result_codes.h"

namespace kestrum {
namespace {

using Clock = std::chrono::steady_clock;

// Output reports start with the report ID (0, unnumbered) and two fixed bytes.
constexpr std::uint8_t kHidOutputPrefix[] = {0x00, 0x56, 0x08};
constexpr std::size_t kSerialHeader = 5; // bytes that carry the data length

void pause(int ms)
{
    timespec left{0, static_cast<long>(ms) * 1000000L};
    while (::nanosleep(&left, &left) != 0) {
    }
}

// A read round waits as the reader's serial time-outs allow (1 ms, and 1 ms
// per byte still missing), never beyond the end of the read time.
int roundWait(std::size_t missing, Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    const long wait = 1 + static_cast<long>(missing);
    return static_cast<int>(std::clamp<long>(left, 0, wait));
}

// The rounds go on while the whole seconds since the start, times 1000, stay
// at most `rounds`: for 500 rounds that is the first second.
bool timeLeft(Clock::time_point start, int rounds)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    return seconds * 1000 <= rounds;
}

Clock::time_point readEnd(Clock::time_point start, int rounds)
{
    return start + std::chrono::seconds(rounds / 1000 + 1);
}

int receiveSerial(bus::Port& port, std::uint8_t* receive, std::size_t frameLimit, int rounds, std::size_t& held)
{
    const auto start = Clock::now();
    const auto end = readEnd(start, rounds);
    std::size_t expected = kSerialHeader;
    std::size_t got = 0;
    for (int round = 0; round < rounds; ++round) {
        long n = port.read(receive + got, expected - got, roundWait(expected - got, end));
        if (n < 0)
            break;
        got += static_cast<std::size_t>(n);
        if (got >= kSerialHeader) {
            expected = receive[4] + kFrameOverhead;
            // A length byte beyond what the areas hold is refused before any of
            // those bytes is read.
            if (expected > frameLimit) {
                held = got;
                return kMalformedResponse;
            }
        }
        if (got >= expected)
            break;
        if (!timeLeft(start, rounds))
            break;
    }
    held = got;
    return got < kFrameOverhead || got != expected ? kNoResponse : kExchangeOk;
}

int receiveHid(bus::Port& port, std::size_t reportLength, std::uint8_t* receive, std::size_t frameLimit, int rounds,
               std::size_t& held)
{
    const auto start = Clock::now();
    const auto end = readEnd(start, rounds);
    std::size_t got = 0; // report bytes, the dropped report ID included
    held = 0;
    for (int round = 0; round < rounds; ++round) {
        long n = port.read(receive + held, reportLength - got, roundWait(reportLength - got, end));
        if (n < 0)
            break;
        if (n > 0 && got == 0) {
            // The first byte of the first report is its report ID, not the frame.
            std::memmove(receive, receive + 1, static_cast<std::size_t>(n) - 1);
            held = static_cast<std::size_t>(n) - 1;
        } else {
            held += static_cast<std::size_t>(n);
        }
        got += static_cast<std::size_t>(n);
        if (got >= reportLength)
            break;
        if (!timeLeft(start, rounds))
            break;
    }
    if (got != reportLength)
        return kNoResponse;
    if (held >= kSerialHeader && receive[4] + kFrameOverhead > frameLimit)
        return kMalformedResponse;
    return kExchangeOk;
}

} // namespace

int receiveResponse(bus::Port& port, bool hid, const bus::HidReportLengths& lengths, std::uint8_t* receive,
                    std::size_t frameLimit, int rounds, std::size_t& held)
{
    frameLimit = std::min(frameLimit, kBufferSize);
    held = 0;
    if (!hid)
        return receiveSerial(port, receive, frameLimit, rounds, held);
    // The whole report has to fit the receive buffer, ID byte included.
    if (lengths.input < 1 + kFrameOverhead || lengths.input > kBufferSize)
        return kHidReportNotPrepared;
    return receiveHid(port, lengths.input, receive, frameLimit, rounds, held);
}

int exchange(const ExchangeSetup& s)
{
    std::memset(s.send, 0, kBufferSize);
    std::memset(s.receive, 0, kBufferSize);
    const std::size_t frameLimit = std::min(s.frameLimit, kBufferSize);
    const std::size_t length = s.request[4] + kFrameOverhead;
    // A request the buffers cannot carry whole is not sent at all.
    if (length > frameLimit)
        return kRequestNotWritten;
    s.request[length - 1] = checkByte(s.request, length - 1);

    std::memset(s.response, 0, kAreaSize);
    if (s.port != nullptr)
        s.port->purge();

    std::size_t writeLength = length;
    bus::HidReportLengths lengths;
    if (s.hid) {
        if (s.port == nullptr || !s.port->hidReportLengths(lengths))
            return kHidReportNotPrepared;
        if (s.hidLengths != nullptr)
            *s.hidLengths = lengths;
        const std::size_t prefix = sizeof kHidOutputPrefix;
        // Both reports have to fit the buffers, and the request the output report.
        if (lengths.output < prefix + length || lengths.output > kBufferSize || lengths.input < 1 + kFrameOverhead ||
            lengths.input > kBufferSize)
            return kHidReportNotPrepared;
        std::memcpy(s.send, kHidOutputPrefix, prefix);
        std::memcpy(s.send + prefix, s.request, length);
        writeLength = lengths.output;
    } else {
        std::memcpy(s.send, s.request, length);
    }
    if (s.port == nullptr)
        return kRequestNotWritten;
    if (s.port->write(s.send, writeLength, kWriteTimeoutMs) != static_cast<long>(writeLength))
        return kRequestNotWritten;

    pause(kPauseMs);

    std::size_t held = 0;
    int received = receiveResponse(*s.port, s.hid, lengths, s.receive, frameLimit, s.rounds, held);
    if (received != kExchangeOk)
        return received;
    std::memcpy(s.response, s.receive, held);
    return checkResponse(s.response, std::min(held, frameLimit));
}

} // namespace kestrum
