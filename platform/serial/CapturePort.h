#pragma once
// Test double of the serial ports: while a CapturePorts object lives, every
// port the system creates records what it opens and writes instead of
// touching a device, or fails as the test chooses.

#include "platform/serial/SerialPort.h"

#include <vector>

namespace serial {

class CapturePorts {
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

    std::vector<Opening> opens;    // every successful open, in order
    std::vector<QByteArray> writes; // every successful write, in order
    int closes = 0;                // closes of open ports

    bool failOpen = false;
    bool failWrite = false;
    bool failClose = false;

    // All written bytes, joined.
    QByteArray written() const;
};

} // namespace serial
