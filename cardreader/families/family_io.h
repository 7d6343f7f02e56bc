// What the exported families share: one command on the shared port state or
// on a reader context, the response data it left, and opening readers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cardreader/protocol/result_codes.h"

namespace kestrum {

namespace bus {
class PortOpener;
struct DeviceRoots;
} // namespace bus

// Response data of a command: data byte k is bytes[k]; length is the data
// length the reader announced.
struct ResponseData {
    const std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
};

// Makes handle current, sends one command and waits for its response:
// the exchange result code.
int sharedCommand(int handle, std::uint8_t command, const std::uint8_t* payload = nullptr, std::size_t length = 0);
ResponseData sharedResponse();

// The same on reader context n; -100 for a context outside 0 to 255.
int contextCommand(int n, std::uint8_t command, const std::uint8_t* payload = nullptr, std::size_t length = 0);
ResponseData contextResponse(int n);

// A command that must bring back at least `need` data bytes: an answer with
// fewer counts as malformed.
inline int sharedQuery(int handle, std::uint8_t command, const std::uint8_t* payload, std::size_t length,
                       std::size_t need)
{
    const int r = sharedCommand(handle, command, payload, length);
    return r == kExchangeOk && sharedResponse().length < need ? kMalformedResponse : r;
}

inline int contextQuery(int n, std::uint8_t command, const std::uint8_t* payload, std::size_t length, std::size_t need)
{
    const int r = contextCommand(n, command, payload, length);
    return r == kExchangeOk && contextResponse(n).length < need ? kMalformedResponse : r;
}

// A shared command whose answer carries nothing: 0 when it succeeded, else
// the exchange result code.
inline int plainCommand(int handle, std::uint8_t command, const std::uint8_t* payload = nullptr, std::size_t length = 0)
{
    const int r = sharedCommand(handle, command, payload, length);
    return r == kExchangeOk ? 0 : r;
}

// Reader or card memory of `limit` bytes, checked before anything is sent:
// length first, then range.
inline constexpr int kLengthZero = -1; // length of zero or less
inline constexpr int kOutOfRange = -2; // address or address + length beyond the memory

inline int checkRange(int address, int length, int limit)
{
    if (length <= 0)
        return kLengthZero;
    if (address < 0 || address > limit || length > limit - address)
        return kOutOfRange;
    return 0;
}

// Opens a reader for the contact and Mifare families: port -1 is the HID
// reader, port p is COM (p + 1); a reader that does not answer the identity
// command leads to discovery. Returns the handle, -1 when discovery lists
// nothing, -3 when nothing listed answers.
int openSharedReader(int port);

// Opens context n (0: the HID reader, else COM n), falling back to
// discovery: 1, -2 nothing listed, -4 nothing answered, -1 for n outside 0
// to 255.
int openContextReader(int n);

// Why the last open of either kind failed, from the try that got furthest:
// 0 after an open that succeeded; kRequestNotWritten when no port opened or
// took the request; kNoResponse when a reader stayed silent;
// kMalformedResponse when its answer was malformed; -201 to -255 the error
// status it answered with, negated.
int lastOpenError();

// Tests open readers through their own opener and device tree; nullptr
// returns to the system's.
void setReaderOpenerForTests(bus::PortOpener* opener, const bus::DeviceRoots* roots);

} // namespace kestrum
