/*
 * Plays the card side of reader commands: the command byte picks a case, the payload is checked,
 * and the answer is either a refusal without data or an ok status with whatever the command
 * returns. The contact cards work on a flat memory, and two of the three models want a security
 * code presented before they write. The Mifare model works on 16-byte blocks whose sector trailers
 * hold the keys, and it keeps state between requests: selection, authenticated sector, two loaded
 * keys and a value register. Order therefore matters there: a key is loaded and checked before a
 * block can be used.
 */
#include "tests/support/readersim/cards.h"

#include <algorithm>
#include <cstring>

namespace readersim {
namespace {

// Returns true although the command failed: true means the card has answered, and the status
// carries the refusal. The answer() methods return false just for a command byte that is not
// theirs, and then leave the answer untouched.
bool refuse(Answer& answer, std::uint8_t status)
{
    answer = Answer{status, {}};
    return true;
}

bool ok(Answer& answer, std::vector<std::uint8_t> data = {})
{
    answer = Answer{kStatusOk, std::move(data)};
    return true;
}

// Memory read and write of the contact cards: the address is 16-bit (low
// byte first) or 8-bit, the length byte follows.
bool readMemory(const std::vector<std::uint8_t>& memory, std::size_t address, std::size_t n, Answer& answer)
{
    // The end may equal the memory size, so one byte at 8191 of an 8192-byte card is readable and
    // two are not. The sum cannot wrap, because callers pass an address of at most 16 bits and a
    // length of one byte.
    if (n == 0 || address + n > memory.size())
        return refuse(answer, kStatusBadRequest);
    return ok(answer, std::vector<std::uint8_t>(memory.begin() + static_cast<std::ptrdiff_t>(address),
                                                memory.begin() + static_cast<std::ptrdiff_t>(address + n)));
}

} // namespace

// --- AT24C64 ------------------------------------------------------------

At24c64Card::At24c64Card() : memory(8192, 0xFF) {}

bool At24c64Card::answer(const Request& request, Answer& answer)
{
    const auto& p = request.payload;
    if (request.command != 0x7B && request.command != 0x7C)
        return false;
    // The three header bytes must be present before they are indexed below.
    if (p.size() < 3)
        return refuse(answer, kStatusBadRequest);
    // Low byte first: 10 02 gives 0x0210, which is 528.
    const std::size_t address = p[0] | (p[1] << 8);
    const std::size_t n = p[2];
    if (request.command == 0x7B)
        return readMemory(memory, address, n, answer);
    if (n == 0 || p.size() != 3 + n || address + n > memory.size())
        return refuse(answer, kStatusBadRequest);
    // A stuck cell is skipped silently and the write still answers ok, so the failure shows up
    // when the data is read back. The default stuckAddress of -1 matches no cell.
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<int>(address + i) != stuckAddress)
            memory[address + i] = p[3 + i];
    return ok(answer);
}

// --- SLE4442 ------------------------------------------------------------

Sle4442Card::Sle4442Card() : memory(256, 0xFF)
{
    memory[6] = 0x81;
    memory[7] = 0x15;
}

bool Sle4442Card::answer(const Request& request, Answer& answer)
{
    const auto& p = request.payload;
    switch (request.command) {
    case 0x88: // present the code
        if (p.size() != 3)
            return refuse(answer, kStatusBadRequest);
        // Tested before the comparison, so once the attempts are used up even the right code is
        // refused and the counter stays at 0.
        if (attemptsLeft == 0)
            return refuse(answer, kStatusCodeRefused);
        if (std::equal(code.begin(), code.end(), p.begin())) {
            attemptsLeft = 3;
            unlocked = true;
            return ok(answer);
        }
        --attemptsLeft;
        // A wrong code also takes back write access gained by an earlier correct one.
        unlocked = false;
        return refuse(answer, kStatusCodeRefused);
    case 0x89: // change the code
        if (p.size() != 3)
            return refuse(answer, kStatusBadRequest);
        if (!unlocked)
            return refuse(answer, kStatusWriteRefused);
        // The card stays unlocked after the change; the new code counts from the next presentation
        // on.
        std::copy(p.begin(), p.end(), code.begin());
        return ok(answer);
    case 0x8B: { // error counter: one bit per attempt left
        // Indexed by attempts left: 3 gives 7 (111), 2 gives 6 (110), 1 gives 4 (100) and 0 gives
        // 0. The clamp keeps the index inside the table, since attemptsLeft is a public field that
        // a test can set to anything.
        static constexpr std::uint8_t kBits[] = {0, 4, 6, 7};
        return ok(answer, {kBits[std::clamp(attemptsLeft, 0, 3)]});
    }
    case 0x8C:
        if (p.size() != 4)
            return refuse(answer, kStatusBadRequest);
        return readMemory(memory, p[0], p[1], answer);
    case 0x8D: {
        if (p.size() < 3 || p.size() != p[1] + 3u)
            return refuse(answer, kStatusBadRequest);
        const std::size_t address = p[0], n = p[1];
        if (n == 0 || address + n > memory.size())
            return refuse(answer, kStatusBadRequest);
        // The lock is checked after the range, so a malformed write gets the bad-request status
        // even on a locked card.
        if (!unlocked)
            return refuse(answer, kStatusWriteRefused);
        std::copy_n(p.begin() + 2, n, memory.begin() + static_cast<std::ptrdiff_t>(address));
        return ok(answer);
    }
    default: return false;
    }
}

// --- SLE4428 ------------------------------------------------------------

Sle4428Card::Sle4428Card() : memory(1024, 0xFF)
{
    memory[6] = 0x81;
    memory[7] = 0x13;
}

bool Sle4428Card::answer(const Request& request, Answer& answer)
{
    const auto& p = request.payload;
    switch (request.command) {
    case 0x81:
        if (p.size() != 2)
            return refuse(answer, kStatusBadRequest);
        if (attemptsLeft == 0)
            return refuse(answer, kStatusCodeRefused);
        if (p[0] == code[0] && p[1] == code[1]) {
            attemptsLeft = 8;
            unlocked = true;
            return ok(answer);
        }
        // Cannot go below zero from here, because a count of 0 was already refused above.
        --attemptsLeft;
        unlocked = false;
        return refuse(answer, kStatusCodeRefused);
    case 0x82:
        // The first two bytes are the fixed address 0x03FE, low byte first, which is 1022: the
        // last two bytes of the 1024. The code itself is kept in the code field, so this command
        // leaves memory unchanged.
        if (p.size() != 5 || p[0] != 0xFE || p[1] != 0x03)
            return refuse(answer, kStatusBadRequest);
        if (!unlocked)
            return refuse(answer, kStatusWriteRefused);
        lastCodeValue = p[2];
        code = {p[3], p[4]};
        return ok(answer);
    case 0x84: {
        if (p != std::vector<std::uint8_t>{0xFD, 0x03, 0x03})
            return refuse(answer, kStatusBadRequest);
        // n attempts left: n leading one bits.
        const int n = std::clamp(attemptsLeft, 0, 8);
        // The cast keeps the low byte of the shifted value. With 8 left the result is 0xFF; with 3
        // left, 0xFF00 >> 3 is 0x1FE0 and the answer is 0xE0; with none left it is 0x00.
        return ok(answer, {static_cast<std::uint8_t>(0xFF00 >> n)});
    }
    case 0x85: {
        if (p.size() != 3)
            return refuse(answer, kStatusBadRequest);
        return readMemory(memory, p[0] | (p[1] << 8), p[2], answer);
    }
    case 0x86: {
        if (p.size() < 3 || p.size() != p[2] + 3u)
            return refuse(answer, kStatusBadRequest);
        const std::size_t address = p[0] | (p[1] << 8), n = p[2];
        // The limit is 1020 and not the memory size, which keeps data writes out of the last four
        // bytes. Four bytes at 1016 are accepted, four at 1017 are refused. Reads by 0x85 may go
        // up to 1024.
        if (n == 0 || address + n > 1020)
            return refuse(answer, kStatusBadRequest);
        if (!unlocked)
            return refuse(answer, kStatusWriteRefused);
        std::copy_n(p.begin() + 3, n, memory.begin() + static_cast<std::ptrdiff_t>(address));
        return ok(answer);
    }
    default: return false;
    }
}

// --- Mifare Classic -----------------------------------------------------

MifareCard::MifareCard(bool fourKCard, std::array<std::uint8_t, 4> serialBytes)
    : fourK(fourKCard), serial(serialBytes), blocks(fourKCard ? 256 : 64)
{
    // An all-zero block fails the complement test in valueOf, so a fresh data block holds no value
    // and increments are refused until a value has been written to it.
    for (auto& b : blocks)
        b.fill(0);
    for (int s = 0; s < (fourK ? 40 : 16); ++s) {
        auto& t = blocks[static_cast<std::size_t>(trailerOf(s))];
        // Trailer layout: key A in bytes 0 to 5, the access bytes in 6 to 9, key B in 10 to 15.
        // Both keys start as six FF bytes.
        t = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    }
    auto& b0 = blocks[0];
    std::copy(serial.begin(), serial.end(), b0.begin());
    // Check byte over the serial: 12 34 56 78 gives 08. It is computed once here, so changing the
    // serial field later does not update block 0.
    b0[4] = serial[0] ^ serial[1] ^ serial[2] ^ serial[3];
    b0[5] = fourK ? 0x18 : 0x08;
}

// The 4K card changes sector size at block 128. Block 127 is in sector 31, block 128 opens sector
// 32, and block 200 gives 32 + 72 / 16 = 36.
int MifareCard::sectorOf(int block) { return block < 128 ? block / 4 : 32 + (block - 128) / 16; }
// The trailer is the last block of its sector: 23 for sector 5, 143 for sector 32, 255 for sector
// 39.
int MifareCard::trailerOf(int sector) { return sector < 32 ? sector * 4 + 3 : 128 + (sector - 32) * 16 + 15; }

// The sector must exist on this card, below 16 or below 40. The access bytes between the two keys
// are left as they are.
void MifareCard::setKeys(int sector, const std::array<std::uint8_t, 6>& keyA, const std::array<std::uint8_t, 6>& keyB)
{
    auto& t = blocks[static_cast<std::size_t>(trailerOf(sector))];
    std::copy(keyA.begin(), keyA.end(), t.begin());
    std::copy(keyB.begin(), keyB.end(), t.begin() + 10);
}

// Compares against the keys currently in the sector's trailer, so a rewritten trailer takes effect
// at the next check. Key type 0 means key A; any other value is compared with key B. It changes no
// state, so callers record the result themselves.
bool MifareCard::authenticate(int block, int keyType, const std::uint8_t* key)
{
    if (block < 0 || block >= blockCount())
        return false;
    const auto& t = blocks[static_cast<std::size_t>(trailerOf(sectorOf(block)))];
    return std::equal(key, key + 6, t.begin() + (keyType == 0 ? 0 : 10));
}

bool MifareCard::readBlock(int block, Answer& answer)
{
    // Works on a copy, so blanking key A below does not touch the stored key. Key B and the access
    // bytes are returned as stored.
    std::vector<std::uint8_t> data(blocks[static_cast<std::size_t>(block)].begin(),
                                   blocks[static_cast<std::size_t>(block)].end());
    if (block == trailerOf(sectorOf(block)))
        std::fill(data.begin(), data.begin() + 6, 0); // key A never reads
    return ok(answer, std::move(data));
}

// A trailer is written like any other block, which changes the sector's keys. Callers check the
// block number and the authentication first. The return value is true even for a refusal, so
// success has to be read from the status.
bool MifareCard::writeBlock(int block, const std::uint8_t* data, Answer& answer)
{
    if (block == 0)
        return refuse(answer, kStatusWriteRefused);
    std::copy(data, data + 16, blocks[static_cast<std::size_t>(block)].begin());
    return ok(answer);
}

// Reads a value block: the value, its complement and the value again, four bytes each and least
// significant first, then an address byte stored as a, ~a, a, ~a. If one copy disagrees, the block
// holds no value and the output is left alone. The address byte need not equal the block's own
// number.
bool MifareCard::valueOf(int block, std::int32_t& value) const
{
    const auto& b = blocks[static_cast<std::size_t>(block)];
    std::uint32_t v = 0, inv = 0, v2 = 0;
    // Runs from the high byte down, so that each shift makes room for the next lower byte.
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | b[static_cast<std::size_t>(i)];
        inv = (inv << 8) | b[static_cast<std::size_t>(4 + i)];
        v2 = (v2 << 8) | b[static_cast<std::size_t>(8 + i)];
    }
    if (v != v2 || v != ~inv || b[12] != b[14] || b[13] != static_cast<std::uint8_t>(~b[12]) || b[15] != b[13])
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

// Writes the layout that valueOf accepts. Value 100 in block 5 becomes 64 00 00 00, 9B FF FF FF,
// 64 00 00 00, 05 FA 05 FA.
void MifareCard::putValue(int block, std::int32_t value)
{
    auto& b = blocks[static_cast<std::size_t>(block)];
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        b[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(~v >> (8 * i));
        b[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    b[12] = b[14] = static_cast<std::uint8_t>(block);
    b[13] = b[15] = static_cast<std::uint8_t>(~block);
}

bool MifareCard::valueChange(int block, std::int32_t delta, Answer& answer)
{
    std::int32_t value = 0;
    if (!valueOf(block, value))
        return refuse(answer, kStatusNotValue);
    // Added as unsigned so that overflow wraps instead of being undefined: 0x7FFFFFFF plus 1
    // becomes the most negative value. The result stays in register_, where the high-level
    // commands pick it up for their answer. A refused change leaves the register alone.
    register_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(delta));
    putValue(block, register_);
    return ok(answer);
}

bool MifareCard::serialMatches(const std::uint8_t* wire) const
{
    return std::equal(serial.begin(), serial.end(), wire);
}

bool MifareCard::rfAuthenticated(int block) const { return selected_ && authenticatedSector == sectorOf(block); }

namespace {

std::int32_t littleEndian(const std::uint8_t* b)
{
    // The top byte is widened to unsigned before the shift, because shifting it as an int could
    // run into the sign bit. FE FF FF FF gives -2.
    return static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}

std::vector<std::uint8_t> littleEndianBytes(std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

} // namespace

bool MifareCard::blockCommand(BlockOp op, bool loadedKey, const std::vector<std::uint8_t>& p, Answer& answer)
{
    const bool value = op == BlockOp::InitValue || op == BlockOp::Increment || op == BlockOp::Decrement;
    // The block byte plus 16 data bytes, plus 4 value bytes, or alone. The exact size is checked
    // first, so the cases below can index the payload freely.
    const std::size_t size = op == BlockOp::Write ? 17 : value ? 5 : 1;
    if (p.size() != size || p[0] >= blockCount())
        return refuse(answer, kStatusBadRequest);
    const int block = p[0];
    // With a loaded key, the check is made afresh for this block and authenticatedSector is
    // neither used nor changed. Otherwise an earlier authentication of the same sector has to be
    // still in force.
    const bool authenticated =
        loadedKey ? ksKeyLoaded_ && authenticate(block, ksKeyType_, ksKey_.data()) : rfAuthenticated(block);
    if (!authenticated)
        return refuse(answer, kStatusAuthFailed);
    switch (op) {
    case BlockOp::Read: return readBlock(block, answer);
    case BlockOp::Write: return writeBlock(block, p.data() + 1, answer);
    case BlockOp::InitValue:
        if (block == 0)
            return refuse(answer, kStatusWriteRefused);
        putValue(block, littleEndian(p.data() + 1));
        return ok(answer);
    case BlockOp::Increment: return valueChange(block, littleEndian(p.data() + 1), answer);
    case BlockOp::Decrement: return valueChange(block, -littleEndian(p.data() + 1), answer);
    case BlockOp::ReadValue:
    case BlockOp::Restore: break;
    }
    // ReadValue and Restore arrive here. Both need a valid value block; Restore keeps the value in
    // register_ for a later 0xBE and returns no data.
    std::int32_t v = 0;
    if (!valueOf(block, v))
        return refuse(answer, kStatusNotValue);
    if (op == BlockOp::Restore) {
        register_ = v;
        return ok(answer);
    }
    return ok(answer, littleEndianBytes(v));
}

bool MifareCard::answer(const Request& request, Answer& answer)
{
    const auto& p = request.payload;
    const std::vector<std::uint8_t> serialBytes(serial.begin(), serial.end());
    auto needs = [&](std::size_t n) { return p.size() == n; };
    // Tests the size before indexing, so it is safe to call on a short payload.
    auto blockOk = [&](std::size_t at) { return p.size() > at && p[at] < blockCount(); };

    switch (request.command) {
    // Reader-held key and card selection, rf_ commands.
    case 0xB8: // field reset
        // The loaded keys and the value register survive a field reset; selection and
        // authentication do not.
        halted_ = false;
        selected_ = false;
        authenticatedSector = -1;
        return ok(answer);
    case 0xB0: // request: mode 0 wakes only idle cards, 1 also halted ones
        if (!needs(1))
            return refuse(answer, kStatusBadRequest);
        if (halted_ && p[0] == 0)
            return refuse(answer, kStatusNoCard);
        halted_ = false;
        return ok(answer, {0x00, static_cast<std::uint8_t>(fourK ? 0x02 : 0x04)});
    case 0xB1:
        if (halted_)
            return refuse(answer, kStatusNoCard);
        return ok(answer, serialBytes);
    case 0xB2:
        if (!needs(4))
            return refuse(answer, kStatusBadRequest);
        if (halted_ || !serialMatches(p.data()))
            return refuse(answer, kStatusNoCard);
        // Selecting drops any earlier authentication, so a sector must be authenticated again
        // afterwards.
        selected_ = true;
        authenticatedSector = -1;
        return ok(answer, {static_cast<std::uint8_t>(fourK ? 0x18 : 0x08)});
    case 0xC3:
        if (!needs(1))
            return refuse(answer, kStatusBadRequest);
        if (halted_ && p[0] == 0)
            return refuse(answer, kStatusNoCard);
        // Request and select in one step: the card is selected without its serial being sent.
        halted_ = false;
        selected_ = true;
        authenticatedSector = -1;
        return ok(answer, serialBytes);
    case 0xB7:
        halted_ = true;
        selected_ = false;
        authenticatedSector = -1;
        return ok(answer);
    case 0xC2: // key into the reader: 6 key bytes, block, key type
        if (!needs(8))
            return refuse(answer, kStatusBadRequest);
        // The block byte p[6] is not used. The key is not tried here, so a wrong one is noticed at
        // authentication.
        std::copy_n(p.begin(), 6, readerKey_.begin());
        readerKeyType_ = p[7];
        return ok(answer);
    case 0xB4: // authenticate: block, key type
        if (!needs(2) || !blockOk(0))
            return refuse(answer, kStatusBadRequest);
        // Recorded before the outcome is known, so failed attempts are listed too.
        authBlocks.push_back(p[0]);
        if (!selected_ || p[1] != readerKeyType_ || !authenticate(p[0], p[1], readerKey_.data())) {
            // A failed attempt also ends the access to a sector authenticated earlier.
            authenticatedSector = -1;
            return refuse(answer, kStatusAuthFailed);
        }
        authenticatedSector = sectorOf(p[0]);
        return ok(answer);
    case 0xB5: return blockCommand(BlockOp::Read, false, p, answer);
    case 0xB6: return blockCommand(BlockOp::Write, false, p, answer);
    case 0xBB: // value commands: block, value least significant first
        return blockCommand(BlockOp::InitValue, false, p, answer);
    case 0xB9: return blockCommand(BlockOp::Increment, false, p, answer);
    case 0xBA: return blockCommand(BlockOp::Decrement, false, p, answer);
    case 0xBC: return blockCommand(BlockOp::ReadValue, false, p, answer);
    case 0xBD: return blockCommand(BlockOp::Restore, false, p, answer);
    case 0xBE:
        if (!needs(1) || !blockOk(0))
            return refuse(answer, kStatusBadRequest);
        if (!rfAuthenticated(p[0]) || p[0] == 0)
            return refuse(answer, kStatusAuthFailed);
        // Stores the register in the named block, which may differ from the one it came from.
        // Restoring block 4 and then sending 0xBE for block 5 copies the value within sector 1,
        // with 5 as the new address byte.
        putValue(p[0], register_);
        return ok(answer);

    // High-level commands: mode, 4 serial bytes, block, ...
    case 0xC4:
    case 0xC8:
    case 0xC9:
    case 0xC7:
    case 0xC5:
    case 0xC6: {
        if (p.size() < 6 || !blockOk(5))
            return refuse(answer, kStatusBadRequest);
        if (!serialMatches(p.data() + 1))
            return refuse(answer, kStatusNoCard);
        // Naming the right serial is enough to wake and select the card. The authenticated sector
        // is kept, so a 0xC4 covers later commands on the same sector. After a halt there is none,
        // and 0xC4 has to come first.
        halted_ = false;
        selected_ = true;
        const int block = p[5];
        if (request.command == 0xC4) {
            if (!needs(7))
                return refuse(answer, kStatusBadRequest);
            authBlocks.push_back(block);
            if (p[6] != readerKeyType_ || !authenticate(block, p[6], readerKey_.data())) {
                authenticatedSector = -1;
                return refuse(answer, kStatusAuthFailed);
            }
            authenticatedSector = sectorOf(block);
            return ok(answer);
        }
        if (!rfAuthenticated(block))
            return refuse(answer, kStatusAuthFailed);
        if (request.command == 0xC8) {
            if (!needs(6))
                return refuse(answer, kStatusBadRequest);
            readBlock(block, answer);
            // The block's 16 bytes are followed by the serial, 20 bytes in total.
            answer.data.insert(answer.data.end(), serialBytes.begin(), serialBytes.end());
            return true;
        }
        if (request.command == 0xC9) {
            if (!needs(22))
                return refuse(answer, kStatusBadRequest);
            // writeBlock returns true for a refusal as well, so the status decides whether the
            // serial may be added.
            if (!writeBlock(block, p.data() + 6, answer) || answer.status != kStatusOk)
                return true;
            return ok(answer, serialBytes);
        }
        if (!needs(10))
            return refuse(answer, kStatusBadRequest);
        const std::int32_t v = littleEndian(p.data() + 6);
        if (request.command == 0xC7) {
            putValue(block, v);
            return ok(answer, serialBytes);
        }
        // The outcome is taken from the status, and on success register_ holds the new value for
        // the answer below.
        valueChange(block, request.command == 0xC6 ? v : -v, answer);
        if (answer.status != kStatusOk)
            return true;
        std::vector<std::uint8_t> data = littleEndianBytes(register_);
        // Request mode 2 gets the value alone.
        if (p[0] != 2)
            data.insert(data.end(), serialBytes.begin(), serialBytes.end());
        return ok(answer, std::move(data));
    }

    // The multi-reader commands: the reader authenticates each block itself.
    case 0xA2: return ok(answer, serialBytes);
    case 0xA3:
        if (!needs(8) || p[6] != 0x04 || p[7] > 1)
            return refuse(answer, kStatusBadRequest);
        // Kept apart from the key loaded by 0xC2, so the two command sets do not disturb each
        // other. Nothing is compared until a block command uses the key.
        std::copy_n(p.begin(), 6, ksKey_.begin());
        ksKeyType_ = p[7];
        ksKeyLoaded_ = true;
        return ok(answer);
    case 0xA4: return blockCommand(BlockOp::Read, true, p, answer);
    case 0xA5: return blockCommand(BlockOp::Write, true, p, answer);
    case 0xA9: return blockCommand(BlockOp::InitValue, true, p, answer);
    case 0xA6: return blockCommand(BlockOp::Increment, true, p, answer);
    case 0xA7: return blockCommand(BlockOp::Decrement, true, p, answer);
    case 0xAA: return blockCommand(BlockOp::ReadValue, true, p, answer);
    default: return false;
    }
}

} // namespace readersim
