/*
 * Finds attached readers by matching two views of the system: the tty devices that sysfs shows
 * with hardware behind them, and the COM links in the port folder. A link counts only when the
 * device it leads to has one of the collected device numbers, so names play no part in the match.
 * Serial candidates must then open, while hidraw devices are judged by their uevent text alone.
 */
#include "cardreader/protocol/discovery.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "cardreader/bus/hid_port.h"
#include "cardreader/bus/port.h"
#include "cardreader/bus/port_opener.h"
#include "cardreader/bus/sysfs.h"

namespace kestrum {
namespace {

// Serial port numbers come from link names "COM<n>" (n written plainly).
bool portNumber(const std::string& name, int& n)
{
    // Four to nine characters leave one to six digits, so n stays at or below 999999 and cannot
    // overflow.
    if (name.size() < 4 || name.size() > 9 || name.compare(0, 3, "COM") != 0)
        return false;
    n = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
        n = n * 10 + (name[i] - '0');
    }
    // Writing n back and comparing refuses leading zeros: COM07 gives 7, which is written as COM7
    // and differs.
    return name == "COM" + std::to_string(n);
}

// Device numbers of the terminals that have a device behind them (real
// serial hardware, USB adapters), as opposed to consoles and pseudo-terminals.
bool serialDevices(const std::string& sys, std::vector<dev_t>& devices)
{
    const std::string folder = sys + "/class/tty";
    std::vector<std::string> names;
    if (!bus::listFolder(folder, names))
        return false;
    for (const std::string& name : names) {
        const std::string base = folder + "/" + name;
        if (!bus::pathExists(base + "/device"))
            continue;
        std::string text;
        unsigned major = 0, minor = 0;
        // The dev file holds both numbers as text: 4:64 gives major 4 and minor 64.
        if (!bus::readTextFile(base + "/dev", text) || std::sscanf(text.c_str(), "%u:%u", &major, &minor) != 2)
            continue;
        devices.push_back(makedev(major, minor));
    }
    return true;
}

// The HID_ID line of a hidraw device's uevent: bus:vendor:product in hex.
bool isReader(const std::string& uevent)
{
    const std::size_t at = uevent.find("HID_ID=");
    if (at == std::string::npos)
        return false;
    unsigned busType = 0, vendor = 0, product = 0;
    // Adding 7 skips the HID_ID= prefix; leading zeros do no harm, so 0003:00000A1B:00000C2D gives
    // 3, 0xA1B and 0xC2D.
    if (std::sscanf(uevent.c_str() + at + 7, "%x:%x:%x", &busType, &vendor, &product) != 3)
        return false;
    return vendor == bus::kReaderVendorId && product == bus::kReaderProductId;
}

// A full list drops the entry and count stays at kMaxReaderEntries, which keeps the write inside
// the array.
bool append(ReaderList& list, int entry)
{
    if (list.count >= kMaxReaderEntries)
        return false;
    list.entries[list.count++] = entry;
    return true;
}

} // namespace

int discoverReaders(const bus::DeviceRoots& roots, bus::PortOpener& opener, ReaderList& list)
{
    list.count = 0;
    std::vector<dev_t> devices;
    if (!serialDevices(roots.sys, devices))
        return -1;

    const std::string folder = bus::portFolderOf(roots);
    std::vector<std::string> links;
    bus::listFolder(folder, links); // no folder: no numbered ports
    std::vector<std::pair<int, std::string>> ports;
    for (const std::string& link : links) {
        int n = 0;
        if (portNumber(link, n))
            ports.emplace_back(n, folder + "/" + link);
    }
    // Pairs compare by number first, so COM2 comes before COM10; sorting by name would reverse
    // them.
    std::sort(ports.begin(), ports.end());

    for (const auto& [n, path] : ports) {
        struct stat st {};
        // stat follows the link, so st_rdev belongs to the device it leads to; a dangling link
        // fails here and is skipped.
        if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
            continue;
        if (std::find(devices.begin(), devices.end(), st.st_rdev) == devices.end())
            continue;
        // Port 0 stands for the HID reader wherever a port number is opened.
        std::unique_ptr<bus::Port> port = n == 0 ? opener.openHidReader() : opener.openSerial(n);
        if (port == nullptr)
            continue;
        port.reset();
        append(list, n);
    }

    const std::string hidFolder = roots.sys + "/class/hidraw";
    std::vector<std::string> hidraw;
    if (!bus::listFolder(hidFolder, hidraw))
        return -1;
    for (const std::string& name : hidraw) {
        std::string uevent;
        if (bus::readTextFile(hidFolder + "/" + name + "/device/uevent", uevent) && isReader(uevent))
            append(list, kHidReaderEntry);
    }
    return 0;
}

ReaderList& readerList()
{
    static ReaderList list;
    return list;
}

} // namespace kestrum
