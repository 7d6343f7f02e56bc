#pragma once
// Serial ports for the devices that hang on one (customer display and the
// like). The system names a port by its index (0 = COM1); this layer maps the
// index to a device file and opens it with a baud rate, 8 data bits, no
// parity, one stop bit and no flow control.
//
// Port index n is looked up as the link "COM<n+1>" in the port folder (a
// folder of links the installation keeps, e.g. COM1 -> /dev/ttyUSB0); without
// such a link it is /dev/ttyS<n>, or /dev/ttyUSB<n> when only that exists.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace serial {

// Environment variable naming the port folder, and the folder used without it.
inline constexpr const char* kPortFolderVariable = "QUILLORA_PORT_DIR";
inline constexpr const char* kDefaultPortFolder = "/etc/quillora/ports";

// The port folder in force: the one set by setPortFolder, else the
// environment variable, else the default.
QString portFolder();
// An empty folder returns to the environment variable / default.
void setPortFolder(const QString& folder);

// "COM1" for index 0; empty for a negative index.
QString portName(int port);
// The devices a port index stands for without a link: the on-board line,
// then the USB adapter.
QStringList comDevices(int port);
// The device file for a port index: the link in the port folder when there
// is one, else the first of comDevices that exists (the first when none
// does); empty for a negative index.
QString devicePath(int port);

// The ports this machine has among the first `count` indexes, by name
// ("COM1", ...): those with a link in the port folder or an existing device.
QStringList availablePorts(int count = 8);

class Port {
public:
    virtual ~Port() = default;

    // Opens a device file at the baud rate. False (with errorString) when the
    // file cannot be opened, is not a terminal or the rate is not supported;
    // the port is then closed. Opening an open port closes it first.
    virtual bool open(const QString& device, int baud) = 0;
    // Opens the device of a port index (see devicePath).
    bool openPort(int port, int baud);

    // Writes every byte, waiting at most timeout for the device to take them.
    // False on a closed port, a write error or the time-out.
    virtual bool write(const QByteArray& bytes, std::chrono::milliseconds timeout) = 0;

    // Waits at most `wait` for received bytes and returns up to maxBytes of
    // them; empty on a time-out, a closed port or an error. A reader thread
    // may call it while the port stays open; ports that only send return
    // nothing.
    virtual QByteArray read(qsizetype maxBytes, std::chrono::milliseconds wait);

    // Closes the port. False when closing failed; the port is closed anyway.
    virtual bool close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString errorString() const = 0;
};

// A new, closed port of the kind in force.
std::unique_ptr<Port> createPort();

// Replaces the kind of port createPort makes; an empty function restores the
// device ports. Tests use CapturePorts instead of calling this directly.
using PortFactory = std::function<std::unique_ptr<Port>()>;
void installFactory(PortFactory factory);

// Baud rates the device ports support.
bool isSupportedBaud(int baud);

} // namespace serial
