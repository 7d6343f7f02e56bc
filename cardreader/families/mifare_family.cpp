// Mifare Classic cards under the rf_ names, on the shared port state. Sector
// keys stay on the host in the key table and are handed to the reader just
// before each authentication.
#include <cstdio>
#include <cstring>

#include "cardreader/families/block_map.h"
#include "cardreader/families/family_io.h"
#include "cardreader/families/hex_text.h"
#include "cardreader/families/mifare_codes.h"
#include "cardreader/families/wire_numbers.h"
#include "cardreader/kestrum.h"
#include "cardreader/protocol/port_state.h"
#include "cardreader/protocol/result_codes.h"

namespace kestrum {

// Reader error statuses arrive negated, so -242 is status 242. A code without a case of its own
// passes through unchanged.
int mifareResult(int code)
{
    switch (code) {
    case kExchangeOk: return 0;
    case -242: return 3;
    case -241: return -90;
    case -240: return -49;
    case -239: return 17;
    case -237: return 16;
    case -236: return 14;
    case -232: return 15;
    case -231: return 18;
    case -230: return 10;
    case -226: return 1;
    case kMalformedResponse: return 12;
    // Silence and a request that could not be written share one result, so the caller cannot tell
    // them apart by it; lastOpenError() keeps the distinction for opening.
    case kNoResponse:
    case kRequestNotWritten: return -16;
    default: return code;
    }
}

// Spreads each mode over three masks, one per condition bit, with bit k belonging to block k.
// Modes 0, 0, 0, 1 give c1 = 0, c2 = 0, c3 = 8, and so the access bytes FF 07 80.
bool buildSectorTrailer(const std::uint8_t* keyA, const int modes[4], const std::uint8_t* keyB,
                        std::uint8_t trailer[16])
{
    unsigned c1 = 0, c2 = 0, c3 = 0; // bit k: block k
    for (int k = 0; k < 4; ++k) {
        // All modes are checked before the first byte of the trailer is stored, so a refusal
        // leaves the caller's buffer as it was.
        if (modes[k] < 0 || modes[k] > 7)
            return false;
        c1 |= ((static_cast<unsigned>(modes[k]) >> 2) & 1u) << k;
        c2 |= ((static_cast<unsigned>(modes[k]) >> 1) & 1u) << k;
        c3 |= (static_cast<unsigned>(modes[k]) & 1u) << k;
    }
    std::memcpy(trailer, keyA, 6);
    // Each mask is stored once plain and once inverted. A Mifare Classic card compares the two
    // copies, and a trailer in which they disagree locks the sector for good, so these three lines
    // must change together.
    trailer[6] = static_cast<std::uint8_t>(((~c2 & 0xFu) << 4) | (~c1 & 0xFu));
    trailer[7] = static_cast<std::uint8_t>((c1 << 4) | (~c3 & 0xFu));
    trailer[8] = static_cast<std::uint8_t>((c3 << 4) | c2);
    trailer[9] = 0x69;
    std::memcpy(trailer + 10, keyB, 6);
    return true;
}

namespace {

constexpr char kLibraryVersion[] = "Quorlan#PEL#-V4.23"; // 18 characters, sent without zero
constexpr int kDevDataSize = 256;
// Largest piece of device data carried by one command; devData splits longer requests and sizes
// its payload by it.
constexpr int kChunk = 32;

// Part of the shared port state, so one setting applies to every handle. rf_set_cardno_seq changes
// it.
std::uint8_t& byteOrder() { return sharedPortState().byteOrder; }

// With the flag set the four bytes are reversed: 0x11223344 becomes 0x44332211. Applying it twice
// restores the number, so the same function serves serials going out and coming in.
std::uint32_t reorder(std::uint32_t serial)
{
    if (byteOrder() == 0)
        return serial;
    return (serial >> 24) | ((serial >> 8) & 0xFF00u) | ((serial << 8) & 0xFF0000u) | (serial << 24);
}

// One command with a mapped result. When `need` data bytes are expected and
// fewer came, the answer counts as malformed.
int mapped(int handle, std::uint8_t command, const std::uint8_t* payload, std::size_t length, std::size_t need = 0)
{
    // An answer that is too short becomes kMalformedResponse in sharedQuery and so reaches the
    // caller as 12.
    return mifareResult(sharedQuery(handle, command, payload, length, need));
}

// The key slot of an authentication mode: modes 0-2 are key A in slots 0-2,
// modes 4-6 key B in slots 3-5.
bool keySlot(int mode, int sector, std::uint8_t*& key, std::uint8_t& keyType)
{
    // Mode 3 lies between the two groups and has no slot. The sector is checked here too, because
    // it indexes the key table directly below.
    if (mode < 0 || mode > 6 || mode == 3 || sector < 0 || sector >= kSectorCount)
        return false;
    // Skipping mode 3 closes the gap: mode 5 uses slot 4, with key type 1.
    key = sharedPortState().keys[sector][mode <= 2 ? mode : mode - 1];
    keyType = mode <= 2 ? 0 : 1;
    return true;
}

// Hands the slot's key to the reader for the sector's first block.
int loadKeyIntoReader(int handle, const std::uint8_t* key, int firstBlock, std::uint8_t keyType)
{
    std::uint8_t payload[8];
    std::memcpy(payload, key, 6);
    // The reader gets the block and key type along with the key; the authentication that follows
    // has to name the same pair.
    payload[6] = static_cast<std::uint8_t>(firstBlock);
    payload[7] = keyType;
    return mapped(handle, 0xC2, payload, sizeof payload);
}

// Sends the block number followed by the value in four bytes, least significant first. A bad block
// is refused before anything goes out.
int valueCommand(int handle, std::uint8_t command, int block, int value)
{
    if (!validBlock(block))
        return kMifareOutOfRange;
    std::uint8_t payload[5] = {static_cast<std::uint8_t>(block)};
    putLittleEndian(value, payload + 1);
    return mapped(handle, command, payload, sizeof payload);
}

// A command whose payload is the block number alone; `need` data bytes must
// come back.
int blockCommand(int handle, std::uint8_t command, int block, std::size_t need = 0)
{
    if (!validBlock(block))
        return kMifareOutOfRange;
    const std::uint8_t b = static_cast<std::uint8_t>(block);
    return mapped(handle, command, &b, 1, need);
}

// Mode byte and serial as sent by the high-level commands.
void highLevelHead(std::uint8_t* payload, int mode, std::uint32_t serial)
{
    // Fills bytes 0 to 4 of the payload; callers place their own fields from byte 5 on, before or
    // after this call.
    payload[0] = static_cast<std::uint8_t>(mode);
    putBigEndian(reorder(serial), payload + 1);
}

// Sends a high-level command that answers the card's serial unless `mode` is
// 2. The caller's serial is turned into the reader's byte order first and
// stays so when nothing comes back; the answered serial replaces it.
int highLevelWrite(int handle, std::uint8_t command, int mode, std::uint8_t* payload, std::size_t length,
                   unsigned int* serial)
{
    // Must run before the caller's serial is reordered on the next line: the head reorders it
    // itself, and a second reversal would send the wrong number.
    highLevelHead(payload, mode, *serial);
    *serial = reorder(*serial);
    // Four bytes are demanded when a serial is due, so the read of the answer below stays within
    // the announced data.
    const int r = mapped(handle, command, payload, length, mode == 2 ? 0 : 4);
    if (r != 0)
        return r;
    if (mode != 2)
        *serial = reorder(bigEndian(sharedResponse().bytes));
    return 0;
}

int highLevelValue(int handle, std::uint8_t command, int mode, int sector, int value, unsigned int serial,
                   int* valueOut, unsigned int* serialOut)
{
    // The caller names a sector, not a block; the value block is the one at index 1 in that
    // sector.
    const int block = sectorBlock(sector, 1);
    if (block < 0)
        return kMifareOutOfRange;
    std::uint8_t payload[10];
    // Ten bytes in all: mode, four of serial, the block, and four of value.
    highLevelHead(payload, mode, serial);
    payload[5] = static_cast<std::uint8_t>(block);
    putLittleEndian(value, payload + 6);
    // In mode 2 the reader answers the value alone, without the serial.
    const int r = mapped(handle, command, payload, sizeof payload, mode == 2 ? 4 : 8);
    if (r != 0)
        return r;
    const ResponseData data = sharedResponse();
    *valueOut = littleEndian(data.bytes);
    // The serial follows the four value bytes. In mode 2 serialOut is left untouched.
    if (mode != 2)
        *serialOut = bigEndian(data.bytes + 4);
    return 0;
}

// Shared by reading and writing; `data` is written to only when reading. Failures of the exchange
// are returned as they come, not passed through mifareResult.
int devData(int handle, bool write, int address, int length, std::uint8_t* data)
{
    // Also keeps each chunk's address within one byte: address + length is at most 256, so a chunk
    // starts at 255 or lower.
    if (int refused = checkRange(address, length, kDevDataSize); refused != 0)
        return refused;
    for (int done = 0; done < length; done += kChunk) {
        // A length of 70 goes out as chunks of 32, 32 and 6.
        const int n = length - done < kChunk ? length - done : kChunk;
        std::uint8_t payload[2 + kChunk] = {static_cast<std::uint8_t>(address + done), static_cast<std::uint8_t>(n)};
        int r;
        if (write) {
            std::memcpy(payload + 2, data + done, static_cast<std::size_t>(n));
            r = sharedCommand(handle, 0x7A, payload, 2 + static_cast<std::size_t>(n));
        } else {
            // A read sends four bytes: address, count, and two zeros left by the initialiser of
            // the payload.
            r = sharedQuery(handle, 0x79, payload, 4, static_cast<std::size_t>(n));
            if (r == kExchangeOk)
                std::memcpy(data + done, sharedResponse().bytes, static_cast<std::size_t>(n));
        }
        // Ends at the first chunk that fails; earlier chunks have already been copied out or
        // written to the reader.
        if (r != kExchangeOk)
            return r;
    }
    return 0;
}

} // namespace
} // namespace kestrum

using namespace kestrum;

// The positive result is the handle the other calls take as icdev. The baud rate has no effect.
KESTRUM_API int rf_init(int port, int baud)
{
    (void)baud;
    return openSharedReader(port);
}

KESTRUM_API int rf_exit(int icdev)
{
    closeSharedHandle(icdev);
    // Clears the current handle whichever one was passed. Commands on another open handle still
    // work, since sharedCommand selects its handle each time.
    sharedPortState().currentHandle = 0;
    return 0;
}

KESTRUM_API int rf_get_status(int icdev, char* text)
{
    const int r = mapped(icdev, 0xA1, nullptr, 0, 3);
    if (r != 0)
        return r;
    const ResponseData data = sharedResponse();
    // Version bytes 04 and 23 print as V4.23. The text buffer should hold 32 bytes, the limit
    // given here, terminating zero included.
    std::snprintf(text, 32, "Quorlan Kestrum-%X V%.2f", data.bytes[0], bcd(data.bytes[1]) + bcd(data.bytes[2]) / 100.0);
    return 0;
}

KESTRUM_API int rf_beep(int icdev, int duration)
{
    // The reader receives one byte, so only the low eight bits of the duration count.
    const std::uint8_t d = static_cast<std::uint8_t>(duration);
    return mapped(icdev, 0xBF, &d, 1);
}

KESTRUM_API int rf_reset(int icdev, int) { return mapped(icdev, 0xB8, nullptr, 0); }

// The tag type is put together with the first byte as the high one: an answer of 04 00 gives
// 0x0400.
KESTRUM_API int rf_request(int icdev, int mode, unsigned short* tagType)
{
    const std::uint8_t m = static_cast<std::uint8_t>(mode);
    const int r = mapped(icdev, 0xB0, &m, 1, 2);
    if (r != 0)
        return r;
    const ResponseData data = sharedResponse();
    *tagType = static_cast<unsigned short>(data.bytes[0] * 256 + data.bytes[1]);
    return 0;
}

KESTRUM_API int rf_anticoll(int icdev, int, unsigned int* serial)
{
    const std::uint8_t zero = 0x00;
    // No minimum length is asked for, because the test below needs exactly four bytes and has its
    // own result code; a short answer would otherwise come back as 12.
    const int r = mapped(icdev, 0xB1, &zero, 1);
    if (r != 0)
        return r;
    const ResponseData data = sharedResponse();
    if (data.length != 4) {
        *serial = 0;
        return kMifareBadSerial;
    }
    *serial = reorder(bigEndian(data.bytes));
    return 0;
}

// Expects the serial as rf_anticoll or rf_card returned it; reordering turns it back into the
// reader's order. This holds while the byte order setting stays the same between the calls.
KESTRUM_API int rf_select(int icdev, unsigned int serial, unsigned char*)
{
    std::uint8_t payload[4];
    putBigEndian(reorder(serial), payload);
    return mapped(icdev, 0xB2, payload, sizeof payload);
}

KESTRUM_API int rf_card(int icdev, int mode, unsigned int* serial)
{
    const std::uint8_t m = static_cast<std::uint8_t>(mode);
    // Unlike rf_anticoll, this accepts an answer longer than four bytes and uses the first four.
    const int r = mapped(icdev, 0xC3, &m, 1, 4);
    if (r != 0)
        return r;
    *serial = reorder(bigEndian(sharedResponse().bytes));
    return 0;
}

KESTRUM_API int rf_halt(int icdev) { return mapped(icdev, 0xB7, nullptr, 0); }

// Sends no command: the key waits in the table until an authentication with the same mode and
// sector picks it up. The table is shared, so the handle plays no part.
KESTRUM_API int rf_load_key(int, int mode, int sector, const unsigned char* key)
{
    std::uint8_t* slot = nullptr;
    std::uint8_t keyType = 0;
    if (!keySlot(mode, sector, slot, keyType))
        return kMifareNoKeySlot;
    std::memcpy(slot, key, 6);
    // The current reader's queues are emptied, as before any exchange.
    if (bus::Port* port = currentSharedPort())
        port->purge();
    return 0;
}

KESTRUM_API int rf_load_key_hex(int icdev, int mode, int sector, const char* key)
{
    // Starts at zero, so a text shorter than twelve digits leaves the remaining key bytes zero.
    std::uint8_t bytes[6] = {};
    hexToBytes(key, 12, bytes);
    return rf_load_key(icdev, mode, sector, bytes);
}

// Loads the key into the reader on each call, so a key changed by rf_load_key takes effect at the
// next authentication.
KESTRUM_API int rf_authentication(int icdev, int mode, int sector)
{
    std::uint8_t* key = nullptr;
    std::uint8_t keyType = 0;
    if (!keySlot(mode, sector, key, keyType))
        return kMifareNoKeySlot;
    const int first = sectorBlock(sector, 0);
    if (int r = loadKeyIntoReader(icdev, key, first, keyType); r != 0)
        return r;
    const std::uint8_t payload[2] = {static_cast<std::uint8_t>(first), keyType};
    return mapped(icdev, 0xB4, payload, sizeof payload);
}

// Copies exactly 16 bytes, and only after the answer was found long enough; on failure the
// caller's buffer is unchanged.
KESTRUM_API int rf_read(int icdev, int block, unsigned char* data)
{
    const int r = blockCommand(icdev, 0xB5, block, 16);
    if (r != 0)
        return r;
    std::memcpy(data, sharedResponse().bytes, 16);
    return 0;
}

KESTRUM_API int rf_read_hex(int icdev, int block, char* text)
{
    std::uint8_t bytes[16];
    const int r = rf_read(icdev, block, bytes);
    // Writes 32 characters and no terminating zero, so the caller has to add one before using the
    // text as a C string.
    if (r == 0)
        bytesToHex(bytes, 16, text);
    return r;
}

KESTRUM_API int rf_write(int icdev, int block, const unsigned char* data)
{
    if (!validBlock(block))
        return kMifareOutOfRange;
    // Block number first, then the 16 data bytes, which the caller must supply in full.
    std::uint8_t payload[17] = {static_cast<std::uint8_t>(block)};
    std::memcpy(payload + 1, data, 16);
    return mapped(icdev, 0xB6, payload, sizeof payload);
}

KESTRUM_API int rf_write_hex(int icdev, int block, const char* text)
{
    // A text with fewer than 32 digits is filled up with zero bytes, and the whole block is still
    // written.
    std::uint8_t bytes[16] = {};
    hexToBytes(text, 32, bytes);
    return rf_write(icdev, block, bytes);
}

KESTRUM_API int rf_initval(int icdev, int block, int value) { return valueCommand(icdev, 0xBB, block, value); }
KESTRUM_API int rf_increment(int icdev, int block, int value) { return valueCommand(icdev, 0xB9, block, value); }
KESTRUM_API int rf_decrement(int icdev, int block, int value) { return valueCommand(icdev, 0xBA, block, value); }

// The value comes least significant byte first: 64 00 00 00 reads as 100.
KESTRUM_API int rf_readval(int icdev, int block, int* value)
{
    const int r = blockCommand(icdev, 0xBC, block, 4);
    if (r != 0)
        return r;
    *value = littleEndian(sharedResponse().bytes);
    return 0;
}

// The payload is the block number alone and no data is expected back, so success means the reader
// accepted the command.
KESTRUM_API int rf_restore(int icdev, int block) { return blockCommand(icdev, 0xBD, block); }
KESTRUM_API int rf_transfer(int icdev, int block) { return blockCommand(icdev, 0xBE, block); }

// Has two modes: `mode` picks the key slot, as in rf_authentication, while `requestMode` is the
// one sent in the payload head.
KESTRUM_API int rf_HL_authentication(int icdev, int requestMode, unsigned int serial, int mode, int sector)
{
    std::uint8_t* key = nullptr;
    std::uint8_t keyType = 0;
    if (!keySlot(mode, sector, key, keyType))
        return kMifareNoKeySlot;
    const int first = sectorBlock(sector, 0);
    if (int r = loadKeyIntoReader(icdev, key, first, keyType); r != 0)
        return r;
    std::uint8_t payload[7];
    highLevelHead(payload, requestMode, serial);
    payload[5] = static_cast<std::uint8_t>(first);
    payload[6] = keyType;
    return mapped(icdev, 0xC4, payload, sizeof payload);
}

KESTRUM_API int rf_HL_read(int icdev, int mode, int block, unsigned int serial, unsigned char* data,
                           unsigned int* serialOut)
{
    if (!validBlock(block))
        return kMifareOutOfRange;
    std::uint8_t payload[6];
    highLevelHead(payload, mode, serial);
    payload[5] = static_cast<std::uint8_t>(block);
    // Twenty bytes are the 16 of the block plus the four of the serial; mode 2 brings the block
    // alone and leaves serialOut untouched.
    const int r = mapped(icdev, 0xC8, payload, sizeof payload, mode == 2 ? 16 : 20);
    if (r != 0)
        return r;
    const ResponseData response = sharedResponse();
    std::memcpy(data, response.bytes, 16);
    if (mode != 2)
        *serialOut = bigEndian(response.bytes + 16);
    return 0;
}

KESTRUM_API int rf_HL_readhex(int icdev, int mode, int block, unsigned int serial, char* text, unsigned int* serialOut)
{
    std::uint8_t bytes[16];
    const int r = rf_HL_read(icdev, mode, block, serial, bytes, serialOut);
    if (r == 0)
        bytesToHex(bytes, 16, text);
    return r;
}

KESTRUM_API int rf_HL_write(int icdev, int mode, int block, unsigned int* serial, const unsigned char* data)
{
    if (!validBlock(block))
        return kMifareOutOfRange;
    // One byte of mode, four of serial, one of block and 16 of data. The first five stay unset
    // until highLevelWrite fills them in just before sending.
    std::uint8_t payload[22];
    payload[5] = static_cast<std::uint8_t>(block);
    std::memcpy(payload + 6, data, 16);
    return highLevelWrite(icdev, 0xC9, mode, payload, sizeof payload, serial);
}

KESTRUM_API int rf_HL_writehex(int icdev, int mode, int block, unsigned int* serial, const char* text)
{
    std::uint8_t bytes[16] = {};
    hexToBytes(text, 32, bytes);
    return rf_HL_write(icdev, mode, block, serial, bytes);
}

KESTRUM_API int rf_HL_initval(int icdev, int mode, int sector, int value, unsigned int* serial)
{
    const int block = sectorBlock(sector, 1);
    if (block < 0)
        return kMifareOutOfRange;
    // Bytes 0 to 4 are again left to highLevelWrite, which also updates the caller's serial.
    std::uint8_t payload[10];
    payload[5] = static_cast<std::uint8_t>(block);
    putLittleEndian(value, payload + 6);
    return highLevelWrite(icdev, 0xC7, mode, payload, sizeof payload, serial);
}

KESTRUM_API int rf_HL_decrement(int icdev, int mode, int sector, int value, unsigned int serial, int* valueOut,
                                unsigned int* serialOut)
{
    return highLevelValue(icdev, 0xC5, mode, sector, value, serial, valueOut, serialOut);
}

KESTRUM_API int rf_HL_increment(int icdev, int mode, int sector, int value, unsigned int serial, int* valueOut,
                                unsigned int* serialOut)
{
    return highLevelValue(icdev, 0xC6, mode, sector, value, serial, valueOut, serialOut);
}

// Writes nothing: it selects the card, authenticates the block's sector, reads the block and
// compares. The key for this mode and sector must already be in the table through rf_load_key.
KESTRUM_API int rf_check_write(int icdev, unsigned int serial, int mode, int block, const unsigned char* data)
{
    const int sector = sectorOfBlock(block);
    if (sector < 0)
        return kMifareOutOfRange;
    // The order is fixed by the card, which accepts an authentication only once selected and a
    // read only once authenticated.
    if (int r = rf_select(icdev, serial, nullptr); r != 0)
        return r;
    if (int r = rf_authentication(icdev, mode, sector); r != 0)
        return r;
    std::uint8_t back[16];
    if (int r = rf_read(icdev, block, back); r != 0)
        return r;
    return std::memcmp(back, data, 16) == 0 ? 0 : kMifareWriteDiffers;
}

KESTRUM_API int rf_check_writehex(int icdev, unsigned int serial, int mode, int block, const char* text)
{
    std::uint8_t bytes[16] = {};
    hexToBytes(text, 32, bytes);
    return rf_check_write(icdev, serial, mode, block, bytes);
}

// Replaces both keys and the access conditions in one block write. The sector must already be
// authenticated, since rf_write does not do that, and later authentications need the new keys
// loaded.
KESTRUM_API int rf_changeb3(int icdev, int sector, const unsigned char* keyA, int mode0, int mode1, int mode2,
                            int modeTrailer, int, const unsigned char* keyB)
{
    const int block = trailerBlock(sector);
    const int modes[4] = {mode0, mode1, mode2, modeTrailer};
    std::uint8_t trailer[16];
    // The block is tested first, and neither a bad sector nor a bad mode gets as far as the write.
    if (block < 0 || !buildSectorTrailer(keyA, modes, keyB, trailer))
        return kMifareOutOfRange;
    return rf_write(icdev, block, trailer);
}

// Returns the flag it was given rather than 0, so a non-zero result is no error here. Serials
// obtained under the other setting have to be fetched again or reversed.
KESTRUM_API int rf_set_cardno_seq(int flag)
{
    byteOrder() = flag != 0 ? 1 : 0;
    return flag;
}

KESTRUM_API int set_cardno_seq(int flag) { return rf_set_cardno_seq(flag); }

KESTRUM_API int lib_ver(char* text)
{
    // Leaves out the terminating zero: the caller needs room for 18 characters and has to end the
    // text itself.
    std::memcpy(text, kLibraryVersion, sizeof kLibraryVersion - 1);
    return 0;
}

// Reads 12 bytes from key. A failure is returned as the plain exchange code, not as the mapped one
// that most rf_ calls give.
KESTRUM_API int rf_verifyDevKey(int icdev, const unsigned char* key) { return plainCommand(icdev, 0x77, key, 12); }

KESTRUM_API int rf_changeDevKey(int icdev, const unsigned char* key) { return plainCommand(icdev, 0x78, key, 12); }

KESTRUM_API int rf_readDevData(int icdev, int address, int length, unsigned char* data)
{
    return devData(icdev, false, address, length, data);
}

KESTRUM_API int rf_writeDevData(int icdev, int address, int length, const unsigned char* data)
{
    // Dropping const is harmless because devData only reads from the buffer when writing to the
    // reader.
    return devData(icdev, true, address, length, const_cast<std::uint8_t*>(data));
}

// Sends the two six-byte inputs one after the other and returns six bytes; `out` is filled only on
// success.
KESTRUM_API int rf_verifydevice(int icdev, const unsigned char* first, const unsigned char* second, unsigned char* out)
{
    std::uint8_t payload[12];
    std::memcpy(payload, first, 6);
    std::memcpy(payload + 6, second, 6);
    const int r = mapped(icdev, 0xCA, payload, sizeof payload, 6);
    if (r == 0)
        std::memcpy(out, sharedResponse().bytes, 6);
    return r;
}

// Accepted and ignored.
KESTRUM_API int rf_clr_control_bit(int, int) { return 0; }
KESTRUM_API int rf_ctl_mode(int, int) { return 0; }
KESTRUM_API int rf_disp(int, int, int) { return 0; }
KESTRUM_API int rf_disp_mode(int, int) { return 0; }
KESTRUM_API int rf_disp8(int, int, unsigned char*) { return 0; }
// Output buffers of these calls stay as the caller left them, although the result is 0.
KESTRUM_API int rf_getport(int, unsigned char*) { return 0; }
KESTRUM_API int rf_gettime(int, unsigned char*) { return 0; }
KESTRUM_API int rf_gettimehex(int, char*) { return 0; }
KESTRUM_API int rf_set_control_bit(int, int) { return 0; }
KESTRUM_API int rf_setbright(int, int) { return 0; }
KESTRUM_API int rf_setport(int, int) { return 0; }
KESTRUM_API int rf_settime(int, unsigned char*) { return 0; }
KESTRUM_API int rf_settimehex(int, char*) { return 0; }
KESTRUM_API int rf_srd_eeprom(int, int, int, unsigned char*) { return 0; }
KESTRUM_API int rf_srd_snr(int, int, unsigned char*) { return 0; }
KESTRUM_API int rf_swr_eeprom(int, int, int, unsigned char*) { return 0; }
KESTRUM_API int Set_Reader_Mode(int) { return 0; }
KESTRUM_API int rf_config(int, int, int) { return 0; }
KESTRUM_API int rf_decrypt(unsigned char*, unsigned char*, int, unsigned char*) { return 0; }
KESTRUM_API int rf_encrypt(unsigned char*, unsigned char*, int, unsigned char*) { return 0; }
KESTRUM_API int rf_decrement_ml(int, int) { return 0; }
KESTRUM_API int rf_decrement_transfer(int, int, int) { return 0; }
KESTRUM_API int rf_initval_ml(int, int) { return 0; }
KESTRUM_API int rf_readval_ml(int, unsigned short*) { return 0; }
