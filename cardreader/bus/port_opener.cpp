/*
 * Resolves the port folder at each serial open, not once at construction.
 */
#include "cardreader/bus/port_opener.h"

#include <utility>

#include "cardreader/bus/hid_port.h"
#include "cardreader/bus/port.h"
#include "cardreader/bus/serial_port.h"

namespace kestrum::bus {

SystemPortOpener::SystemPortOpener(DeviceRoots roots) : roots_(std::move(roots)) {}

std::unique_ptr<Port> SystemPortOpener::openSerial(int n)
{
    return openSerialPort(portDevicePath(n, portFolderOf(roots_)));
}

// The qualifier is needed because the member hides the free function of the same name.
std::unique_ptr<Port> SystemPortOpener::openHidReader() { return bus::openHidReader(roots_); }

} // namespace kestrum::bus
