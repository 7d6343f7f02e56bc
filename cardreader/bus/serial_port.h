// Serial ports through termios.
#pragma once

#include <memory>
#include <string>

namespace kestrum::bus {

class Port;

inline constexpr unsigned kSerialBaud = 57600;

// Opens the serial device at path for the reader: 57600 baud, 8 data bits,
// no parity, one stop bit, raw, no flow control, and exclusive: a port that
// another program holds (lock or exclusive mode) does not open.
// Returns nullptr when the device does not open or a setting cannot be applied.
std::unique_ptr<Port> openSerialPort(const std::string& path);

} // namespace kestrum::bus
