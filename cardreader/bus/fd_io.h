// Time-limited reads and writes on a non-blocking file descriptor, shared by
// the serial and HID buses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum::bus {

// Writes within timeoutMs; returns the bytes written, or -1 when the device
// failed before any byte was taken.
long writeWithTimeout(int fd, const std::uint8_t* data, std::size_t length, int timeoutMs);

// Waits at most timeoutMs for input, then reads once: the byte count, 0 when
// nothing came in time, -1 when the device failed or hung up.
long readWithTimeout(int fd, std::uint8_t* data, std::size_t max, int timeoutMs);

// Closes the descriptor (never retried: Linux frees it even on EINTR).
void closeFd(int fd);

} // namespace kestrum::bus
