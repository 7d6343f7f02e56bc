#pragma once
// Where the bytes for a port name ("LPT1", "COM2") go, the same for receipts
// and the cash drawer: a device file, a raw TCP printer ("tcp://host[:port]"
// or "host:port") or a file ("file:PATH", appended to). The shop's poscfg.ini
// [Ports] section maps a port name onto one of these.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ports {

// Port of raw TCP printers when the target names none.
inline constexpr int kRawTcpPort = 9100;

// Device files a port name stands for when no device is configured for it,
// most likely first: LPTn gives the n-th USB printer and the n-th parallel
// port (/dev/usb/lp{n-1}, /dev/lp{n-1}); COMn the n-th serial port and the
// n-th USB serial adapter (/dev/ttyS{n-1}, /dev/ttyUSB{n-1}). Letter case of
// the name does not matter. Empty for any other name.
QStringList defaultDevices(const QString& port);

// The target a port name stands for: configured when set (a device file, a
// TCP printer or a file), otherwise the first default device that exists,
// otherwise the first default device (so that the error names it). Empty
// when the port is unknown.
QString resolveTarget(const QString& port, const QString& configured);

// Whether the target is a device file (written through its own descriptor),
// rather than a TCP printer or a file.
bool isDeviceFile(const QString& target);

struct Result {
    bool ok = false;
    QString error; // why the bytes did not arrive
};

// Writes all bytes to a target, each step waiting at most timeoutMs: a device
// that stops taking bytes, or a printer that does not answer, fails instead
// of holding the caller. The write runs off the window's thread
// (offthread::run). A device file is never created.
Result writeTarget(const QString& target, const QByteArray& bytes, int timeoutMs);

} // namespace ports
