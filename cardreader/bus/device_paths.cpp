/*
 * Joins folder and port number into a path without touching the file system, so a path comes back
 * whether or not the device exists.
 */
#include "cardreader/bus/device_paths.h"

#include <cstdlib>

namespace kestrum::bus {

std::string portFolder()
{
    const char* folder = std::getenv(kPortFolderVariable);
    if (folder != nullptr && folder[0] != '\0')
        return folder;
    return kDefaultPortFolder;
}

std::string portDevicePath(int n, const std::string& folder)
{
    std::string path = folder;
    // The slash is added once only: "/a" and "/a/" both give "/a/COM3".
    if (path.empty() || path.back() != '/')
        path += '/';
    path += "COM";
    path += std::to_string(n);
    return path;
}

std::string portDevicePath(int n) { return portDevicePath(n, portFolder()); }

std::string portFolderOf(const DeviceRoots& roots) { return roots.ports.empty() ? portFolder() : roots.ports; }

} // namespace kestrum::bus
