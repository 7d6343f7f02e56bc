// Where the library finds devices: the system's device lists, the device
// nodes, and the folder of COM<n> links that gives serial ports their numbers.
#pragma once

#include <string>

namespace kestrum::bus {

// Environment variable that names the folder of COM<n> links.
inline constexpr const char* kPortFolderVariable = "KESTRUM_PORT_DIR";
// The folder used when the variable is not set.
inline constexpr const char* kDefaultPortFolder = "/etc/kestrum/ports";

struct DeviceRoots {
    std::string sys = "/sys";
    std::string dev = "/dev";
    std::string ports; // empty: the library setting (portFolder())
};

// The folder of COM<n> links: $KESTRUM_PORT_DIR, else /etc/kestrum/ports.
std::string portFolder();

// The device path of port number n: "<folder>/COM<n>", usually a link to the
// device node (/dev/ttyUSB0, /dev/serial/by-id/..., a pseudo-terminal).
std::string portDevicePath(int n, const std::string& folder);
std::string portDevicePath(int n);

// The folder of links that roots names, or the library setting.
std::string portFolderOf(const DeviceRoots& roots);

} // namespace kestrum::bus
