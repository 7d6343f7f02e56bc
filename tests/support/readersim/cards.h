// Card models for the reader simulator: the contact memory cards and Mifare
// Classic 1K and 4K. Each answers the commands of its own kind as the card
// and the reader together would, with the error statuses below. Tests reach
// into the memory to set up a card or to look at what a command left.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "tests/support/readersim/reader_model.h"

namespace readersim {

inline constexpr std::uint8_t kStatusBadRequest = 0xE3;   // payload or address out of range
inline constexpr std::uint8_t kStatusCodeRefused = 0xE4;  // security code wrong, or card locked
inline constexpr std::uint8_t kStatusWriteRefused = 0xE5; // code not presented, or read-only block
inline constexpr std::uint8_t kStatusAuthFailed = 0xE6;   // key wrong, or sector not authenticated
inline constexpr std::uint8_t kStatusNotValue = 0xE7;     // value operation on a block that holds no value

// AT24C64: 8 KB of EEPROM, no security code. A cell can be made stuck to see
// a failing write check.
class At24c64Card : public CardModel {
public:
    At24c64Card();
    bool answer(const Request& request, Answer& answer) override;
    std::vector<std::uint8_t> memory;
    int stuckAddress = -1; // this cell keeps its content on writes
};

// SLE4442: 256 bytes, 3-byte security code, three attempts. Reading is free;
// writing and changing the code need the code presented first.
class Sle4442Card : public CardModel {
public:
    Sle4442Card();
    bool answer(const Request& request, Answer& answer) override;
    std::vector<std::uint8_t> memory; // bytes 6 and 7 identify the chip: 81 15
    std::array<std::uint8_t, 3> code{0xFF, 0xFF, 0xFF};
    int attemptsLeft = 3;
    bool unlocked = false;
};

// SLE4428: 1 KB, 2-byte security code, eight attempts. The last four bytes
// are the card's own (error counter and code) and never written as data.
class Sle4428Card : public CardModel {
public:
    Sle4428Card();
    bool answer(const Request& request, Answer& answer) override;
    std::vector<std::uint8_t> memory; // bytes 6 and 7 identify the chip: 81 13
    std::array<std::uint8_t, 2> code{0xFF, 0xFF};
    int attemptsLeft = 8;
    bool unlocked = false;
    std::uint8_t lastCodeValue = 0; // the value byte of the last code write
};

// Mifare Classic 1K (16 sectors of 4 blocks) or 4K (32 of 4, then 8 of 16).
// Keys are checked when a sector is authenticated, by the rf_ commands
// (key loaded into the reader, then authentication) or, for the ks_
// commands, with the key loaded by 0xA3 before each block. Access bits are
// kept but not enforced; key A always reads as zeros; block 0 is read-only.
class MifareCard : public CardModel {
public:
    explicit MifareCard(bool fourK = false, std::array<std::uint8_t, 4> serial = {0x12, 0x34, 0x56, 0x78});
    bool answer(const Request& request, Answer& answer) override;

    static int sectorOf(int block);
    static int trailerOf(int sector);
    int blockCount() const { return static_cast<int>(blocks.size()); }
    void setKeys(int sector, const std::array<std::uint8_t, 6>& keyA, const std::array<std::uint8_t, 6>& keyB);

    bool fourK;
    std::array<std::uint8_t, 4> serial;
    std::vector<std::array<std::uint8_t, 16>> blocks;
    int authenticatedSector = -1; // by the rf_ commands
    std::vector<int> authBlocks;  // first block of every rf_ authentication, in order

private:
    bool authenticate(int block, int keyType, const std::uint8_t* key);
    bool readBlock(int block, Answer& answer);
    bool writeBlock(int block, const std::uint8_t* data, Answer& answer);
    bool valueOf(int block, std::int32_t& value) const;
    void putValue(int block, std::int32_t value);
    bool valueChange(int block, std::int32_t delta, Answer& answer);
    bool serialMatches(const std::uint8_t* wire) const;
    // An rf_ block command needs the block's sector authenticated before.
    bool rfAuthenticated(int block) const;

    // The block commands of the rf_ and the ks_ sets, which differ only in
    // how a block counts as authenticated: ks_ commands (`loadedKey`) check the
    // key loaded by 0xA3 on each block. Payload: block, then data or a value
    // least significant byte first.
    enum class BlockOp { Read, Write, InitValue, Increment, Decrement, ReadValue, Restore };
    bool blockCommand(BlockOp op, bool loadedKey, const std::vector<std::uint8_t>& p, Answer& answer);

    bool halted_ = false;
    bool selected_ = false;                   // by select, card or a high-level command
    std::array<std::uint8_t, 6> readerKey_{}; // loaded by 0xC2
    int readerKeyType_ = 0;
    std::array<std::uint8_t, 6> ksKey_{}; // loaded by 0xA3
    int ksKeyType_ = 0;
    bool ksKeyLoaded_ = false;
    std::int32_t register_ = 0; // value of the last restore
};

// Any card with one injected fault: the n-th of its write commands (counted
// from 1 over the commands listed) is refused with kStatusWriteRefused; every
// other command goes to the card inside. For tests that stop a card write
// at each step in turn.
class FailingWritesCard : public CardModel {
public:
    FailingWritesCard(std::shared_ptr<CardModel> inner, std::set<std::uint8_t> writeCommands, int failAt)
        : inner_(std::move(inner)), writeCommands_(std::move(writeCommands)), failAt_(failAt)
    {
    }
    bool answer(const Request& request, Answer& answer) override
    {
        if (writeCommands_.count(request.command) != 0 && ++writes_ == failAt_) {
            answer = Answer{kStatusWriteRefused, {}};
            return true;
        }
        return inner_->answer(request, answer);
    }

private:
    std::shared_ptr<CardModel> inner_;
    std::set<std::uint8_t> writeCommands_;
    int failAt_;
    int writes_ = 0;
};

} // namespace readersim
