// The exchange over fake ports: reading in rounds, every way it fails, HID
// report framing, the shared HID flag and the reader contexts' limits.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cardreader/protocol/frame.h"
#include "cardreader/protocol/port_state.h"
#include "cardreader/protocol/result_codes.h"
#include "tests/cardreader/fake_port.h"

namespace kestrum {
namespace {

using Bytes = std::vector<std::uint8_t>;
using readersim::responseFrame;

// The request for command 0x72 without payload. The last byte is the XOR of those before it: 7D ^
// 00 ^ FF ^ 72 ^ 00 = F0.
const Bytes kStatusFrame = {0x7D, 0x00, 0xFF, 0x72, 0x00, 0xF0};

// Builds an input report with ID byte 0 in front, the frame from index 1 and zeros behind. The
// length must be at least one more than the frame size, or the copy would run past the end.
Bytes report(std::size_t length, const Bytes& frame)
{
    Bytes r(length, 0);
    std::copy(frame.begin(), frame.end(), r.begin() + 1);
    return r;
}

// The shared port state on fake ports.
class SharedExchange : public testing::Test {
protected:
    // Ownership goes to the shared port state; the returned pointer is only for scripting and
    // inspecting the fake, and must not be used once its handle is closed. The new port is also
    // selected, so the next exchange uses it.
    test::FakePort* open(bool hid)
    {
        auto fake = std::make_unique<test::FakePort>(hid);
        test::FakePort* port = fake.get();
        handles_.push_back(adoptSharedPort(std::move(fake), hid));
        selectSharedHandle(handles_.back());
        return port;
    }
    static int exchangeStatus()
    {
        setSharedRequest(0x72, nullptr, 0);
        return sharedExchange();
    }
    static Bytes response(std::size_t n)
    {
        const std::uint8_t* area = sharedPortState().response;
        return Bytes(area, area + n);
    }
    // The port state is shared by the whole process, so handles left open would carry over into
    // the next test. A handle that a test has already closed is closed here a second time.
    void TearDown() override
    {
        for (int h : handles_)
            closeSharedHandle(h);
    }

    readersim::ReaderModel reader_;
    std::vector<int> handles_;
};

TEST_F(SharedExchange, SerialAnswerTricklingInByteByByteIsAssembled)
{
    test::FakePort* port = open(false);
    port->model = &reader_;
    // The seven-byte answer arrives as seven chunks, and each read returns at most one, so a
    // single read can never complete the frame.
    port->answerPiece = 1;
    EXPECT_EQ(exchangeStatus(), kExchangeOk);
    // The eighth byte lies behind the answer and must read as zero.
    EXPECT_EQ(response(8), (Bytes{0xD7, 0xFF, 0x00, 0xE1, 0x01, 0x00, 0xC8, 0x00}));
    // The purge comes before the write: the answer queued by the write survives.
    EXPECT_EQ(port->purges, 1);
    EXPECT_EQ(reader_.badFrames(), 0);
    ASSERT_EQ(reader_.requests().size(), 1u);
    EXPECT_EQ(reader_.requests()[0].command, 0x72);
}

// One scripted exchange and the code it must return. The tables also hold exchanges that succeed,
// with result 1, to mark the limit next to the failing ones.
struct Failure {
    const char* name;
    bool hid;
    // Any value from -1 up is returned by the fake's write as it stands, and no reply is queued
    // then.
    long writeResult; // -2: written whole
    std::vector<Bytes> reply;
    int result;
};

class ExchangeFailures : public SharedExchange, public testing::WithParamInterface<Failure> {};

TEST_P(ExchangeFailures, GiveTheirResultCode)
{
    const Failure& f = GetParam();
    test::FakePort* port = open(f.hid);
    port->writeResult = f.writeResult;
    port->reply = f.reply;
    EXPECT_EQ(exchangeStatus(), f.result);
    // Whatever came, nothing beyond the receive buffer was asked for.
    EXPECT_LE(port->delivered, kBufferSize);
}

// The largest payload a one-byte length can declare: 5 header bytes, 255 data bytes and the check
// byte make 261, far beyond the receive buffer.
Bytes oversized()
{
    Bytes frame = responseFrame(0xE1, Bytes(255, 0x55));
    return frame;
}

// Status 0xE2 is 226 and comes back negated as -226, whereas 0x10 gives the general -102.
// FiveBytes declares one data byte, so seven bytes are due and -101 results. BadCheckByte carries
// data 01 with the check byte for data 00: C8 instead of C9. For the limit, 5 + 114 + 1 = 120
// bytes just fit and 115 data bytes make 121.
INSTANTIATE_TEST_SUITE_P(
    Serial, ExchangeFailures,
    testing::Values(Failure{"WriteFails", false, -1, {}, -100}, Failure{"WriteShort", false, 3, {}, -100},
                    Failure{"NoAnswer", false, -2, {}, -101},
                    Failure{"FiveBytes", false, -2, {{0xD7, 0xFF, 0x00, 0xE1, 0x01}}, -101},
                    Failure{"ErrorStatusE2", false, -2, {responseFrame(0xE2, {})}, -226},
                    Failure{"ErrorStatus10", false, -2, {responseFrame(0x10, {})}, -102},
                    Failure{"BadCheckByte", false, -2, {{0xD7, 0xFF, 0x00, 0xE1, 0x01, 0x01, 0xC8}}, -102},
                    Failure{"OversizedLength", false, -2, {oversized()}, -102},
                    // Beyond the 120-byte buffers by one byte.
                    Failure{"LengthJustTooLong", false, -2, {responseFrame(0xE1, Bytes(115, 0x01))}, -102},
                    Failure{"LongestThatFits", false, -2, {responseFrame(0xE1, Bytes(114, 0x01))}, 1}),
    [](const testing::TestParamInfo<Failure>& info) { return info.param.name; });

// A write of 64 out of 65 bytes counts as failed. The 30-byte report holds a complete seven-byte
// frame and still gives -101, because the port declares input reports of 65. A length byte of 0xFF
// claims 255 data bytes, more than the report can hold, and is refused as malformed.
INSTANTIATE_TEST_SUITE_P(
    Hid, ExchangeFailures,
    testing::Values(Failure{"Answer", true, -2, {report(65, responseFrame(0xE1, {0x01}))}, 1},
                    Failure{"WriteShort", true, 64, {}, -100}, Failure{"NoAnswer", true, -2, {}, -101},
                    Failure{"ReportShorterThanDeclared", true, -2, {report(30, responseFrame(0xE1, {0x01}))}, -101},
                    Failure{"ErrorStatusE2", true, -2, {report(65, responseFrame(0xE2, {}))}, -226},
                    Failure{"LengthBeyondReport", true, -2, {report(65, {0xD7, 0xFF, 0x00, 0xE1, 0xFF, 0x00})}, -102},
                    Failure{"BadCheckByte", true, -2, {report(65, {0xD7, 0xFF, 0x00, 0xE1, 0x00, 0x00})}, -102}),
    [](const testing::TestParamInfo<Failure>& info) { return info.param.name; });

TEST_F(SharedExchange, HidRequestGoesOutAsOutputReportAndAnswerLosesItsReportId)
{
    test::FakePort* port = open(true);
    port->model = &reader_;
    EXPECT_EQ(exchangeStatus(), kExchangeOk);
    ASSERT_EQ(port->writes.size(), 1u);
    // The report always goes out at its full declared length: ID 0, the bytes 56 08, the six-byte
    // frame, and 56 zeros.
    Bytes expected(65, 0);
    const Bytes head = {0x00, 0x56, 0x08, 0x7D, 0x00, 0xFF, 0x72, 0x00, 0xF0};
    std::copy(head.begin(), head.end(), expected.begin());
    EXPECT_EQ(port->writes[0], expected);
    EXPECT_EQ(response(7), (Bytes{0xD7, 0xFF, 0x00, 0xE1, 0x01, 0x00, 0xC8}));
    EXPECT_EQ(sharedPortState().hidLengths.input, 65u);
}

// The lengths are given as input first, then output.
struct HidLayoutCase {
    const char* name;
    bool hasLengths;
    bus::HidReportLengths lengths;
};

class HidLayoutRefused : public SharedExchange, public testing::WithParamInterface<HidLayoutCase> {};

TEST_P(HidLayoutRefused, BeforeAnythingIsWritten)
{
    test::FakePort* port = open(true);
    port->hasLengths = GetParam().hasLengths;
    port->reportLengths = GetParam().lengths;
    EXPECT_EQ(exchangeStatus(), kHidReportNotPrepared);
    EXPECT_TRUE(port->writes.empty());
}

// The status request needs 3 + 6 = 9 bytes, so an output report of 8 is one short. Reports of 200
// exceed the 120-byte buffers in either direction.
INSTANTIATE_TEST_SUITE_P(Layouts, HidLayoutRefused,
                         testing::Values(HidLayoutCase{"NoReportLayout", false, {65, 65}},
                                         HidLayoutCase{"OutputReportTooShortForFrame", true, {65, 8}},
                                         HidLayoutCase{"OutputReportBeyondBuffer", true, {65, 200}},
                                         HidLayoutCase{"InputReportBeyondBuffer", true, {200, 65}}),
                         [](const testing::TestParamInfo<HidLayoutCase>& info) { return info.param.name; });

TEST_F(SharedExchange, TransportFollowsTheReaderOpenedLastNotTheHandle)
{
    test::FakePort* hid = open(true);
    const int hidHandle = handles_.back();
    test::FakePort* serial = open(false);
    const int serialHandle = handles_.back();

    // A serial reader opened after the HID one: serial framing, also on the HID handle.
    selectSharedHandle(hidHandle);
    // The result is ignored: with no reply scripted the exchange cannot succeed, and only the
    // framing of the written bytes matters here.
    exchangeStatus();
    ASSERT_EQ(hid->writes.size(), 1u);
    EXPECT_EQ(hid->writes[0], kStatusFrame);

    // Once a HID reader is opened last, the serial handle gets HID framing,
    // which a serial device cannot carry: it has no report layout.
    test::FakePort* hid2 = open(true);
    selectSharedHandle(serialHandle);
    EXPECT_EQ(exchangeStatus(), kHidReportNotPrepared);
    EXPECT_TRUE(serial->writes.empty());
    selectSharedHandle(handles_.back());
    exchangeStatus();
    ASSERT_EQ(hid2->writes.size(), 1u);
    EXPECT_EQ(hid2->writes[0].size(), 65u);
}

TEST_F(SharedExchange, ClosedHandleCannotBeWrittenTo)
{
    test::FakePort* port = open(false);
    (void)port;
    closeSharedHandle(handles_.back());
    // Closing the selected handle also clears the selection, and selecting the old number again
    // does not bring the port back.
    EXPECT_EQ(sharedPortState().currentHandle, 0);
    selectSharedHandle(handles_.back());
    EXPECT_EQ(exchangeStatus(), kRequestNotWritten);
}

// Reader contexts.

class ContextExchange : public testing::Test {
protected:
    // Only for numbers 0 to 255, since TearDown dereferences the context of each number opened
    // here.
    test::FakePort* open(int n)
    {
        auto fake = std::make_unique<test::FakePort>();
        test::FakePort* port = fake.get();
        EXPECT_TRUE(openReaderContext(n, std::move(fake), false));
        opened_.push_back(n);
        return port;
    }
    // The contexts outlive the test, so a device number set by one test would otherwise show up in
    // the requests of a later one.
    void TearDown() override
    {
        for (int n : opened_) {
            closeReaderContext(n);
            readerContext(n)->deviceNumber = 0;
        }
    }
    std::vector<int> opened_;
};

TEST_F(ContextExchange, NumbersOutsideTheTableAreRefused)
{
    // -1 and 256 lie directly outside the table, and 0 and 255 below are its first and last
    // entries.
    for (int n : {-1, 256, 100000}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(readerContext(n), nullptr);
        EXPECT_FALSE(openReaderContext(n, std::make_unique<test::FakePort>(), false));
        EXPECT_FALSE(setContextRequest(n, 0xA1, nullptr, 0));
        EXPECT_EQ(contextExchange(n), kRequestNotWritten);
        EXPECT_EQ(closeReaderContext(n), -1);
    }
    EXPECT_NE(readerContext(0), nullptr);
    EXPECT_NE(readerContext(255), nullptr);
}

TEST_F(ContextExchange, FramesBeyondTwentyThreeBytesAreRefused)
{
    test::FakePort* port = open(9);
    // 5 header bytes, 18 data bytes and the check byte make 24, one more than the 23 a context
    // holds; 17 is the longest payload.
    const Bytes payload(18, 0x11);
    EXPECT_FALSE(setContextRequest(9, 0xA5, payload.data(), payload.size()));
    // Even when the area is filled by hand, nothing longer goes out.
    readerContext(9)->request[4] = 18;
    // Byte 4 is the frame's length field. Raising it past setContextRequest shows that the
    // exchange checks the length again before it writes.
    EXPECT_EQ(contextExchange(9), kRequestNotWritten);
    EXPECT_TRUE(port->writes.empty());

    // A response of 24 bytes cannot be checked within the context's 23.
    ASSERT_TRUE(setContextRequest(9, 0xA4, payload.data(), 1));
    port->reply = {responseFrame(0xE1, Bytes(18, 0x22))};
    EXPECT_EQ(contextExchange(9), kMalformedResponse);
    port->reply = {responseFrame(0xE1, Bytes(17, 0x22))};
    EXPECT_EQ(contextExchange(9), kExchangeOk);
    // Data starts at index 5, so this is the last of the 17 data bytes, directly before the check
    // byte.
    EXPECT_EQ(readerContext(9)->response[5 + 16], 0x22);
}

TEST_F(ContextExchange, ContextsKeepTheirOwnPortsAndDeviceNumbers)
{
    test::FakePort* a = open(3);
    test::FakePort* b = open(4);
    readerContext(4)->deviceNumber = 0x42;
    a->reply = {responseFrame(0xE1, {0xAA})};
    b->reply = {responseFrame(0xE1, {0xBB})};
    ASSERT_TRUE(setContextRequest(4, 0xA1, nullptr, 0));
    EXPECT_EQ(contextExchange(4), kExchangeOk);
    EXPECT_TRUE(a->writes.empty());
    ASSERT_EQ(b->writes.size(), 1u);
    // The second byte of a request carries the context's device number, which is 0 in the plain
    // status frame above.
    EXPECT_EQ(b->writes[0][1], 0x42);
    EXPECT_EQ(readerContext(4)->response[5], 0xBB);
    // Port a queues its reply only when written to, so 0xAA must not turn up in context 3.
    EXPECT_EQ(readerContext(3)->response[5], 0x00);
}

} // namespace
} // namespace kestrum
