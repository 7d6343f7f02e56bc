// Contact memory cards in the reader: AT24C64, SLE4428, SLE4442, and the
// reader's own commands. Card memory moves in chunks of 32 bytes, one
// exchange each.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cardreader/families/family_io.h"
#include "cardreader/families/hex_text.h"
#include "cardreader/families/wire_numbers.h"
#include "cardreader/kestrum.h"
#include "cardreader/protocol/port_state.h"
#include "cardreader/protocol/result_codes.h"

namespace kestrum {
namespace {

// Card memory and code calls fold any failed exchange into one of these, so the caller cannot see
// why it failed. Calls such as srd_ver hand on the exchange's own code instead.
constexpr int kReadFailed = -128;
constexpr int kWriteFailed = -129;
constexpr int kCodeRefused = -131;
constexpr int kCheckFailed = -137;

constexpr int kChunk = 32;
constexpr int kAt24c64Size = 8192;
constexpr int kSle4428Size = 1024;
constexpr int kSle4428Writable = 1020; // the last bytes hold the counter and code
constexpr int kSle4442Size = 256;

enum class Chip { At24c64, Sle4428, Sle4442 };

struct ChipCommands {
    std::uint8_t read;
    std::uint8_t write;
    int readLimit; // address + length may not go beyond
    int writeLimit;
};

// The SLE4442 leaves the switch and is served by the last return, so every path yields a value.
ChipCommands commandsOf(Chip chip)
{
    switch (chip) {
    case Chip::At24c64: return {0x7B, 0x7C, kAt24c64Size, kAt24c64Size};
    case Chip::Sle4428: return {0x85, 0x86, kSle4428Size, kSle4428Writable};
    case Chip::Sle4442: break;
    }
    return {0x8C, 0x8D, kSle4442Size, kSle4442Size};
}

// Asks for n bytes in one exchange and copies them to out, which must have room for n. The SLE4442
// ends at address 255 and so gets a single address byte, plus two closing zeros. The other chips
// get the address low byte first: 0x1234 goes out as 0x34, 0x12.
int readChunk(Chip chip, int handle, int address, int n, std::uint8_t* out)
{
    const ChipCommands c = commandsOf(chip);
    std::uint8_t payload[4];
    std::size_t length;
    if (chip == Chip::Sle4442) {
        payload[0] = static_cast<std::uint8_t>(address);
        payload[1] = static_cast<std::uint8_t>(n);
        payload[2] = 0x00;
        payload[3] = 0x00;
        length = 4;
    } else {
        payload[0] = static_cast<std::uint8_t>(address & 0xFF);
        payload[1] = static_cast<std::uint8_t>(address >> 8);
        payload[2] = static_cast<std::uint8_t>(n);
        length = 3;
    }
    // A reader that hands back fewer bytes than asked has not read them.
    if (sharedQuery(handle, c.read, payload, length, static_cast<std::size_t>(n)) != kExchangeOk)
        return kReadFailed;
    std::memcpy(out, sharedResponse().bytes, static_cast<std::size_t>(n));
    return 0;
}

int writeChunk(Chip chip, int handle, int address, int n, const std::uint8_t* in)
{
    const ChipCommands c = commandsOf(chip);
    // Both layouts need n + 3 bytes, 35 for a full chunk, so n must not go beyond kChunk.
    std::uint8_t payload[3 + kChunk + 1];
    std::size_t length;
    if (chip == Chip::Sle4442) {
        payload[0] = static_cast<std::uint8_t>(address);
        payload[1] = static_cast<std::uint8_t>(n);
        std::memcpy(payload + 2, in, static_cast<std::size_t>(n));
        // This closing zero takes the place of the second address byte in the length, so both
        // layouts come to n + 3.
        payload[2 + n] = 0x00;
        length = static_cast<std::size_t>(n) + 3;
    } else {
        payload[0] = static_cast<std::uint8_t>(address & 0xFF);
        payload[1] = static_cast<std::uint8_t>(address >> 8);
        payload[2] = static_cast<std::uint8_t>(n);
        std::memcpy(payload + 3, in, static_cast<std::size_t>(n));
        length = static_cast<std::size_t>(n) + 3;
    }
    return sharedCommand(handle, c.write, payload, length) == kExchangeOk ? 0 : kWriteFailed;
}

// Splits the range into chunks: 70 bytes go as 32, 32 and 6. The first failure ends the read, and
// the chunks that arrived before it stay in out.
int readMemory(Chip chip, int handle, int address, int length, std::uint8_t* out)
{
    // The whole range is checked before the first exchange, so a refused request moves nothing.
    // The limits also keep addresses within the bytes the payload has for them: 8191 fits two, 255
    // fits one.
    if (int refused = checkRange(address, length, commandsOf(chip).readLimit); refused != 0)
        return refused;
    for (int done = 0; done < length; done += kChunk) {
        const int n = std::min(kChunk, length - done);
        if (int r = readChunk(chip, handle, address + done, n, out + done); r != 0)
            return r;
    }
    return 0;
}

// Works like readMemory, but a failure part way leaves a changed card: if the third chunk fails,
// the first two are already written, and the result does not tell how many were.
int writeMemory(Chip chip, int handle, int address, int length, const std::uint8_t* in)
{
    if (int refused = checkRange(address, length, commandsOf(chip).writeLimit); refused != 0)
        return refused;
    for (int done = 0; done < length; done += kChunk) {
        const int n = std::min(kChunk, length - done);
        if (int r = writeChunk(chip, handle, address + done, n, in + done); r != 0)
            return r;
    }
    return 0;
}

// Compares the two bytes at address 6 with 0x81 and a second value that differs by chip. A failed
// read and a mismatch give the same result.
int checkIdentification(Chip chip, int handle, std::uint8_t second)
{
    std::uint8_t id[2] = {};
    if (readMemory(chip, handle, 6, 2, id) != 0)
        return kCheckFailed;
    return id[0] == 0x81 && id[1] == second ? 0 : kCheckFailed;
}

} // namespace
} // namespace kestrum

using namespace kestrum;

// baud has no effect; openSerialPort sets a fixed 57600.
KESTRUM_API int ic_init(int port, int baud)
{
    (void)baud;
    return openSharedReader(port);
}

// Returns 0 for any icdev, and resets the current handle even when icdev is a different one.
KESTRUM_API int ic_exit(int icdev)
{
    closeSharedHandle(icdev);
    sharedPortState().currentHandle = 0;
    return 0;
}

// version must have room for 8 characters, the closing null included. The second byte is the whole
// part and the first the hundredths: with 0x25 and 1, and bcd() giving 25, the text is "1.25". On
// failure version stays as it was.
KESTRUM_API int srd_ver(int icdev, int, char* version)
{
    const int r = sharedQuery(icdev, 0x70, nullptr, 0, 2);
    if (r != kExchangeOk)
        return r;
    const ResponseData data = sharedResponse();
    std::snprintf(version, 8, "%.2f", data.bytes[1] + bcd(data.bytes[0]) / 100.0);
    return 0;
}

// Only the low byte of duration is sent, so 256 goes out as 0.
KESTRUM_API int dv_beep(int icdev, int duration)
{
    const std::uint8_t d = static_cast<std::uint8_t>(duration);
    return plainCommand(icdev, 0x71, &d, 1);
}

// On success status lies between 0 and 255; on failure it is left untouched.
KESTRUM_API int get_status(int icdev, short* status)
{
    const int r = sharedQuery(icdev, 0x72, nullptr, 0, 1);
    if (r != kExchangeOk)
        return r;
    *status = sharedResponse().bytes[0];
    return 0;
}

KESTRUM_API int auto_pull(int icdev) { return plainCommand(icdev, 0x73); }

// The unnamed argument has no effect: code must point to three bytes in any case.
KESTRUM_API int cmp_dvsc(int icdev, int, const unsigned char* code) { return plainCommand(icdev, 0x74, code, 3); }

KESTRUM_API int setsc_md(int icdev, int mode)
{
    const std::uint8_t m = static_cast<std::uint8_t>(mode);
    return plainCommand(icdev, 0x75, &m, 1);
}

KESTRUM_API int swr_dvsc(int icdev, int, const unsigned char* code) { return plainCommand(icdev, 0x76, code, 3); }

KESTRUM_API int chk_24c64(int icdev)
{
    // Writes a pattern over the last ten bytes and reads it back; whatever
    // happens after the old bytes were read, they are written back.
    constexpr int kAddress = kAt24c64Size - 10;
    std::uint8_t kept[10];
    // Nothing has been written yet, so leaving here keeps the card as it was.
    if (readMemory(Chip::At24c64, icdev, kAddress, 10, kept) != 0)
        return kCheckFailed;
    std::uint8_t pattern[10];
    for (int i = 0; i < 10; ++i)
        pattern[i] = static_cast<std::uint8_t>(i);
    std::uint8_t back[10] = {};
    // The chain stops at its first failure. Ten bytes fit one chunk, so a full run takes one write
    // and one read.
    const bool same = writeMemory(Chip::At24c64, icdev, kAddress, 10, pattern) == 0 &&
                      readMemory(Chip::At24c64, icdev, kAddress, 10, back) == 0 && std::memcmp(pattern, back, 10) == 0;
    // Kept as a statement of its own so that it also runs when the test failed; joined to the
    // chain above, it would be skipped and the pattern could stay on the card.
    const bool restored = writeMemory(Chip::At24c64, icdev, kAddress, 10, kept) == 0;
    return same && restored ? 0 : kCheckFailed;
}

KESTRUM_API int srd_24c64(int icdev, int address, int length, unsigned char* data)
{
    return readMemory(Chip::At24c64, icdev, address, length, data);
}

KESTRUM_API int swr_24c64(int icdev, int address, int length, const unsigned char* data)
{
    return writeMemory(Chip::At24c64, icdev, address, length, data);
}

KESTRUM_API int chk_4428(int icdev) { return checkIdentification(Chip::Sle4428, icdev, 0x13); }

// The code is two bytes long. A failed exchange of any kind comes back as kCodeRefused, so that
// result does not prove the code was wrong.
KESTRUM_API int csc_4428(int icdev, int, const unsigned char* code)
{
    return sharedCommand(icdev, 0x81, code, 2) == kExchangeOk ? 0 : kCodeRefused;
}

// Takes two bytes from code and only the low byte of value: 300 is sent as 44.
KESTRUM_API int wsc_4428(int icdev, int value, const unsigned char* code)
{
    const std::uint8_t payload[5] = {0xFE, 0x03, static_cast<std::uint8_t>(value), code[0], code[1]};
    return plainCommand(icdev, 0x82, payload, sizeof payload);
}

// Leaves counter untouched when the query fails, unlike rsct_4442, which clears it first.
KESTRUM_API int rsct_4428(int icdev, short* counter)
{
    const std::uint8_t payload[3] = {0xFD, 0x03, 0x03};
    const int r = sharedQuery(icdev, 0x84, payload, sizeof payload, 1);
    if (r != kExchangeOk)
        return r;
    // Each attempt left is one more leading 1 bit of the counter byte.
    static constexpr std::uint8_t kPatterns[] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};
    const std::uint8_t b = sharedResponse().bytes[0];
    // Starts from the raw byte, so a value outside the table is passed on as it is: 0xE0 gives 3,
    // its index, while 0xA0 gives 160.
    short left = b;
    for (short i = 0; i < 9; ++i)
        if (kPatterns[i] == b)
            left = i;
    *counter = left;
    return 0;
}

KESTRUM_API int srd_4428(int icdev, int address, int length, unsigned char* data)
{
    return readMemory(Chip::Sle4428, icdev, address, length, data);
}

// Writing stops at 1020, though srd_4428 reads up to 1024, so this call cannot overwrite the
// counter or the code.
KESTRUM_API int swr_4428(int icdev, int address, int length, const unsigned char* data)
{
    return writeMemory(Chip::Sle4428, icdev, address, length, data);
}

KESTRUM_API int chk_4442(int icdev) { return checkIdentification(Chip::Sle4442, icdev, 0x15); }

// Like csc_4428, but with a code of three bytes.
KESTRUM_API int csc_4442(int icdev, int, const unsigned char* code)
{
    return sharedCommand(icdev, 0x88, code, 3) == kExchangeOk ? 0 : kCodeRefused;
}

KESTRUM_API int wsc_4442(int icdev, int, const unsigned char* code) { return plainCommand(icdev, 0x89, code, 3); }

// Clears counter before the query, so a failure leaves 0 there too; only the return value tells it
// from a card with no attempts left.
KESTRUM_API int rsct_4442(int icdev, short* counter)
{
    *counter = 0;
    const std::uint8_t payload[2] = {0x00, 0x00};
    const int r = sharedQuery(icdev, 0x8B, payload, sizeof payload, 1);
    if (r != kExchangeOk)
        return r;
    // The attempts left are the 1 bits among the low three, used up from the lowest: 111 is 3, 110
    // is 2, 100 is 1. Other values, such as 5, leave the 0 set above.
    switch (sharedResponse().bytes[0]) {
    case 7: *counter = 3; break;
    case 6: *counter = 2; break;
    case 4: *counter = 1; break;
    default: break;
    }
    return 0;
}

KESTRUM_API int srd_4442(int icdev, int address, int length, unsigned char* data)
{
    return readMemory(Chip::Sle4442, icdev, address, length, data);
}

KESTRUM_API int swr_4442(int icdev, int address, int length, const unsigned char* data)
{
    return writeMemory(Chip::Sle4442, icdev, address, length, data);
}

// count is in bytes, not characters: 3 covers six characters of text.
KESTRUM_API short asc_hex(const char* text, unsigned char* bytes, int count)
{
    // Checked before the cast to an unsigned size, where -1 would become a huge length.
    if (count < 0)
        return -1;
    hexToBytes(text, 2 * static_cast<std::size_t>(count), bytes);
    return 0;
}

// count is again the number of bytes, so text needs room for two characters per byte; a negative
// count is refused before anything is written.
KESTRUM_API short hex_asc(const unsigned char* bytes, char* text, int count)
{
    if (count < 0)
        return -1;
    bytesToHex(bytes, static_cast<std::size_t>(count), text);
    return 0;
}
