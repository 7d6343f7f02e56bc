// The two layers that carry frames for the exported families:
//  - the shared port state, one per process, used by the contact and Mifare
//    families: whichever handle an operation names becomes the current one,
//    and the transport (serial or HID) is that of the reader opened last;
//  - 256 reader contexts for the multi-reader family, each with its own port,
//    areas, buffers, device number and byte order.
// Everything here exists from library load to unload; an exchange allocates
// nothing. There are no locks: callers serialise their calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "cardreader/bus/port.h"
#include "cardreader/protocol/exchange.h"

namespace kestrum {

inline constexpr int kReaderContextCount = 256;
inline constexpr std::size_t kContextFrameLimit = 23; // 17 payload or data bytes
inline constexpr std::size_t kKeySectors = 40;
inline constexpr std::size_t kKeySlots = 6; // key A modes 0-2, key B modes 4-6
inline constexpr std::size_t kKeyLength = 6;
inline constexpr std::size_t kMaxSharedHandles = 64;

struct SharedPortState {
    int currentHandle = 0; // 0: none
    bool hid = false;      // the reader opened last is a HID device
    bus::HidReportLengths hidLengths;
    std::uint8_t request[kAreaSize] = {};
    std::uint8_t response[kAreaSize] = {};
    std::uint8_t send[kBufferSize] = {};
    std::uint8_t receive[kBufferSize] = {};
    std::uint8_t byteOrder = 0; // card-number byte order of the Mifare family
    std::uint8_t keys[kKeySectors][kKeySlots][kKeyLength];

    struct Handle {
        int id = 0; // 0: slot free
        std::unique_ptr<bus::Port> port;
    };
    Handle handles[kMaxSharedHandles];
    int lastHandle = 0;

    SharedPortState();
};

struct ReaderContext {
    std::unique_ptr<bus::Port> port; // none while closed
    bool open = false;               // a serial port was opened on it
    bool hid = false;
    bus::HidReportLengths hidLengths;
    std::uint8_t deviceNumber = 0; // frame byte 1 of its requests
    std::uint8_t byteOrder = 0;    // card-number byte order
    std::uint8_t request[kAreaSize] = {};
    std::uint8_t response[kAreaSize] = {};
    std::uint8_t staging[kAreaSize] = {}; // the request as sent (first 23 bytes)
    std::uint8_t raw[kAreaSize] = {};     // the response as received
    std::uint8_t send[kBufferSize] = {};
    std::uint8_t receive[kBufferSize] = {};
};

// --- shared port state --------------------------------------------------

SharedPortState& sharedPortState();

// Takes over an opened reader port and returns its handle (positive), or 0
// when no handle is free. The HID flag of the state follows this reader.
int adoptSharedPort(std::unique_ptr<bus::Port> port, bool hid);

// Makes handle the current one; an operation on a handle that is not open
// finds no port, and its exchange reports the request as not written.
void selectSharedHandle(int handle);

// Closes the handle; clears the current handle when it was this one.
void closeSharedHandle(int handle);

// The port of the current handle; nullptr when it names no open reader.
bus::Port* currentSharedPort();

// Stores a request in the shared request area (device number 0).
bool setSharedRequest(std::uint8_t command, const std::uint8_t* payload, std::size_t length);

// Exchanges the shared request area on the current handle.
int sharedExchange(int rounds = kReadRounds);

// --- reader contexts ----------------------------------------------------

// Context n (0 to 255), or nullptr for any other number.
ReaderContext* readerContext(int n);

// Opens context n on port; false for a number outside 0 to 255.
bool openReaderContext(int n, std::unique_ptr<bus::Port> port, bool hid);

// 1 after closing; -1 for a number outside 0 to 255.
int closeReaderContext(int n);

// Stores a request in the context's request area with its device number;
// false for a bad context number or a frame longer than 23 bytes.
bool setContextRequest(int n, std::uint8_t command, const std::uint8_t* payload, std::size_t length);

// Exchanges the context's request; -100 for a number outside 0 to 255.
int contextExchange(int n, int rounds = kReadRounds);

} // namespace kestrum
