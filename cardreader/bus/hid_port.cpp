/*
 * Finds the reader among the hidraw nodes and serves it as a Port. Nodes are tried in listing
 * order; the first that opens, locks and matches gets its report layout read, and its descriptor
 * then belongs to the HidPort, which closes it on destruction. Incoming reports pass through an
 * inner buffer, so numbered and unnumbered ones reach the caller in one shape.
 */
#include "cardreader/bus/hid_port.h"

#include "cardreader/bus/fd_io.h"
#include "cardreader/bus/hid_report_descriptor.h"
#include "cardreader/bus/port.h"
#include "cardreader/bus/sysfs.h"

#include <vector>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/file.h>
#include <sys/ioctl.h>

namespace kestrum::bus {
namespace {

// hidraw never hands over more than this in one report.
constexpr std::size_t kMaxReport = 16384;
// Enough to empty a device's input queue without looping on a chatty one.
constexpr int kMaxPurgedReports = 256;

class HidPort final : public Port {
public:
    HidPort(int fd, const HidReportLayout& layout, bool layoutKnown)
        : fd_(fd), layout_(layout), layoutKnown_(layoutKnown), report_(kMaxReport)
    {
    }
    ~HidPort() override { closeFd(fd_); }

    long write(const std::uint8_t* data, std::size_t length, int timeoutMs) override
    {
        return writeWithTimeout(fd_, data, length, timeoutMs);
    }

    long read(std::uint8_t* data, std::size_t max, int timeoutMs) override
    {
        // The read needs room for a whole report, because hidraw drops the part that does not fit.
        // An unnumbered report of 64 bytes then returns 65, the ID byte included, if max allows.
        long n = readWithTimeout(fd_, report_.data(), report_.size(), timeoutMs);
        if (n <= 0)
            return n;
        return static_cast<long>(
            normaliseInputReport(layout_.numbered, report_.data(), static_cast<std::size_t>(n), data, max));
    }

    void purge() override
    {
        // The zero time-out takes only what is already queued, and the first empty or failed read
        // ends the loop.
        for (int i = 0; i < kMaxPurgedReports; ++i)
            if (readWithTimeout(fd_, report_.data(), report_.size(), 0) <= 0)
                break;
    }

    bool hidReportLengths(HidReportLengths& lengths) const override
    {
        if (!layoutKnown_)
            return false;
        lengths = layout_.lengths;
        return true;
    }

private:
    int fd_;
    HidReportLayout layout_;
    bool layoutKnown_;
    std::vector<std::uint8_t> report_; // one raw report, before normalising
};

bool readLayout(int fd, HidReportLayout& layout)
{
    int size = 0;
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) != 0 || size <= 0 || size > HID_MAX_DESCRIPTOR_SIZE)
        return false;
    hidraw_report_descriptor descriptor{};
    // HIDIOCGRDESC takes the wanted size from the structure, so it must be set before the call.
    descriptor.size = static_cast<__u32>(size);
    if (::ioctl(fd, HIDIOCGRDESC, &descriptor) != 0)
        return false;
    return parseHidReportDescriptor(descriptor.value, descriptor.size, layout);
}

} // namespace

std::unique_ptr<Port> openHidReader(const DeviceRoots& roots)
{
    std::vector<std::string> names;
    if (!listFolder(roots.sys + "/class/hidraw", names))
        return nullptr;
    for (const std::string& name : names) {
        const std::string node = roots.dev + "/" + name;
        int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        hidraw_devinfo info{};
        // The order matters: info is compared only after the ioctl has filled it. A device locked
        // by another program is passed over like a foreign one. The casts are needed because
        // hidraw declares both IDs as signed 16-bit values.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, HIDIOCGRAWINFO, &info) != 0 ||
            static_cast<std::uint16_t>(info.vendor) != kReaderVendorId ||
            static_cast<std::uint16_t>(info.product) != kReaderProductId) {
            closeFd(fd);
            continue;
        }
        HidReportLayout layout;
        // A descriptor we cannot read still gives a handle; the exchange then
        // reports the missing report layout with its own code.
        const bool known = readLayout(fd, layout);
        return std::make_unique<HidPort>(fd, layout, known);
    }
    return nullptr;
}

} // namespace kestrum::bus
