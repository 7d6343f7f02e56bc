#pragma once
// The cash drawer hangs on a receipt printer (or a serial port) and opens on
// a pulse command written to that printer. The system names it by a port name
// ("LPT1", "COM2"), mapped onto a device file, a TCP printer or a file the
// same way as for receipts (ports::resolveTarget). Tests install a drawer that
// captures what was sent.

#include "platform/ports/PortTarget.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace drawer {

// The opening pulse: ESC "p" 0 60 255 (pin 2, 120 ms on, 510 ms off).
QByteArray pulseBytes();

using ports::defaultDevices;

// A "file:PATH" target (a printer or drawer that writes into a file, as the
// demo shop's do) with a relative PATH taken in folder; any other target as
// it is.
QString anchorFileTarget(const QString& target, const QString& folder);


// The target to write for port (see ports::resolveTarget).
inline QString resolveDevice(const QString& port, const QString& configured)
{
    return ports::resolveTarget(port, configured);
}

using ports::Result;

// Writes bytes to a target.
class Drawer {
public:
    virtual ~Drawer() = default;
    virtual Result send(const QString& target, const QByteArray& bytes) = 0;
};

// The drawer in force. Installing nullptr restores the port writer
// (ports::writeTarget), which never creates a device file.
Drawer& current();
void install(Drawer* drawer);

// Sends the pulse to the target of port (see resolveDevice).
Result kick(const QString& port, const QString& configured = {});

} // namespace drawer
