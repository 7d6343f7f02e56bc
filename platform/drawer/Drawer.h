#pragma once
// The cash drawer hangs on a receipt printer (or a serial port) and opens on
// a pulse command written to that device. The system names the device by a
// port name ("LPT1", "COM2"); this layer maps the name to a device file and
// writes the bytes. Tests install a drawer that captures what was sent.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace drawer {

// The opening pulse: ESC "p" 0 60 255 (pin 2, 120 ms on, 510 ms off).
QByteArray pulseBytes();

// Device files a port name stands for when no device is configured for it,
// most likely first: LPTn gives the n-th USB printer and the n-th parallel
// port (/dev/usb/lp{n-1}, /dev/lp{n-1}); COMn the n-th serial port and the
// n-th USB serial adapter (/dev/ttyS{n-1}, /dev/ttyUSB{n-1}). Letter case of
// the name does not matter. Empty for any other name.
QStringList defaultDevices(const QString& port);

// A "file:PATH" target (a printer or drawer that writes into a file, as the
// demo shop's do) with a relative PATH taken in folder; any other target as
// it is.
QString anchorFileTarget(const QString& target, const QString& folder);

// The device file to write for port: the configured device when one is set,
// otherwise the first default device that exists, otherwise the first default
// device (so that the error names it). Empty when the port is unknown.
QString resolveDevice(const QString& port, const QString& configuredDevice);

struct Result {
    bool ok = false;
    QString error; // the system's text when ok is false
};

// Writes bytes to a device file, or appends them to the file of a
// "file:PATH" device.
class Drawer {
public:
    virtual ~Drawer() = default;
    virtual Result send(const QString& device, const QByteArray& bytes) = 0;
};

// The drawer in force. Installing nullptr restores the device writer, which
// opens an existing device file for writing (it never creates a file), writes
// every byte and closes it.
Drawer& current();
void install(Drawer* drawer);

// Sends the pulse to the device of port (see resolveDevice).
Result kick(const QString& port, const QString& configuredDevice = {});

} // namespace drawer
