// The customer record kept in sector 9 of a Mifare card (blocks 36 to 38),
// read and written over the multi-reader family's own calls.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "cardreader/families/block_map.h"
#include "cardreader/families/hex_text.h"
#include "cardreader/kestrum.h"
#include "cardreader/protocol/frame.h"

namespace {

// Success is 1 here, as the ks_ calls report it, so a result of theirs that differs from 1 can be
// handed straight back to the caller.
constexpr int kOk = 1;
constexpr int kSerialDiffers = -20;
constexpr int kWrongType = -21;
constexpr int kWrongCheck = -22;
constexpr int kMarkDiffers = -200;
constexpr int kKeyNotNormalised = -300;
// Also the answer to an amount that does not fit its field: nothing is
// written then.
constexpr int kRefused = -1;

constexpr int kRecordSector = 9;
constexpr int kRecordBlocks[3] = {36, 37, 38};
constexpr std::uint8_t kTypeBytes[3] = {0xA1, 0x86, 0xEB};
// Identifies the customer's own cards in a type 2 record.
constexpr std::uint8_t kCardMark[4] = {0x50, 0x4C, 0x56, 0x52};
constexpr std::uint8_t kAccessBytes[4] = {0xFF, 0x07, 0x80, 0x69};

using Block = std::uint8_t[16];

// Whole part of a number, without undefined behaviour for values that do not
// fit (they saturate) or are not numbers (0).
std::int64_t whole(double v)
{
    // A NaN compares false with both limits below and would reach the cast, which is undefined for
    // it; it therefore has to be caught first.
    if (std::isnan(v))
        return 0;
    // Lies a little under 2^63 (about 9.22e18), so a value that passes both comparisons is certain
    // to fit the 64-bit integer.
    constexpr double kLimit = 9.0e18;
    if (v >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -kLimit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// Amounts are kept in hundredths, rounded half up.
std::int64_t hundredths(double v) { return whole(std::floor(v * 100.0 + 0.5)); }

// An amount fits a field of `bytes` bytes when its hundredths are neither
// negative nor too large; the fields are unsigned.
bool amountFits(double v, int bytes)
{
    if (std::isnan(v))
        return false;
    // Rounding comes before the sign test: -0.004 becomes 0 and fits, -0.01 becomes -1 and is
    // refused. A huge amount saturates in whole() and still fails the upper bound.
    const std::int64_t h = hundredths(v);
    // Four bytes hold up to 42949672.95 and two bytes up to 655.35. The shift needs `bytes` below
    // 8, since shifting a 64-bit value by 64 is undefined.
    return h >= 0 && static_cast<std::uint64_t>(h) < (std::uint64_t{1} << (8 * bytes));
}

// Stores the lowest `bytes` bytes, most significant first: 0x1234 in two bytes becomes 12 34. A
// negative value goes in as two's complement.
void putBig(std::int64_t value, std::uint8_t* at, int bytes)
{
    const auto v = static_cast<std::uint64_t>(value);
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
}

// Reverses putBig but does not extend the sign; a caller that stored a signed number has to narrow
// the result itself, as readRecord does for type 1.
std::uint64_t getBig(const std::uint8_t* at, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | at[i];
    return v;
}

// Has to come after the fields are filled, because the check byte is computed from the contents,
// type byte included. A field changed later would make readRecordBlock answer kWrongCheck.
void seal(Block b, int type)
{
    b[0] = kTypeBytes[type];
    b[15] = kestrum::checkByte(b, 15);
}

// The type byte is compared before the check byte, so a block of another record type reports
// kWrongType even when its own check byte is right.
int readRecordBlock(int n, int block, int type, Block b)
{
    if (int r = ks_readBlock(n, block, b); r != kOk)
        return r;
    if (b[0] != kTypeBytes[type])
        return kWrongType;
    return kestrum::checkByte(b, 15) == b[15] ? kOk : kWrongCheck;
}

// Puts the same key in bytes 0 to 5 (key A) and 10 to 15 (key B), so either key opens the sector
// afterwards.
int writeTrailer(int n, int sector, const std::uint8_t* key)
{
    const int block = kestrum::trailerBlock(sector);
    if (block < 0)
        return kRefused;
    Block t;
    std::memcpy(t, key, 6);
    std::memcpy(t + 6, kAccessBytes, 4);
    std::memcpy(t + 10, key, 6);
    return ks_writeBlock(n, block, t);
}

// Key B of the record sector becomes the card key unless it already is.
int normaliseKey(int n, const std::uint8_t* key)
{
    Block t;
    if (ks_readBlock(n, kestrum::trailerBlock(kRecordSector), t) != kOk)
        return kKeyNotNormalised;
    // Key B is the half to compare, since a Mifare Classic card does not give key A back when its
    // trailer is read.
    if (std::memcmp(t + 10, key, 6) == 0)
        return kOk;
    return writeTrailer(n, kRecordSector, key) == kOk ? kOk : kKeyNotNormalised;
}

struct Values {
    double* v[6];
};

// Stops at the first block that fails; the blocks before it keep their new contents.
int writeBlocks(int n, Block (&blocks)[3])
{
    for (int i = 0; i < 3; ++i)
        if (int r = ks_writeBlock(n, kRecordBlocks[i], blocks[i]); r != kOk)
            return r;
    return kOk;
}

int writeRecord(int n, int type, const Values& in)
{
    // Every amount is checked before the first block is written.
    if (type == 0 && !(amountFits(*in.v[4], 4) && amountFits(*in.v[5], 4)))
        return kRefused;
    if (type == 1 && !(amountFits(*in.v[2], 4) && amountFits(*in.v[4], 2)))
        return kRefused;
    // Bytes that no field uses stay zero, which keeps the check byte dependent on the record
    // alone.
    Block b[3] = {};
    if (type == 0) {
        putBig(whole(*in.v[0]), b[0] + 1, 5);
        b[0][6] = static_cast<std::uint8_t>(whole(*in.v[1]));
        b[0][7] = static_cast<std::uint8_t>(whole(*in.v[2]));
        b[0][8] = static_cast<std::uint8_t>(whole(*in.v[3]));
        putBig(hundredths(*in.v[4]), b[1] + 1, 4);
        putBig(hundredths(*in.v[5]), b[2] + 1, 4);
    } else if (type == 1) {
        b[0][1] = static_cast<std::uint8_t>(whole(*in.v[0]));
        // May be negative: -5 is stored as FF FF FF FB, and readRecord gets -5 back by narrowing
        // to 32 signed bits.
        putBig(whole(*in.v[1]), b[1] + 1, 4);
        putBig(hundredths(*in.v[2]), b[1] + 5, 4);
        b[2][1] = static_cast<std::uint8_t>(whole(*in.v[3]));
        putBig(hundredths(*in.v[4]), b[2] + 2, 2);
    } else {
        std::memcpy(b[0] + 1, kCardMark, 4);
        std::memcpy(b[1] + 1, kCardMark, 4);
        std::memcpy(b[2] + 1, kCardMark, 4);
    }
    for (Block& block : b)
        seal(block, type);
    return writeBlocks(n, b);
}

double amount(std::uint64_t raw) { return static_cast<double>(raw) / 100.0; }

int readRecord(int n, int type, const std::uint8_t* key, const Values& out, double* serial)
{
    // Clears all six outputs before the first read, so a failed read leaves zeros. All six
    // pointers must therefore be valid, even for a type that fills fewer.
    for (double* v : out.v)
        *v = 0;
    Block b[3];
    // A type 2 record carries the mark in all three blocks, but the first is enough to recognise
    // the card.
    const int blocks = type == 2 ? 1 : 3;
    for (int i = 0; i < blocks; ++i)
        if (int r = readRecordBlock(n, kRecordBlocks[i], type, b[i]); r != kOk)
            return r;
    if (type == 2)
        return std::memcmp(b[0] + 1, kCardMark, 4) == 0 ? kOk : kMarkDiffers;
    if (type == 0) {
        *out.v[0] = static_cast<double>(getBig(b[0] + 1, 5));
        *out.v[1] = b[0][6];
        *out.v[2] = b[0][7];
        *out.v[3] = b[0][8];
        *out.v[4] = amount(getBig(b[1] + 1, 4));
        *out.v[5] = amount(getBig(b[2] + 1, 4));
    } else {
        *out.v[0] = b[0][1];
        *out.v[1] = static_cast<double>(static_cast<std::int32_t>(getBig(b[1] + 1, 4)));
        *out.v[2] = amount(getBig(b[1] + 5, 4));
        *out.v[3] = b[2][1];
        *out.v[4] = amount(getBig(b[2] + 2, 2));
    }
    // Runs after the values are decoded, so they are already filled in when this returns
    // kKeyNotNormalised.
    if (normaliseKey(n, key) != kOk)
        return kKeyNotNormalised;
    if (type == 0)
        return ks_getCardNo_Double(n, serial);
    return kOk;
}

// Takes the expected serial in the first value and the new amount in the second. The serial is
// compared before anything is written, so a different card on the reader is left unchanged.
int updateAmount(int n, const Values& in, double* serialRead)
{
    if (int r = ks_getCardNo_Double(n, serialRead); r != kOk)
        return r;
    if (*serialRead != *in.v[0])
        return kSerialDiffers;
    if (!amountFits(*in.v[1], 4))
        return kRefused;
    Block b = {};
    putBig(hundredths(*in.v[1]), b + 1, 4);
    seal(b, 0);
    // Both amount blocks of a type 0 record receive the same sealed block. If the second write
    // fails, block 38 already holds the new amount while block 37 keeps the old one.
    if (int r = ks_writeBlock(n, 38, b); r != kOk)
        return r;
    return ks_writeBlock(n, 37, b);
}

// Drops the fraction, so 9.7 means sector 9; -1 stands for a number outside the card.
int sectorOf(double v)
{
    const std::int64_t s = whole(v);
    return s >= 0 && s < kestrum::kSectorCount ? static_cast<int>(s) : -1;
}

int run(int n, const std::uint8_t* key, int operation, int type, const Values& values, double* serial,
        double* serialOrSector, const char* newKeyText, bool& resultIsFinal)
{
    std::uint8_t newKey[6] = {};
    if (newKeyText != nullptr)
        kestrum::hexToBytes(newKeyText, 12, newKey);
    const bool typed = type >= 0 && type <= 2;
    // An operation or record type that is not handled answers kOk without touching the card.
    switch (operation) {
    case 0: return typed ? readRecord(n, type, key, values, serial) : kOk;
    case 1: return typed ? writeRecord(n, type, values) : kOk;
    case 2: {
        Block zero[3] = {};
        // Zero blocks carry none of the type bytes, so a later read of the record answers
        // kWrongType.
        return writeBlocks(n, zero);
    }
    case 3: resultIsFinal = true; return writeTrailer(n, sectorOf(*values.v[0]), newKey);
    case 10: return type == 0 ? updateAmount(n, values, serialOrSector) : kOk;
    case 11: {
        if (type != 0)
            return kOk;
        if (int r = writeRecord(n, 0, values); r != kOk)
            return r;
        // The record and the serial come first and the trailer last, because the trailer write
        // replaces the key that was loaded for this call.
        if (int r = ks_getCardNo_Double(n, serial); r != kOk)
            return r;
        resultIsFinal = true;
        return writeTrailer(n, sectorOf(*serialOrSector), newKey);
    }
    default: return kOk;
    }
}

} // namespace

KESTRUM_API int pelvar_accessCard(int n, const char* key, int operation, int recordType, double* value1, double* value2,
                                  double* value3, double* value4, double* value5, double* value6, double* serial,
                                  double*, double* serialOrSector, const char* newKey)
{
    if (int r = ks_openPort(n); r < 0)
        return r;
    std::uint8_t keyBytes[6] = {};
    kestrum::hexToBytes(key, 12, keyBytes);
    int result = ks_loadKey(n, keyBytes, 0);
    bool resultIsFinal = false;
    if (result == kOk) {
        const Values values{{value1, value2, value3, value4, value5, value6}};
        result = run(n, keyBytes, operation, recordType, values, serial, serialOrSector, newKey, resultIsFinal);
    }
    // Reached whether the key load and the operation succeeded or not, so a port that was opened
    // gets closed.
    const int closed = ks_closePort(n);
    // A failure outranks the result of closing, and so does the result of an operation that ends
    // in a trailer write; otherwise the close result is returned.
    if (result != kOk || resultIsFinal)
        return result;
    return closed;
}
