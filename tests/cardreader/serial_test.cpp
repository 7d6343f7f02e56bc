// The serial bus against the reader simulator on a pseudo-terminal: settings,
// exclusive opening, and every exchange result through the simulator's faults.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <termios.h>

#include "cardreader/bus/port.h"
#include "cardreader/bus/serial_port.h"
#include "cardreader/protocol/port_state.h"
#include "cardreader/protocol/result_codes.h"
#include "tests/support/readersim/pty_reader.h"

namespace kestrum {
namespace {

using readersim::Fault;

// Runs the library's serial port against a simulated reader on a pseudo-terminal, so that real
// terminal settings, writes and reads are exercised. SetUp starts the simulator, opens its path,
// hands the port to the shared state and selects the handle; the shared request and exchange calls
// take no handle and work on the selected one. The simulator must be running before its path is
// opened, and TearDown closes the port before the simulator is destroyed. The last test goes
// through a numbered reader context instead of the shared handle.
class SimulatedSerialReader : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim_.start()) << sim_.errorText();
        auto port = bus::openSerialPort(sim_.path());
        ASSERT_NE(port, nullptr);
        handle_ = adoptSharedPort(std::move(port), false);
        selectSharedHandle(handle_);
    }
    void TearDown() override { closeSharedHandle(handle_); }

    static int exchangeStatus()
    {
        // Command 72 without payload asks for the contact status, the same request that
        // readersim_test.cpp spells out byte by byte.
        setSharedRequest(0x72, nullptr, 0);
        return sharedExchange();
    }

    readersim::PtyReader sim_;
    // Stays 0 when SetUp stops early; TearDown runs even then.
    int handle_ = 0;
};

TEST_F(SimulatedSerialReader, PortIsSetUpAsTheReaderNeeds)
{
    termios tio{};
    ASSERT_TRUE(sim_.terminalSettings(tio));
    EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B57600));
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B57600));
    // Frames use all eight bits, as the start byte D7 shows, so seven data bits would damage them.
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // ICANON would hold bytes back until a line end, ECHO would send answers back to the reader,
    // and ISIG would turn bytes such as 03 into signals.
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // IXON and IXOFF would take 11 and 13 for flow control, and ICRNL would change 0D into 0A
    // within a frame.
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
}

TEST_F(SimulatedSerialReader, PortOpensOnlyOnceAtATime)
{
    EXPECT_EQ(bus::openSerialPort(sim_.path()), nullptr);
    // The first port has to be closed before the path opens again. TearDown closes the same handle
    // a second time.
    closeSharedHandle(handle_);
    auto again = bus::openSerialPort(sim_.path());
    EXPECT_NE(again, nullptr);
}

TEST_F(SimulatedSerialReader, AnswersStatus)
{
    EXPECT_EQ(exchangeStatus(), kExchangeOk);
    const std::uint8_t* r = sharedPortState().response;
    // The whole frame is kept, check byte included: D7^FF^00^E1^01^00 = C8.
    EXPECT_EQ(std::vector<std::uint8_t>(r, r + 7),
              (std::vector<std::uint8_t>{0xD7, 0xFF, 0x00, 0xE1, 0x01, 0x00, 0xC8}));
    EXPECT_EQ(sim_.model().badFrames(), 0);
}

struct FaultCase {
    const char* name;
    Fault fault;
    std::uint8_t status;
    int result;
};

class SimulatorFaults : public SimulatedSerialReader, public testing::WithParamInterface<FaultCase> {};

// The fault lasts for one answer, so the first exchange shows the failure and the second must
// succeed on the same open port.
TEST_P(SimulatorFaults, GiveTheirResultCodeAndLeaveThePortUsable)
{
    sim_.model().setFault(GetParam().fault, GetParam().status, 1);
    EXPECT_EQ(exchangeStatus(), GetParam().result);
    // Whatever the failed answer left behind is purged before the next request.
    EXPECT_EQ(exchangeStatus(), kExchangeOk);
    // One request for each exchange: a failed exchange is not repeated behind the caller's back.
    EXPECT_EQ(sim_.model().requests().size(), 2u);
}

// An answer without data is six bytes long, so five bytes can't be a frame and count as no
// response. An error status is returned negated, E2 = 226 giving -226. C9 (201) is the lowest
// status taken here as an error; C8 (200), just below it, makes the answer malformed.
INSTANTIATE_TEST_SUITE_P(Faults, SimulatorFaults,
                         testing::Values(FaultCase{"NoAnswer", Fault::NoAnswer, 0, kNoResponse},
                                         FaultCase{"FiveByteAnswer", Fault::ShortAnswer, 0, kNoResponse},
                                         FaultCase{"WrongStartByte", Fault::WrongStartByte, 0, kMalformedResponse},
                                         FaultCase{"WrongHeader", Fault::WrongHeader, 0, kMalformedResponse},
                                         FaultCase{"WrongCheckByte", Fault::WrongCheckByte, 0, kMalformedResponse},
                                         FaultCase{"OversizedLength", Fault::OversizedLength, 0, kMalformedResponse},
                                         FaultCase{"StatusE2", Fault::ErrorStatus, 0xE2, -226},
                                         FaultCase{"StatusC9", Fault::ErrorStatus, 0xC9, -201},
                                         FaultCase{"StatusFF", Fault::ErrorStatus, 0xFF, -255},
                                         FaultCase{"StatusC8", Fault::ErrorStatus, 0xC8, kMalformedResponse},
                                         FaultCase{"Status10", Fault::ErrorStatus, 0x10, kMalformedResponse}),
                         [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST_F(SimulatedSerialReader, RequestToAVanishedReaderIsNotWritten)
{
    sim_.stop();
    EXPECT_EQ(exchangeStatus(), kRequestNotWritten);
}

TEST(SimulatedSerialContext, IdentityCarriesTheContextsDeviceNumber)
{
    readersim::PtyReader sim;
    ASSERT_TRUE(sim.start()) << sim.errorText();
    ASSERT_TRUE(openReaderContext(12, bus::openSerialPort(sim.path()), false));
    // The number is set on the context before the request is built, and the simulator reports it
    // as the device the request was sent to.
    readerContext(12)->deviceNumber = 3;
    ASSERT_TRUE(setContextRequest(12, 0xA1, nullptr, 0));
    EXPECT_EQ(contextExchange(12), kExchangeOk);
    ASSERT_EQ(sim.model().requests().size(), 1u);
    EXPECT_EQ(sim.model().requests()[0].device, 3);
    const readersim::Identity identity;
    // Byte 4 of an answer is the data length and the data starts at byte 5, so bytes 5 and 8 are
    // the first and the last of the four.
    EXPECT_EQ(readerContext(12)->response[4], 4);
    EXPECT_EQ(readerContext(12)->response[5], identity.deviceType);
    EXPECT_EQ(readerContext(12)->response[8], identity.type);
    closeReaderContext(12);
    // Context 12 can still be reached after the close; the number goes back to 0 so that a later
    // user of this context doesn't start with 3.
    readerContext(12)->deviceNumber = 0;
}

} // namespace
} // namespace kestrum
