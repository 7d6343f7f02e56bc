#pragma once
// Test double of the serial ports: while a CapturePorts object lives, every
// port the system creates captures what it writes (fdio::Capture, the device
// being the port opened) and what it opens, instead of touching a device, or
// fails as the test chooses.

#include "platform/fdio/Capture.h"
#include "platform/serial/SerialPort.h"

#include <vector>

namespace serial {

class CapturePorts : public fdio::Capture {
public:
    struct Opening {
        QString device;
        int baud = 0;
    };

    // Installs itself for the lifetime of the object.
    CapturePorts();
    ~CapturePorts();
    CapturePorts(const CapturePorts&) = delete;
    CapturePorts& operator=(const CapturePorts&) = delete;

    std::vector<Opening> opens; // every successful open, in order
    int closes = 0;             // closes of open ports

    bool failOpen = false;
    bool failClose = false;
};

} // namespace serial
