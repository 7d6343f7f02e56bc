// The frame vectors: requests as the library writes them, responses as the
// checker judges them.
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

// The wire field is the whole frame: 7D, device, FF, command, payload length, payload, then the
// XOR of all bytes before it. For ContactBeep10, 7D ^ 00 ^ FF is 82, ^ 71 is F3, ^ 01 is F2, and ^
// 0A gives the final F8.
struct RequestVector {
    const char* name;
    bool context; // through a reader context, else the shared port state
    // Applied only on the context path; the shared path ignores it, so its vectors keep 0 here and
    // in the second wire byte.
    std::uint8_t device;
    std::uint8_t command;
    Bytes payload;
    Bytes wire;
};

class RequestFrames : public testing::TestWithParam<RequestVector> {};

TEST_P(RequestFrames, GoOutByteForByte)
{
    const RequestVector& v = GetParam();
    auto fake = std::make_unique<test::FakePort>();
    // Ownership of the port moves into the library state below. This raw pointer stays valid only
    // until the context or handle is closed, so the writes are checked before that.
    test::FakePort* port = fake.get();
    int handle = 0;
    if (v.context) {
        ASSERT_TRUE(openReaderContext(7, std::move(fake), false));
        readerContext(7)->deviceNumber = v.device;
        ASSERT_TRUE(setContextRequest(7, v.command, v.payload.data(), v.payload.size()));
        // The fake port has no model, so no answer is the expected result; the request has still
        // been written and recorded.
        EXPECT_EQ(contextExchange(7, 3), kNoResponse);
    } else {
        handle = adoptSharedPort(std::move(fake), false);
        // setSharedRequest and sharedExchange take no handle and work on the selected one, so the
        // selection has to come first.
        selectSharedHandle(handle);
        ASSERT_TRUE(setSharedRequest(v.command, v.payload.data(), v.payload.size()));
        EXPECT_EQ(sharedExchange(3), kNoResponse);
    }
    // The frame must leave in a single write. This is an assertion that stops the test, because
    // the next line indexes the first write.
    ASSERT_EQ(port->writes.size(), 1u);
    EXPECT_EQ(port->writes[0], v.wire);
    if (v.context) {
        closeReaderContext(7);
        // The context outlives the test, so the device number is put back to 0 for whatever uses
        // context 7 next.
        readerContext(7)->deviceNumber = 0;
    } else {
        closeSharedHandle(handle);
    }
}

// The two identity vectors differ only in the device number, which shows that it enters the check
// byte: 23 for device 0, 23 ^ 05 = 26 for device 5. In ContextWriteBlock the length byte 11 is 17,
// one block number plus 16 data bytes.
INSTANTIATE_TEST_SUITE_P(
    Vectors, RequestFrames,
    testing::Values(RequestVector{"ContactStatus", false, 0, 0x72, {}, {0x7D, 0x00, 0xFF, 0x72, 0x00, 0xF0}},
                    RequestVector{"ContactBeep10", false, 0, 0x71, {0x0A}, {0x7D, 0x00, 0xFF, 0x71, 0x01, 0x0A, 0xF8}},
                    RequestVector{"ContextIdentity", true, 0, 0xA1, {}, {0x7D, 0x00, 0xFF, 0xA1, 0x00, 0x23}},
                    RequestVector{"ContextIdentityDevice5", true, 5, 0xA1, {}, {0x7D, 0x05, 0xFF, 0xA1, 0x00, 0x26}},
                    // The longest frame a context carries: block number and 16 bytes.
                    RequestVector{"ContextWriteBlock",
                                  true,
                                  0,
                                  0xA5,
                                  {0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                                  {0x7D, 0x00, 0xFF, 0xA5, 0x11, 0x04, 1,  2,  3,  4,  5,   6,
                                   7,    8,    9,    10,   11,   12,   13, 14, 15, 16, 0x22}}),
    [](const testing::TestParamInfo<RequestVector>& info) { return info.param.name; });

// A result of 1 means the frame is accepted. Negative results are either the negated status byte
// or -102 for a malformed frame.
struct ResponseVector {
    const char* name;
    Bytes frame;
    int result;
};

class ResponseFrames : public testing::TestWithParam<ResponseVector> {};

TEST_P(ResponseFrames, AreJudgedByTheirBytes)
{
    const ResponseVector& v = GetParam();
    EXPECT_EQ(checkResponse(v.frame.data(), v.frame.size()), v.result);
}

// Status E1 is success; C9 to FF are returned negated, so E2 (226) gives -226, while C8 (200),
// just below that range, gives -102. The wrong start, wrong header and too long vectors carry a
// correct XOR, so only the named defect can reject them. LongerThanHeld announces 5 data bytes,
// which needs 5 + 5 + 1 = 11 bytes, but holds 7.
INSTANTIATE_TEST_SUITE_P(
    Vectors, ResponseFrames,
    testing::Values(ResponseVector{"StatusWithData01", {0xD7, 0xFF, 0x00, 0xE1, 0x01, 0x01, 0xC9}, 1},
                    ResponseVector{"NoData", {0xD7, 0xFF, 0x00, 0xE1, 0x00, 0xC9}, 1},
                    ResponseVector{"StatusE2", {0xD7, 0xFF, 0x00, 0xE2, 0x00, 0xCA}, -226},
                    ResponseVector{"StatusC9", {0xD7, 0xFF, 0x00, 0xC9, 0x00, 0xE1}, -201},
                    ResponseVector{"StatusFF", {0xD7, 0xFF, 0x00, 0xFF, 0x00, 0xD7}, -255},
                    ResponseVector{"StatusC8IsMalformed", {0xD7, 0xFF, 0x00, 0xC8, 0x00, 0xE0}, -102},
                    ResponseVector{"Status10IsMalformed", {0xD7, 0xFF, 0x00, 0x10, 0x00, 0x38}, -102},
                    // The status is judged before the check byte.
                    ResponseVector{"StatusE2BadCheck", {0xD7, 0xFF, 0x00, 0xE2, 0x00, 0x00}, -226},
                    ResponseVector{"WrongCheckByte", {0xD7, 0xFF, 0x00, 0xE1, 0x01, 0x01, 0xC8}, -102},
                    ResponseVector{"WrongStartByte", {0xD6, 0xFF, 0x00, 0xE1, 0x01, 0x01, 0xC8}, -102},
                    ResponseVector{"WrongHeader", {0xD7, 0xFE, 0x00, 0xE1, 0x01, 0x01, 0xC8}, -102},
                    ResponseVector{"LongerThanHeld", {0xD7, 0xFF, 0x00, 0xE1, 0x05, 0x01, 0xCD}, -102},
                    ResponseVector{"TooShort", {0xD7, 0xFF, 0x00, 0xE1, 0x00}, -102}),
    [](const testing::TestParamInfo<ResponseVector>& info) { return info.param.name; });

} // namespace
} // namespace kestrum
