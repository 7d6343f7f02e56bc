// Opening readers for the families: the named port first, then discovery's
// list from the last entry to the first, on fake ports and a fake device tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "cardreader/bus/device_paths.h"
#include "cardreader/bus/port_opener.h"
#include "cardreader/families/family_io.h"
#include "cardreader/kestrum.h"
#include "cardreader/protocol/port_state.h"
#include "cardreader/protocol/result_codes.h"
#include "tests/cardreader/fake_port.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;

// Serial ports and the HID reader that open, and which of them answer.
class FakeOpener : public bus::PortOpener {
public:
    // The number is logged before the outcome is known, so attempts that fail appear in opened
    // too, in the order they were made.
    std::unique_ptr<bus::Port> openSerial(int n) override
    {
        opened.push_back(n);
        // An answering port counts as opening, so for serial ports setting answeringSerial alone
        // is enough.
        return make(n == answeringSerial, n == openingSerial || n == answeringSerial, false);
    }
    std::unique_ptr<bus::Port> openHidReader() override
    {
        // The HID reader is logged as -1, so one list shows the order of attempts across serial
        // ports and HID.
        opened.push_back(-1);
        return make(hidAnswers, hidOpens, true);
    }
    std::unique_ptr<bus::Port> make(bool answers, bool opens, bool hid)
    {
        // Null means the port could not be opened at all. A port returned without a model is the
        // other failure: it opens, but nothing answers on it.
        if (!opens)
            return nullptr;
        auto port = std::make_unique<test::FakePort>(hid);
        // The port only borrows the model, so this opener has to outlive each answering port it
        // hands out.
        if (answers)
            port->model = &reader;
        return port;
    }
    readersim::ReaderModel reader;
    std::vector<int> opened;
    // -100 matches no port number used in these tests, so by default no serial port opens.
    int openingSerial = -100; // opens but stays silent
    int answeringSerial = -100;
    bool hidOpens = false;
    bool hidAnswers = false;
};

class OpeningReaders : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into its argument, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/kestrum-open-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "sys/class/tty");
        fs::create_directories(root_ / "sys/class/hidraw");
        fs::create_directories(root_ / "ports");
        roots_ = bus::DeviceRoots{(root_ / "sys").string(), (root_ / "dev").string(), (root_ / "ports").string()};
        // The opener and the roots are passed by address and belong to the fixture, which is why
        // TearDown has to withdraw them before the members are destroyed.
        setReaderOpenerForTests(&opener_, &roots_);
    }
    void TearDown() override
    {
        setReaderOpenerForTests(nullptr, nullptr);
        // Context 5 is process-wide and may still hold a port that points into opener_.reader, so
        // it is closed while the opener still exists.
        closeReaderContext(5);
        fs::remove_all(root_);
    }
    void listHidReader()
    {
        fs::create_directories(root_ / "sys/class/hidraw/hidraw0/device");
        // HID_ID carries bus, vendor and product in hex. The temporary stream is closed at the end
        // of the statement, so the line is on disk before discovery reads it.
        std::ofstream(root_ / "sys/class/hidraw/hidraw0/device/uevent") << "HID_ID=0003:00005131:00002007\n";
    }

    fs::path root_;
    bus::DeviceRoots roots_;
    FakeOpener opener_;
};

TEST_F(OpeningReaders, NamedPortThatAnswersIsTakenWithoutDiscovery)
{
    opener_.answeringSerial = 4;
    const int handle = ic_init(3, 9600);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(opener_.opened, std::vector<int>{4}); // port 3 is COM4
    EXPECT_EQ(sharedPortState().currentHandle, handle);
    EXPECT_FALSE(sharedPortState().hid);
    EXPECT_EQ(ks_lastOpenError(), 0);
    EXPECT_EQ(ic_exit(handle), 0);
    // COM5 does not open here, since only 4 was set as answering. The error below is therefore
    // kRequestNotWritten, whereas a port that opens and stays silent gives kNoResponse.
    EXPECT_EQ(ks_openPort(5), -2); // COM5 silent, nothing listed
    EXPECT_EQ(ks_lastOpenError(), kRequestNotWritten) << "no port opened";
}

TEST_F(OpeningReaders, NothingListedAndNothingAnswering)
{
    opener_.openingSerial = 1;
    EXPECT_EQ(ic_init(0, 0), -1);
    EXPECT_EQ(ks_lastOpenError(), kNoResponse) << "COM1 opened and stayed silent";
    EXPECT_EQ(rf_init(-1, 0), -1);
    EXPECT_EQ(opener_.opened, (std::vector<int>{1, -1}));
    listHidReader();
    opener_.hidOpens = true;
    // Cleared so that the list checked below covers only the two calls made after the HID reader
    // is listed.
    opener_.opened.clear();
    // With a reader listed that opens but stays silent, the results differ from those with nothing
    // listed: -3 instead of -1 here, and -4 instead of -2 for ks_openPort.
    EXPECT_EQ(rf_init(0, 0), -3);
    EXPECT_EQ(ks_openPort(5), -4);
    EXPECT_EQ(opener_.opened, (std::vector<int>{1, -1, 5, -1}));
    // A failed open must not leave the silent port behind in the context.
    EXPECT_EQ(readerContext(5)->port, nullptr);
}

TEST_F(OpeningReaders, DiscoveredHidReaderIsOpenedWhenTheNamedPortIsSilent)
{
    listHidReader();
    // Both flags are needed: unlike the serial case, make() returns null when hidOpens is false,
    // whatever hidAnswers says.
    opener_.hidOpens = opener_.hidAnswers = true;
    const int handle = ic_init(7, 0);
    EXPECT_GT(handle, 0);
    EXPECT_TRUE(sharedPortState().hid);
    ic_exit(handle);
    EXPECT_EQ(ks_openPort(5), 1);
    EXPECT_TRUE(readerContext(5)->hid);
    EXPECT_EQ(ks_closePort(5), 1);
}

} // namespace
} // namespace kestrum
