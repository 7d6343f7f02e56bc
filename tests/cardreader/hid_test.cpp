// The HID bus: report layouts from descriptors, input reports brought to one
// shape, and a whole exchange through hidraw on a virtual device (/dev/uhid).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <unistd.h>

#include "cardreader/bus/hid_port.h"
#include "cardreader/bus/hid_report_descriptor.h"
#include "cardreader/bus/port.h"
#include "cardreader/bus/port_opener.h"
#include "cardreader/protocol/discovery.h"
#include "cardreader/protocol/port_state.h"
#include "cardreader/protocol/result_codes.h"
#include "tests/support/readersim/reader_model.h"

namespace kestrum {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Vendor page, 64-byte input and output reports, no report IDs.
const Bytes kUnnumbered64 = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
                             0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x95, 0x40, 0x09, 0x01, 0x91, 0x02, 0xC0};

// For a descriptor that must be rejected, only the valid flag is compared; the lengths and the
// numbered flag are placeholders.
struct DescriptorCase {
    const char* name;
    Bytes descriptor;
    bool valid;
    // Length of the longest input report in bytes, plus one for the ID byte, which is counted even
    // when the device uses no report IDs.
    std::size_t input;
    std::size_t output;
    bool numbered;
};

class Descriptors : public testing::TestWithParam<DescriptorCase> {};

TEST_P(Descriptors, GiveReportLengthsCountingTheIdByte)
{
    const DescriptorCase& c = GetParam();
    bus::HidReportLayout layout;
    ASSERT_EQ(bus::parseHidReportDescriptor(c.descriptor.data(), c.descriptor.size(), layout), c.valid);
    // A rejected descriptor promises nothing about the layout, so its fields are not looked at.
    if (!c.valid)
        return;
    EXPECT_EQ(layout.lengths.input, c.input);
    EXPECT_EQ(layout.lengths.output, c.output);
    EXPECT_EQ(layout.numbered, c.numbered);
}

// The expected lengths are the data bytes plus the ID byte: 64 + 1 = 65, and for the numbered case
// 16 + 1 = 17 in and 32 + 1 = 33 out. In PushPopAndBits the input is 4 fields of 8 bits and 3 of 1
// bit, 35 bits, which round up to 5 bytes and give 6. With no output item the output length stays
// 0, without an ID byte.
INSTANTIATE_TEST_SUITE_P(Layouts, Descriptors,
                         testing::Values(DescriptorCase{"Unnumbered64", kUnnumbered64, true, 65, 65, false},
                                         // ID 1: 8 input bytes, ID 2: 32 output bytes, ID 3: 16 input bytes.
                                         DescriptorCase{"NumberedLongestWins",
                                                        {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01,
                                                         0x75, 0x08, 0x95, 0x08, 0x09, 0x01, 0x81, 0x02, 0x85,
                                                         0x02, 0x95, 0x20, 0x09, 0x01, 0x91, 0x02, 0x85, 0x03,
                                                         0x95, 0x10, 0x09, 0x01, 0x81, 0x02, 0xC0},
                                                        true,
                                                        17,
                                                        33,
                                                        true},
                                         // Push keeps the count of 4 that Pop brings back; bits round up.
                                         DescriptorCase{"PushPopAndBits",
                                                        {0x75, 0x08, 0x95, 0x04, 0xA4, 0x95, 0x10, 0xB4, 0x81, 0x02,
                                                         0x75, 0x01, 0x95, 0x03, 0x81, 0x02},
                                                        true,
                                                        6,
                                                        0,
                                                        false},
                                         DescriptorCase{"TruncatedItem", {0x75, 0x08, 0x95}, false, 0, 0, false},
                                         DescriptorCase{"ReportIdZero", {0x85, 0x00}, false, 0, 0, false},
                                         DescriptorCase{"PopWithoutPush", {0xB4}, false, 0, 0, false}),
                         [](const testing::TestParamInfo<DescriptorCase>& info) { return info.param.name; });

TEST(InputReports, ArriveIdByteFirstWhetherNumberedOrNot)
{
    const Bytes frame = {0xD7, 0xFF, 0x00, 0xE1, 0x00, 0xC9};
    std::uint8_t out[16] = {};

    // A numbered report already starts with its ID, so its 1 + 6 = 7 bytes come through unchanged.
    Bytes numbered = {0x01};
    numbered.insert(numbered.end(), frame.begin(), frame.end());
    ASSERT_EQ(bus::normaliseInputReport(true, numbered.data(), numbered.size(), out, sizeof out), 7u);
    EXPECT_EQ(Bytes(out, out + 7), numbered);

    // An unnumbered report gets a 0 put in front, 6 + 1 = 7 bytes, so the frame starts at index 1
    // in both cases.
    ASSERT_EQ(bus::normaliseInputReport(false, frame.data(), frame.size(), out, sizeof out), 7u);
    EXPECT_EQ(Bytes(out, out + 7), (Bytes{0x00, 0xD7, 0xFF, 0x00, 0xE1, 0x00, 0xC9}));

    // Never more than the room given.
    std::uint8_t small[3] = {};
    // The added ID byte counts against the room, so of 3 bytes only 2 are left for the frame. The
    // return value is the number of bytes written, not the number needed.
    EXPECT_EQ(bus::normaliseInputReport(false, frame.data(), frame.size(), small, sizeof small), 3u);
    EXPECT_EQ(Bytes(small, small + 3), (Bytes{0x00, 0xD7, 0xFF}));
}

// A virtual HID reader through the kernel's uhid: requests arrive as output
// reports, answers leave as unnumbered input reports.
class VirtualHidReader {
public:
    // Returns false and fills why when the machine offers no usable uhid, which lets the test skip
    // instead of fail. A descriptor opened before the failure is closed by the destructor.
    bool create(std::string& why)
    {
        fd_ = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
        if (fd_ < 0) {
            why = std::string("/dev/uhid: ") + std::strerror(errno);
            return false;
        }
        // Zero-initialised, so each field not set below reaches the kernel as 0 and the copied
        // name is followed by zeros.
        uhid_event ev{};
        ev.type = UHID_CREATE2;
        std::strcpy(reinterpret_cast<char*>(ev.u.create2.name), "virtual card reader");
        // Tells the kernel how much of the fixed-size rd_data array is the descriptor.
        ev.u.create2.rd_size = static_cast<__u16>(kUnnumbered64.size());
        std::memcpy(ev.u.create2.rd_data, kUnnumbered64.data(), kUnnumbered64.size());
        ev.u.create2.bus = 0x03; // USB
        // The library's own constants, so that the virtual device carries the IDs by which the
        // library knows its reader.
        ev.u.create2.vendor = bus::kReaderVendorId;
        ev.u.create2.product = bus::kReaderProductId;
        if (::write(fd_, &ev, sizeof ev) != static_cast<ssize_t>(sizeof ev)) {
            why = std::string("uhid create: ") + std::strerror(errno);
            return false;
        }
        // Started last: after a failed create there is no thread, and the destructor's joinable()
        // check relies on that.
        thread_ = std::thread([this] { serve(); });
        return true;
    }

    // The order matters: the thread is stopped and joined before the descriptor is closed, because
    // serve() polls, reads and writes it. The wait is short, since serve() looks at the flag again
    // after at most about 20 ms without events.
    ~VirtualHidReader()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0) {
            uhid_event ev{};
            ev.type = UHID_DESTROY;
            (void)::write(fd_, &ev, sizeof ev);
            ::close(fd_);
        }
    }

    readersim::ReaderModel model;

private:
    // Runs on its own thread and plays the device side: it takes each output report, strips what
    // surrounds the frame, lets the model answer and sends that answer back as an input report.
    void serve()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The timeout lets the loop notice stop_ when no event arrives; without it the join in
            // the destructor could wait forever.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            uhid_event ev{};
            if (::read(fd_, &ev, sizeof ev) <= 0)
                continue;
            // The kernel also reports events such as the device being started or opened, which
            // need no answer here.
            if (ev.type != UHID_OUTPUT)
                continue;
            const std::uint8_t* data = ev.u.output.data;
            std::size_t size = ev.u.output.size;
            // The output report as written: ID 0, 56 08, then the frame.
            if (size >= 3 && data[0] == 0x00) {
                // Drops the report ID, so that the two prefix bytes are at the front whether or
                // not the ID was delivered.
                ++data;
                --size;
            }
            // A report without the 56 08 prefix is ignored, which the library sees as a reader
            // that does not answer.
            if (size < 2 || data[0] != 0x56 || data[1] != 0x08)
                continue;
            Bytes answer = model.receive(data + 2, size - 2);
            // When the model has no answer, no report is sent, so the caller runs into its own
            // timeout.
            if (answer.empty())
                continue;
            uhid_event in{};
            in.type = UHID_INPUT2;
            // The descriptor announces 64-byte input reports, so the size is always 64. The event
            // was zeroed, so a shorter answer is padded with zeros, and a longer one is cut by the
            // copy below.
            in.u.input2.size = 64;
            std::memcpy(in.u.input2.data, answer.data(), std::min<std::size_t>(answer.size(), 64));
            (void)::write(fd_, &in, sizeof in);
        }
    }

    int fd_ = -1;
    // Atomic because the destructor sets it on one thread while serve() reads it on another.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(HidReaderOnVirtualDevice, ExchangesThroughHidraw)
{
    VirtualHidReader device;
    std::string why;
    if (!device.create(why))
        GTEST_SKIP() << "no virtual HID device here (" << why << ")";

    // The kernel makes the hidraw node a moment after the device.
    bus::SystemPortOpener opener;
    ReaderList list;
    std::unique_ptr<bus::Port> port;
    // The node may take a while to appear, so opening is retried every 50 ms for up to 3 seconds.
    // A steady clock keeps changes of the system time from altering the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (port == nullptr && std::chrono::steady_clock::now() < until) {
        port = bus::openHidReader(bus::DeviceRoots{});
        if (port == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (port == nullptr) {
        // Tells two cases apart: if discovery lists the reader although it would not open, the
        // test fails; if neither finds it, the machine lacks the node and the test is skipped.
        discoverReaders(bus::DeviceRoots{}, opener, list);
        ASSERT_EQ(std::count(list.entries, list.entries + list.count, kHidReaderEntry), 0)
            << "discovery lists the reader but it does not open";
        GTEST_SKIP() << "the kernel made no hidraw node for the virtual device";
    }

    // The true marks the port as HID. The handle has to be selected before a request is set, as
    // the calls below name no handle.
    const int handle = adoptSharedPort(std::move(port), true);
    selectSharedHandle(handle);
    ASSERT_TRUE(setSharedRequest(0x72, nullptr, 0));
    EXPECT_EQ(sharedExchange(), kExchangeOk);
    const std::uint8_t* r = sharedPortState().response;
    // The response starts at D7, so the report ID has been removed by now. It carries one data
    // byte, 00, and its check byte is D7 ^ FF ^ 00 ^ E1 ^ 01 ^ 00 = C8.
    EXPECT_EQ(Bytes(r, r + 7), (Bytes{0xD7, 0xFF, 0x00, 0xE1, 0x01, 0x00, 0xC8}));
    // 64 data bytes plus the ID byte, matching the descriptor given to the kernel.
    EXPECT_EQ(sharedPortState().hidLengths.input, 65u);
    // Shows that the request reached the model as a well-formed frame after the ID and prefix were
    // stripped.
    EXPECT_EQ(device.model.badFrames(), 0);
    // Closes the hidraw side while the virtual device still exists; the device itself goes away at
    // the end of the scope.
    closeSharedHandle(handle);
}

} // namespace
} // namespace kestrum
