// An open reader device, as the protocol layer sees it: bytes out, bytes in,
// each with an explicit time-out so that no exchange can hang on a device.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum::bus {

// Report lengths in the form that counts the report-ID byte, also for a device
// whose reports are unnumbered (the ID byte is then 0).
struct HidReportLengths {
    std::size_t input = 0;
    std::size_t output = 0;
};

class Port {
public:
    virtual ~Port() = default;
    Port() = default;
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // Writes the bytes, waiting at most timeoutMs for the device to take them.
    // Returns the number of bytes written (fewer on time-out), or -1 on failure.
    virtual long write(const std::uint8_t* data, std::size_t length, int timeoutMs) = 0;

    // Waits at most timeoutMs for input and returns what has arrived, up to max
    // bytes: 0 when nothing came in time, -1 when the device failed.
    // A HID device hands over one input report per read, always starting with
    // its report-ID byte.
    virtual long read(std::uint8_t* data, std::size_t max, int timeoutMs) = 0;

    // Discards everything queued in either direction.
    virtual void purge() = 0;

    // HID devices: the lengths of their input and output reports; false for a
    // serial port or when the device's report layout is unknown.
    virtual bool hidReportLengths(HidReportLengths& lengths) const
    {
        (void)lengths;
        return false;
    }
};

} // namespace kestrum::bus
