// Discovery over a fake /sys tree whose serial devices are real
// pseudo-terminals, so that test-opening them is real.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "cardreader/bus/port.h"
#include "cardreader/bus/port_opener.h"
#include "cardreader/bus/serial_port.h"
#include "cardreader/protocol/discovery.h"
#include "tests/cardreader/fake_port.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;

// Holds the master end open for the whole test, so that the slave named by path stays openable. If
// any setup step fails, path stays empty, which SetUp turns into a test failure.
struct Pty {
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0 &&
            ::ptsname_r(master, name, sizeof name) == 0)
            path = name;
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
    // Gives the slave's real device number. Written into the fake tree by addTty, it makes the
    // tree and the terminal behind a COM link agree.
    dev_t rdev() const
    {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_rdev;
    }
    int master = -1;
    std::string path;
};

// Serial through the system, the HID reader by the test's say.
class StubHidOpener : public bus::PortOpener {
public:
    explicit StubHidOpener(const bus::DeviceRoots& roots) : system_(roots) {}
    std::unique_ptr<bus::Port> openSerial(int n) override
    {
        // Recorded before the attempt, so a port that then fails to open is still counted as
        // tested.
        serialOpened.push_back(n);
        return system_.openSerial(n);
    }
    std::unique_ptr<bus::Port> openHidReader() override
    {
        ++hidOpened;
        return hidPresent ? std::make_unique<test::FakePort>(true) : nullptr;
    }
    bool hidPresent = false;
    int hidOpened = 0;
    std::vector<int> serialOpened;

private:
    bus::SystemPortOpener system_;
};

class FakeSysTree : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kestrum-discovery-XXXXXX";
        // mkdtemp writes the final name back into its argument, hence the writable array; root_
        // can only be taken from it afterwards.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "sys/class/tty");
        fs::create_directories(root_ / "sys/class/hidraw");
        fs::create_directories(root_ / "ports");
        for (const Pty& p : ptys_)
            ASSERT_FALSE(p.path.empty());
    }
    void TearDown() override { fs::remove_all(root_); }

    bus::DeviceRoots roots() const
    {
        return bus::DeviceRoots{(root_ / "sys").string(), (root_ / "dev").string(), (root_ / "ports").string()};
    }
    // Writes the device number as sysfs does, major and minor in decimal: makedev(4, 64) becomes
    // "4:64". The "device" subfolder is what sets an entry with hardware behind it apart from a
    // bare terminal.
    void addTty(const std::string& name, dev_t rdev, bool withDevice)
    {
        const fs::path dir = root_ / "sys/class/tty" / name;
        fs::create_directories(dir);
        if (withDevice)
            fs::create_directories(dir / "device");
        std::ofstream(dir / "dev") << major(rdev) << ':' << minor(rdev) << '\n';
    }
    void addHidraw(const std::string& name, const std::string& hidId)
    {
        const fs::path dir = root_ / "sys/class/hidraw" / name / "device";
        fs::create_directories(dir);
        std::ofstream(dir / "uevent") << "DRIVER=hid-generic\nHID_ID=" << hidId << "\nHID_NAME=x\n";
    }
    void link(const std::string& name, const std::string& target)
    {
        fs::create_symlink(target, root_ / "ports" / name);
    }
    std::vector<int> discover(bus::PortOpener& opener, int& result)
    {
        ReaderList list;
        // A stale count on entry: the returned vector only comes out right if discovery sets the
        // count itself, also when it finds nothing.
        list.count = 99;
        result = discoverReaders(roots(), opener, list);
        return std::vector<int>(list.entries, list.entries + list.count);
    }

    // Two serial adapters (COM5, COM2), a terminal without a device behind it
    // (COM7), a dangling link, names that are no port number, a device without
    // a link, two hidraw readers and a hidraw mouse.
    void buildShop()
    {
        addTty("ttyUSB0", ptys_[0].rdev(), true);
        addTty("ttyACM0", ptys_[1].rdev(), true);
        addTty("ttyS7", ptys_[2].rdev(), false);
        // Has a device behind it, but no COM link leads to this number, so it must not be listed.
        addTty("ttyS0", makedev(4, 64), true);
        link("COM5", ptys_[0].path);
        link("COM2", ptys_[1].path);
        link("COM7", ptys_[2].path);
        link("COM9", "/nonexistent/ttyUSB9");
        // Points at the same terminal as COM5. Taken as a number it would add a port 3, so the
        // expected list also proves that the leading zero is refused.
        link("COM03", ptys_[0].path);
        link("COMX", ptys_[0].path);
        std::ofstream(root_ / "ports/README") << "links\n";
        // HID_ID reads bus:vendor:product. hidraw0 and hidraw2 differ only in the bus field and
        // both count as readers, while hidraw1 differs in vendor and product and is skipped.
        addHidraw("hidraw0", "0003:00005131:00002007");
        addHidraw("hidraw1", "0003:0000046D:0000C52B");
        addHidraw("hidraw2", "0018:00005131:00002007");
    }

    fs::path root_;
    // Opened when the fixture is constructed, before SetUp checks them, and closed only after
    // TearDown has removed the links to them.
    Pty ptys_[3];
};

TEST_F(FakeSysTree, ListsOpenableSerialPortsByNumberThenEveryHidReader)
{
    buildShop();
    StubHidOpener opener(roots());
    int result = 0;
    // COM5 is linked before COM2, so the order 2, 5 comes from sorting by number and not from the
    // order of creation.
    EXPECT_EQ(discover(opener, result), (std::vector<int>{2, 5, kHidReaderEntry, kHidReaderEntry}));
    EXPECT_EQ(result, 0);
    // Serial candidates are test-opened (and closed again); HID entries are not.
    EXPECT_EQ(opener.serialOpened, (std::vector<int>{2, 5}));
    EXPECT_EQ(opener.hidOpened, 0);
    // Opening COM5 again works only if discovery has let go of it; the next test shows that a held
    // port is refused.
    EXPECT_NE(bus::openSerialPort((root_ / "ports/COM5").string()), nullptr);
}

TEST_F(FakeSysTree, PortHeldByAnotherProgramIsLeftOut)
{
    buildShop();
    // Must stay alive until discover has run, because destroying it would free COM2 and bring
    // entry 2 back.
    auto held = bus::openSerialPort((root_ / "ports/COM2").string());
    ASSERT_NE(held, nullptr);
    StubHidOpener opener(roots());
    int result = 0;
    EXPECT_EQ(discover(opener, result), (std::vector<int>{5, kHidReaderEntry, kHidReaderEntry}));
}

TEST_F(FakeSysTree, PortZeroIsTestedByOpeningTheHidReader)
{
    addTty("ttyUSB0", ptys_[0].rdev(), true);
    link("COM0", ptys_[0].path);
    StubHidOpener opener(roots());
    int result = 0;
    // The terminal behind COM0 could be opened, yet the entry is left out because the HID opener
    // returns null. For number 0 that answer alone decides.
    EXPECT_EQ(discover(opener, result), std::vector<int>{});
    EXPECT_EQ(opener.hidOpened, 1);
    EXPECT_TRUE(opener.serialOpened.empty());
    opener.hidPresent = true;
    EXPECT_EQ(discover(opener, result), std::vector<int>{0});
}

TEST_F(FakeSysTree, UnreadableDeviceListsEndDiscoveryWithMinusOne)
{
    buildShop();
    StubHidOpener opener(roots());
    int result = 0;
    fs::remove_all(root_ / "sys/class/hidraw");
    // The serial ports found before the hidraw folder proved missing stay in the list, so -1 can
    // come with a partial result.
    EXPECT_EQ(discover(opener, result), (std::vector<int>{2, 5}));
    EXPECT_EQ(result, -1);
    fs::remove_all(root_ / "sys/class/tty");
    EXPECT_EQ(discover(opener, result), std::vector<int>{});
    EXPECT_EQ(result, -1);
}

TEST_F(FakeSysTree, NoLinkFolderMeansNoSerialPorts)
{
    buildShop();
    fs::remove_all(root_ / "ports");
    StubHidOpener opener(roots());
    int result = 0;
    // Unlike a missing class folder, a missing link folder is no error: the result stays 0, and
    // the HID entries, which need no link, are still listed.
    EXPECT_EQ(discover(opener, result), (std::vector<int>{kHidReaderEntry, kHidReaderEntry}));
    EXPECT_EQ(result, 0);
}

} // namespace
} // namespace kestrum
