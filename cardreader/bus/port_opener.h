// Opens reader ports by number. The library opens through this seam so that
// discovery and the open operations can run on fake ports in tests.
#pragma once

#include <memory>

#include "cardreader/bus/device_paths.h"

namespace kestrum::bus {

class Port;

class PortOpener {
public:
    virtual ~PortOpener() = default;
    // Serial port number n (COM n), with the reader's serial settings.
    virtual std::unique_ptr<Port> openSerial(int n) = 0;
    // The HID reader (vendor 0x5131, product 0x2007).
    virtual std::unique_ptr<Port> openHidReader() = 0;
};

// Opens the devices of the running system, or of the tree that roots names.
class SystemPortOpener final : public PortOpener {
public:
    explicit SystemPortOpener(DeviceRoots roots = {});
    std::unique_ptr<Port> openSerial(int n) override;
    std::unique_ptr<Port> openHidReader() override;

private:
    DeviceRoots roots_;
};

} // namespace kestrum::bus
