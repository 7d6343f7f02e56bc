// The multi-reader family: one reader context per port number, each with its
// own buffers, device number and card-number byte order.
#include <cstdio>
#include <cstring>
#include <vector>

#include "cardreader/families/block_map.h"
#include "cardreader/families/family_io.h"
#include "cardreader/families/hex_text.h"
#include "cardreader/families/wire_numbers.h"
#include "cardreader/kestrum.h"
#include "cardreader/protocol/port_state.h"
#include "cardreader/protocol/result_codes.h"

namespace kestrum {
namespace {

// An argument outside its range (context number, block, sector, length):
// nothing is sent.
constexpr int kRefused = -1;
// Takes the place of the exchange's own negative code in ks_displayText, so the caller learns that
// the display command failed but not why.
constexpr int kDisplayFailed = -110;
// This code and the next two tell which step of ks_changeKeyA stopped it; the failed command's own
// code is dropped. After -10 or -11 no write has been sent, so the trailer on the card is as it
// was.
constexpr int kOldKeyNotLoaded = -10;
constexpr int kTrailerNotRead = -11;
constexpr int kTrailerNotWritten = -12;
// Sets both the largest length ks_displayText accepts and the size of its payload buffer, which
// must stay in step. ks_clearText sends this many blanks, so its literal has to be at least as
// long.
constexpr int kDisplayLineLength = 15;

bool validContext(int n) { return readerContext(n) != nullptr; }

// One command; `need` data bytes must come back.
int command(int n, std::uint8_t cmd, const std::uint8_t* payload, std::size_t length, std::size_t need = 0)
{
    if (!validContext(n))
        return kRefused;
    // Handing need down makes a short answer fail here. A caller that gets kExchangeOk can
    // therefore index that many answer bytes without checking a length.
    return contextQuery(n, cmd, payload, length, need);
}

int readSerial(int n, std::uint32_t& serial)
{
    const int r = command(n, 0xA2, nullptr, 0, 4);
    if (r != kExchangeOk)
        return r;
    // With answer bytes 12 34 56 78 in hex, the default order gives 0x78563412 and the reversed
    // order 0x12345678. littleEndian returns a signed number, hence the cast back to unsigned for
    // serials from 0x80000000 up.
    const std::uint8_t* b = contextResponse(n).bytes;
    // First byte least significant, unless the context reverses the order.
    serial = readerContext(n)->byteOrder == 0 ? static_cast<std::uint32_t>(littleEndian(b)) : bigEndian(b);
    return r;
}

int valueCommand(int n, std::uint8_t cmd, int block, int value)
{
    if (!validBlock(block))
        return kRefused;
    // Block number first, then the value with its lowest byte first: block 4 and value 1000 travel
    // as 04 E8 03 00 00. Negative values go out in two's complement.
    std::uint8_t payload[5] = {static_cast<std::uint8_t>(block)};
    putLittleEndian(value, payload + 1);
    return command(n, cmd, payload, sizeof payload);
}

// Blocks of a data spread of `size` bytes from `start`; false when the walk
// would leave the card.
bool spreadBlocks(int start, int size, std::vector<int>& blocks)
{
    // A size of zero passes and leaves the list empty, so the data functions then report success
    // without sending anything.
    if (!validBlock(start) || size < 0)
        return false;
    // Rounded up without overflowing near INT_MAX; such sizes leave the card.
    const int count = size / 16 + (size % 16 != 0 ? 1 : 0);
    // Stops a huge size before the walk starts. For ordinary sizes the rounding gives 2 blocks for
    // 20 bytes and also 2 for 32.
    if (count > kBlockCount)
        return false;
    int block = start;
    for (int i = 0; i < count; ++i) {
        // The flag marks the first step, where block is still the requested start; later it is the
        // block used last. The result must go back into block for the next step to build on it.
        block = nextSpreadBlock(block, i == 0);
        if (!validBlock(block))
            return false;
        blocks.push_back(block);
    }
    return true;
}

} // namespace
} // namespace kestrum

using namespace kestrum;

KESTRUM_API int ks_openPort(int n) { return openContextReader(n); }

KESTRUM_API int ks_closePort(int n) { return closeReaderContext(n); }

KESTRUM_API int ks_lastOpenError(void) { return lastOpenError(); }

KESTRUM_API void ks_setNumber(int n, unsigned char deviceNumber)
{
    if (ReaderContext* c = readerContext(n))
        c->deviceNumber = deviceNumber;
}

KESTRUM_API void ks_set_cardno_seq(int n, int flag)
{
    if (ReaderContext* c = readerContext(n))
        c->byteOrder = flag != 0 ? 1 : 0;
}

// Sends the same command as ks_callDevice1 but requires no data bytes, so an answer without them
// also counts as success.
KESTRUM_API int ks_callDevice(int n) { return command(n, 0xA1, nullptr, 0); }

KESTRUM_API int ks_callDevice1(int n, char* name, int* type, double* version)
{
    const int r = command(n, 0xA1, nullptr, 0, 4);
    if (r != kExchangeOk)
        return r;
    const std::uint8_t* b = contextResponse(n).bytes;
    // Sixteen fixed characters, at most two hex digits and the terminating zero make 19, which
    // fits the 20 bytes the caller provides. Version bytes 0x04 and 0x25 then give 4 + 25 / 100 =
    // 4.25.
    std::snprintf(name, 20, "Quorlan Kestrum-%X", b[0]);
    *version = bcd(b[1]) + bcd(b[2]) / 100.0;
    *type = b[3];
    return r;
}

KESTRUM_API int ks_beep(int n) { return command(n, 0xA8, nullptr, 0); }

KESTRUM_API int ks_getCardNo_DWORD(int n, unsigned int* serial)
{
    std::uint32_t s = 0;
    const int r = readSerial(n, s);
    if (r == kExchangeOk)
        *serial = s;
    return r;
}

KESTRUM_API int ks_getCardNo_Double(int n, double* serial)
{
    std::uint32_t s = 0;
    const int r = readSerial(n, s);
    // A double holds any 32-bit number exactly, so the serial loses no digits.
    if (r == kExchangeOk)
        *serial = s;
    return r;
}

KESTRUM_API int ks_getCardNo_String(int n, char* serial)
{
    std::uint32_t s = 0;
    const int r = readSerial(n, s);
    // The largest serial, 4294967295, has ten digits and fills the 11 bytes together with its
    // terminating zero.
    if (r == kExchangeOk)
        std::snprintf(serial, 11, "%u", s);
    return r;
}

KESTRUM_API int ks_loadKey(int n, const unsigned char* key, int keyType)
{
    // Six key bytes, a fixed 0x04, then the key type, of which the cast keeps the low eight bits.
    std::uint8_t payload[8];
    std::memcpy(payload, key, 6);
    payload[6] = 0x04;
    payload[7] = static_cast<std::uint8_t>(keyType);
    return command(n, 0xA3, payload, sizeof payload);
}

KESTRUM_API int ks_loadKey_Hex(int n, const char* key, int keyType)
{
    std::uint8_t bytes[6] = {};
    hexToBytes(key, 12, bytes);
    return ks_loadKey(n, bytes, keyType);
}

KESTRUM_API int ks_readBlock(int n, int block, unsigned char* data)
{
    // Checked before the cast, which keeps just the low eight bits and would turn an out-of-range
    // 260 into block 4.
    if (!validBlock(block))
        return kRefused;
    const std::uint8_t b = static_cast<std::uint8_t>(block);
    const int r = command(n, 0xA4, &b, 1, 16);
    if (r == kExchangeOk)
        std::memcpy(data, contextResponse(n).bytes, 16);
    return r;
}

KESTRUM_API int ks_readBlock_Hex(int n, int block, char* text)
{
    std::uint8_t bytes[16];
    const int r = ks_readBlock(n, block, bytes);
    if (r == kExchangeOk)
        bytesToHex(bytes, 16, text);
    return r;
}

KESTRUM_API int ks_writeBlock(int n, int block, const unsigned char* data)
{
    if (!validBlock(block))
        return kRefused;
    std::uint8_t payload[17] = {static_cast<std::uint8_t>(block)};
    std::memcpy(payload + 1, data, 16);
    return command(n, 0xA5, payload, sizeof payload);
}

KESTRUM_API int ks_writeBlock_Hex(int n, int block, const char* text)
{
    std::uint8_t bytes[16] = {};
    hexToBytes(text, 32, bytes);
    return ks_writeBlock(n, block, bytes);
}

KESTRUM_API int ks_readData(int n, int startBlock, unsigned char* data, int size)
{
    std::vector<int> blocks;
    // The whole spread is worked out first, so a range that leaves the card is refused before any
    // block is read.
    if (!validContext(n) || !spreadBlocks(startBlock, size, blocks))
        return kRefused;
    int offset = 0;
    for (int block : blocks) {
        std::uint8_t bytes[16];
        // A failure part way returns at once; the blocks read before it are already in the
        // caller's buffer.
        if (int r = ks_readBlock(n, block, bytes); r != kExchangeOk)
            return r;
        // The last block may be needed only in part. For 20 bytes the first pass takes 16 and the
        // second 20 - 16 = 4, so nothing is written past the caller's size.
        const int take = size - offset < 16 ? size - offset : 16;
        std::memcpy(data + offset, bytes, static_cast<std::size_t>(take));
        offset += 16;
    }
    return kExchangeOk;
}

KESTRUM_API int ks_readData_Hex(int n, int startBlock, char* text, int textLength)
{
    std::vector<int> blocks;
    // Repeats the checks of ks_readData because the buffer below is sized from textLength: a
    // negative or far too large length must be refused before the allocation. The block list
    // itself is not used again here.
    if (textLength < 0 || !validContext(n) || !spreadBlocks(startBlock, textLength / 2, blocks))
        return kRefused;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(textLength / 2));
    const int r = ks_readData(n, startBlock, bytes.data(), textLength / 2);
    // Converting after the complete read leaves text untouched on failure, whereas ks_readData may
    // already have filled part of its buffer.
    if (r == kExchangeOk)
        bytesToHex(bytes.data(), bytes.size(), text);
    return r;
}

KESTRUM_API int ks_writeData(int n, int startBlock, const unsigned char* data, int size)
{
    std::vector<int> blocks;
    if (!validContext(n) || !spreadBlocks(startBlock, size, blocks))
        return kRefused;
    int offset = 0;
    for (int block : blocks) {
        // The last block is padded with zeros beyond the data.
        std::uint8_t bytes[16] = {};
        const int take = size - offset < 16 ? size - offset : 16;
        std::memcpy(bytes, data + offset, static_cast<std::size_t>(take));
        // Blocks written before a failure stay written; nothing restores their former content.
        if (int r = ks_writeBlock(n, block, bytes); r != kExchangeOk)
            return r;
        offset += 16;
    }
    return kExchangeOk;
}

KESTRUM_API int ks_writeData_Hex(int n, int startBlock, const char* text, int textLength)
{
    std::vector<int> blocks;
    if (textLength < 0 || !validContext(n) || !spreadBlocks(startBlock, textLength / 2, blocks))
        return kRefused;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(textLength / 2));
    // A text shorter than announced leaves zero bytes.
    hexToBytes(text, static_cast<std::size_t>(textLength), bytes.data());
    return ks_writeData(n, startBlock, bytes.data(), textLength / 2);
}

// These three differ only in the command byte and share the block check and payload layout of
// valueCommand.
KESTRUM_API int ks_initValue(int n, int block, int value) { return valueCommand(n, 0xA9, block, value); }
KESTRUM_API int ks_incValue(int n, int block, int value) { return valueCommand(n, 0xA6, block, value); }
KESTRUM_API int ks_decValue(int n, int block, int value) { return valueCommand(n, 0xA7, block, value); }

KESTRUM_API int ks_readValue(int n, int block, int* value)
{
    if (!validBlock(block))
        return kRefused;
    const std::uint8_t b = static_cast<std::uint8_t>(block);
    // The four answer bytes are decoded lowest byte first whatever the context's byteOrder, which
    // affects card serials alone.
    const int r = command(n, 0xAA, &b, 1, 4);
    if (r != kExchangeOk)
        return r;
    *value = littleEndian(contextResponse(n).bytes);
    return r;
}

KESTRUM_API int ks_displayText(int n, int line, int length, const char* text)
{
    if (!validContext(n) || length < 0 || length > kDisplayLineLength)
        return kRefused;
    std::uint8_t payload[2 + kDisplayLineLength] = {static_cast<std::uint8_t>(line == 2 ? 0x10 : 0x00),
                                                    static_cast<std::uint8_t>(length)};
    if (length > 0)
        std::memcpy(payload + 2, text, static_cast<std::size_t>(length));
    const int r = command(n, 0xCA, payload, 2 + static_cast<std::size_t>(length));
    return r >= 0 ? r : kDisplayFailed;
}

KESTRUM_API int ks_clearText(int n)
{
    const char blanks[] = "               ";
    // If the first line fails, the second is not attempted.
    const int first = ks_displayText(n, 1, kDisplayLineLength, blanks);
    if (first < 0)
        return first;
    return ks_displayText(n, 2, kDisplayLineLength, blanks);
}

KESTRUM_API int ks_changeKeyA(int n, int sector, const unsigned char* oldKey, const unsigned char* newKey)
{
    const int block = trailerBlock(sector);
    if (block < 0 || !validContext(n))
        return kRefused;
    // The order matters: the old key goes to the reader first, since the trailer is read and
    // written with it.
    if (ks_loadKey(n, oldKey, 0) != kExchangeOk)
        return kOldKeyNotLoaded;
    std::uint8_t trailer[16];
    if (ks_readBlock(n, block, trailer) != kExchangeOk)
        return kTrailerNotRead;
    // Only the first six bytes, key A, are replaced. The other ten go back exactly as the read
    // returned them.
    std::memcpy(trailer, newKey, 6);
    return ks_writeBlock(n, block, trailer) == kExchangeOk ? kExchangeOk : kTrailerNotWritten;
}

KESTRUM_API int ks_changeKeyA_Hex(int n, int sector, const char* oldKey, const char* newKey)
{
    std::uint8_t oldBytes[6] = {}, newBytes[6] = {};
    hexToBytes(oldKey, 12, oldBytes);
    hexToBytes(newKey, 12, newBytes);
    return ks_changeKeyA(n, sector, oldBytes, newBytes);
}

KESTRUM_API int ks_changeKey(int n, int sector, const unsigned char* keyA, const unsigned char* access,
                             const unsigned char* keyB)
{
    // Unlike ks_changeKeyA, this neither loads a key nor reads the trailer: all 16 bytes come from
    // the arguments, with key A at 0, access at 6 and key B at 10.
    const int block = trailerBlock(sector);
    if (block < 0 || !validContext(n))
        return kRefused;
    std::uint8_t trailer[16];
    std::memcpy(trailer, keyA, 6);
    std::memcpy(trailer + 6, access, 4);
    std::memcpy(trailer + 10, keyB, 6);
    return ks_writeBlock(n, block, trailer) == kExchangeOk ? kExchangeOk : kTrailerNotWritten;
}

KESTRUM_API int ks_changeKey_Hex(int n, int sector, const char* keyA, const char* access, const char* keyB)
{
    // Twelve digits fill each key and eight fill the access bytes. The arrays start at zero, so
    // digits missing from a short text leave zero bytes.
    std::uint8_t a[6] = {}, bits[4] = {}, b[6] = {};
    hexToBytes(keyA, 12, a);
    hexToBytes(access, 8, bits);
    hexToBytes(keyB, 12, b);
    return ks_changeKey(n, sector, a, bits, b);
}

KESTRUM_API int ks_getKeyBlock(int sector) { return trailerBlock(sector); }

KESTRUM_API int ks_getBlock(int sector, int index) { return sectorBlock(sector, index); }

KESTRUM_API void ks_strHexToChar(const char* text, int length, unsigned char* bytes)
{
    // A negative length would become an enormous size_t in the cast, so it is dropped here
    // together with zero.
    if (length > 0)
        hexToBytes(text, static_cast<std::size_t>(length), bytes);
}

KESTRUM_API int ks_charToStrHex(const unsigned char* bytes, int count, char* text)
{
    if (count < 0)
        return kRefused;
    bytesToHex(bytes, static_cast<std::size_t>(count), text);
    return count;
}

KESTRUM_API void ks_getDLLInfo(double* version, double* date)
{
    *version = 4.2;
    *date = 40746.0; // 2011-07-22 as days since 1899-12-30
}
