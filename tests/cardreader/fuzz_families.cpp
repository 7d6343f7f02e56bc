// Fuzz target: whatever a reader answers, every exported operation stays
// inside its buffers and the caller's, and ends with a result.
//
// Input: byte 0 picks the operation; the rest is the reader's answers, one
// per command: a selector byte (high bit: the exchange fails with a code
// picked by the low bits), a length byte, then that many frame bytes.
#include <cstddef>
#include <cstdint>
#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "cardreader/families/family_io.h"
#include "cardreader/kestrum.h"
#include "cardreader/protocol/frame.h"
#include "cardreader/protocol/port_state.h"
#include "cardreader/protocol/result_codes.h"

namespace {

// The unread part of the input, from g_at up to but not including g_end. The entry point sets both
// for each run, and nextAnswer moves g_at forward for shared and context commands alike.
const std::uint8_t* g_at = nullptr;
const std::uint8_t* g_end = nullptr;

// The answer to one command, placed in `area` as the exchange would.
int nextAnswer(std::uint8_t* area, std::size_t limit)
{
    // The whole area is cleared first, so an operation that reads on after a failure finds zeros
    // and not bytes from an earlier answer.
    std::memset(area, 0, kestrum::kAreaSize);
    // An answer needs its selector and length byte. Once the input runs out, each further command
    // gets no response.
    if (g_end - g_at < 2)
        return kestrum::kNoResponse;
    const std::uint8_t selector = *g_at++;
    std::size_t length = *g_at++;
    // A failure uses up the selector and length bytes but no frame bytes. The mask keeps the index
    // within the eight codes: selector 0x83 gives index 3, which is -226.
    if (selector & 0x80) {
        static constexpr int kFailures[] = {-100, -101, -102, -226, -230, -232, -242, -255};
        return kFailures[selector & 7];
    }
    // Cut to what the input still has: a length byte of 200 with 10 bytes left becomes 10.
    length = std::min<std::size_t>(length, static_cast<std::size_t>(g_end - g_at));
    const std::size_t held = std::min(length, limit);
    std::memcpy(area, g_at, held);
    // Advances by the full length and not by the part held, so bytes beyond the limit are dropped
    // and the next answer starts at its own selector.
    g_at += length;
    return kestrum::checkResponse(area, held);
}

} // namespace

// The exchange layer of the families, answered from the input.
namespace kestrum {

int sharedCommand(int handle, std::uint8_t command, const std::uint8_t* payload, std::size_t length)
{
    selectSharedHandle(handle);
    // A refused request returns before nextAnswer, so it uses up no input.
    if (!setSharedRequest(command, payload, length))
        return kRequestNotWritten;
    return nextAnswer(sharedPortState().response, kBufferSize);
}

// Returns a view into the response area, not a copy. The next command clears that area, so the
// data has to be used before then. Byte 4 is the frame's length byte, and it is 0 after a failure
// picked by the selector.
ResponseData sharedResponse()
{
    const std::uint8_t* area = sharedPortState().response;
    return ResponseData{area + kResponseDataOffset, area[4]};
}

int contextCommand(int n, std::uint8_t command, const std::uint8_t* payload, std::size_t length)
{
    if (!setContextRequest(n, command, payload, length))
        return kRequestNotWritten;
    // Same answer source as the shared path, but a context takes at most kContextFrameLimit bytes
    // of a frame.
    return nextAnswer(readerContext(n)->response, kContextFrameLimit);
}

ResponseData contextResponse(int n)
{
    ReaderContext* c = readerContext(n);
    // Without a context there is no area to point into, so the caller gets an empty ResponseData.
    if (c == nullptr)
        return {};
    return ResponseData{c->response + kResponseDataOffset, c->response[4]};
}

// Opening involves no port here: the shared reader always opens, and a context opens whenever it
// exists.
int openSharedReader(int) { return 1; }
int openContextReader(int n) { return readerContext(n) != nullptr ? 1 : -1; }
int lastOpenError() { return 0; }
void setReaderOpenerForTests(bus::PortOpener*, const bus::DeviceRoots*) {}

} // namespace kestrum

namespace {

// Output buffers of exactly the size each operation may fill.
template <std::size_t N>
struct Out {
    // Heap storage of exactly N bytes, so that an address checker notices a write even one byte
    // past what the operation may fill.
    std::vector<unsigned char> b = std::vector<unsigned char>(N);
    unsigned char* u() { return b.data(); }
    char* c() { return reinterpret_cast<char*>(b.data()); }
};

// Serves both as a key, with six FF bytes first, and as a full 16-byte block of data, so it must
// not get shorter than 16.
const unsigned char kKey[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

using Op = std::function<void()>;

// The position in this list decides which value of byte 0 runs which operation. Inserting or
// removing an entry changes what existing inputs exercise.
std::vector<Op> operations()
{
    // The lambdas use these without capturing them, which works because they are constants with
    // constant initialisers and are passed by value.
    const int h = 1, n = 3;
    return {
        [] {
            Out<7> v;
            srd_ver(h, 0, v.c());
        },
        [] {
            short s;
            get_status(h, &s);
        },
        [] { chk_24c64(h); },
        [] { chk_4428(h); },
        [] { chk_4442(h); },
        [] {
            Out<70> v;
            srd_24c64(h, 8100, 70, v.u());
        },
        [] {
            Out<70> v;
            srd_4428(h, 900, 70, v.u());
        },
        [] {
            // 200 + 56 = 256, so the read ends at offset 255.
            Out<56> v;
            srd_4442(h, 200, 56, v.u());
        },
        [] {
            short c;
            rsct_4428(h, &c);
            rsct_4442(h, &c);
        },
        [] {
            csc_4442(h, 0, kKey);
            csc_4428(h, 0, kKey);
        },
        [] {
            Out<27> v;
            rf_get_status(h, v.c());
        },
        [] {
            unsigned short t;
            rf_request(h, 1, &t);
        },
        [] {
            unsigned int s;
            rf_anticoll(h, 0, &s);
            rf_card(h, 1, &s);
        },
        [] {
            rf_authentication(h, 0, 33);
            rf_HL_authentication(h, 0, 1, 4, 39);
        },
        [] {
            Out<16> v;
            rf_read(h, 200, v.u());
        },
        [] {
            // Two digits for each of the 16 bytes fill all 32 characters, leaving no room for a
            // terminating zero.
            Out<32> v;
            rf_read_hex(h, 4, v.c());
        },
        [] {
            int v;
            rf_readval(h, 5, &v);
        },
        [] {
            Out<16> v;
            unsigned int s;
            rf_HL_read(h, 0, 4, 1, v.u(), &s);
        },
        [] {
            Out<32> v;
            unsigned int s;
            rf_HL_readhex(h, 2, 4, 1, v.c(), &s);
        },
        [] {
            unsigned int s = 5;
            rf_HL_write(h, 0, 4, &s, kKey);
            rf_HL_initval(h, 1, 33, 9, &s);
        },
        [] {
            int v;
            unsigned int s;
            rf_HL_decrement(h, 0, 39, 1, 2, &v, &s);
            rf_HL_increment(h, 2, 1, 1, 2, &v, &s);
        },
        [] { rf_check_write(h, 1, 0, 150, kKey); },
        [] {
            Out<100> v;
            rf_readDevData(h, 150, 100, v.u());
        },
        [] {
            Out<6> v;
            rf_verifydevice(h, kKey, kKey + 6, v.u());
        },
        [] {
            Out<20> name;
            int t;
            double ver;
            ks_callDevice1(n, name.c(), &t, &ver);
        },
        [] {
            unsigned int s;
            double d;
            Out<11> t;
            ks_getCardNo_DWORD(n, &s);
            ks_getCardNo_Double(n, &d);
            ks_getCardNo_String(n, t.c());
        },
        [] {
            Out<16> v;
            ks_readBlock(n, 9, v.u());
        },
        [] {
            Out<32> v;
            ks_readBlock_Hex(n, 9, v.c());
        },
        [] {
            // 37 bytes are two blocks of 16 and 5 more, so the last block must be cut to fit the
            // caller's buffer.
            Out<37> v;
            ks_readData(n, 0, v.u(), 37);
        },
        [] {
            // 42 hex digits stand for 21 bytes, one block of 16 and 5 more, which gives the hex
            // form a partial last block too.
            Out<42> v;
            ks_readData_Hex(n, 126, v.c(), 42);
        },
        // Sizes near INT_MAX are refused before anything is read or allocated.
        [] {
            Out<16> v;
            ks_readData(n, 1, v.u(), INT_MAX);
            // INT_MAX - 15 is 2147483632, an exact multiple of 16, while INT_MAX is not, so whole
            // and partial block counts are both tried at the limit.
            ks_readData(n, 1, v.u(), INT_MAX - 15);
        },
        [] {
            Out<16> v;
            ks_readData_Hex(n, 1, v.c(), INT_MAX);
            // INT_MAX - 1 is even, so it cannot be turned down merely as an odd number of hex
            // digits. The text behind it holds only two.
            ks_writeData_Hex(n, 1, "00", INT_MAX - 1);
        },
        [] {
            ks_writeData(n, 1, kKey, INT_MAX);
            ks_writeData(n, 4, kKey, 16);
        },
        [] {
            int v;
            ks_readValue(n, 5, &v);
        },
        [] {
            ks_clearText(n);
            ks_displayText(n, 2, 15, "123456789012345");
        },
        [] {
            ks_changeKeyA(n, 33, kKey, kKey);
            ks_changeKey(n, 39, kKey, kKey, kKey);
        },
        [] {
            double v[6] = {1, 2, 3, 4, 5, 6}, serial = 0, unused = 0, arg13 = 0;
            // The values are set once before the loop, so whatever a call writes into them is
            // passed on to the next type.
            for (int type = 0; type < 3; ++type)
                pelvar_accessCard(n, "FFFFFFFFFFFF", 0, type, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &serial,
                                  &unused, &arg13, "A0A1A2A3A4A5");
        },
        [] {
            // Amounts that do not fit their fields, and ones that just do.
            double v[6] = {1, 0, 42949672.96, 0, 655.36, -0.01}, serial = 0, unused = 0, arg13 = 0;
            // Counted in hundredths, 42949672.96 is 4294967296, one more than 32 bits hold, and
            // 655.36 is 65536, one more than 16 bits hold. -0.01 tries an amount below zero.
            for (int type = 0; type < 2; ++type)
                pelvar_accessCard(n, "FFFFFFFFFFFF", 1, type, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &serial,
                                  &unused, &arg13, "A0A1A2A3A4A5");
            // The largest amounts that fit: 4294967295 hundredths in 32 bits and 65535 in 16.
            double w[6] = {1, 0, 42949672.95, 0, 655.35, 42949672.95};
            pelvar_accessCard(n, "FFFFFFFFFFFF", 1, 1, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &serial, &unused,
                              &arg13, "A0A1A2A3A4A5");
        },
        [] {
            double v[6] = {33, 2, 3, 4, 5, 6}, serial = 0, unused = 0, arg13 = 39;
            for (int op : {1, 3, 10, 11})
                pelvar_accessCard(n, "FFFFFFFFFFFF", op, 0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &serial, &unused,
                                  &arg13, "A0A1A2A3A4A5");
        },
    };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built on the first run and kept, so later runs do not pay for creating the list again.
    static const std::vector<Op> ops = operations();
    // An empty input has no byte to pick an operation with.
    if (size < 1)
        return 0;
    g_at = data + 1;
    g_end = data + size;
    // The remainder maps each byte value to a valid entry, whatever the length of the list.
    ops[data[0] % ops.size()]();
    return 0;
}
