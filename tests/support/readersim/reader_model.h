// A card reader as the library sees it on the wire: it takes request frames,
// checks them and answers with response frames. Reader commands (status,
// beeps, identity, version, the reader's own codes, keys and data memory,
// the two-line display) are answered here; commands for a card go to the
// card model that is inserted (cards.h). Faults make it answer wrongly on
// purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace readersim {

inline constexpr std::uint8_t kStatusOk = 0xE1;
inline constexpr std::uint8_t kStatusNoCard = 0xE2;         // a card command without a card
inline constexpr std::uint8_t kStatusUnknownCommand = 0xE0; // no one knows the command

// Commands the reader answers itself.
inline constexpr std::uint8_t kCmdContactBeep = 0x71;
inline constexpr std::uint8_t kCmdContactStatus = 0x72;
inline constexpr std::uint8_t kCmdIdentity = 0xA1;
inline constexpr std::uint8_t kCmdMultiBeep = 0xA8;
inline constexpr std::uint8_t kCmdMifareBeep = 0xBF;
inline constexpr std::uint8_t kCmdVersion = 0x70;
inline constexpr std::uint8_t kCmdEject = 0x73;
inline constexpr std::uint8_t kCmdCompareDeviceCode = 0x74;
inline constexpr std::uint8_t kCmdCodeMode = 0x75;
inline constexpr std::uint8_t kCmdWriteDeviceCode = 0x76;
inline constexpr std::uint8_t kCmdVerifyDeviceKey = 0x77;
inline constexpr std::uint8_t kCmdChangeDeviceKey = 0x78;
inline constexpr std::uint8_t kCmdReadDeviceData = 0x79;
inline constexpr std::uint8_t kCmdWriteDeviceData = 0x7A;
inline constexpr std::uint8_t kCmdFieldReset = 0xB8;
// The display text and the device check share a command byte; a payload of
// a line code (00 or 10), a length and that many bytes is display text.
inline constexpr std::uint8_t kCmdDisplayOrVerify = 0xCA;
inline constexpr std::uint8_t kStatusDeviceRefused = 0xEA; // device code or key wrong, or data range

struct Request {
    std::uint8_t device = 0;
    std::uint8_t command = 0;
    std::vector<std::uint8_t> payload;
};

struct Answer {
    std::uint8_t status = kStatusOk;
    std::vector<std::uint8_t> data;
};

// A card in the reader. A card model answers the commands that address the
// card (memory reads and writes, Mifare operations).
class CardModel {
public:
    virtual ~CardModel() = default;
    // False when the card does not know the command.
    virtual bool answer(const Request& request, Answer& answer) = 0;
};

enum class Fault {
    None,
    NoAnswer,        // stays silent
    ShortAnswer,     // only the first five bytes of the answer
    WrongStartByte,  // start byte other than D7 (check byte still right)
    WrongHeader,     // bytes 1 and 2 other than FF 00 (check byte still right)
    WrongCheckByte,  // check byte off by one bit
    ErrorStatus,     // the given status, no data
    OversizedLength, // length byte FF and that many bytes: 261 in all
};

struct Identity {
    std::uint8_t deviceType = 0x31;
    std::uint8_t versionMajor = 0x01; // two BCD digits
    std::uint8_t versionMinor = 0x05; // two BCD digits
    std::uint8_t type = 0x02;
    // Contact version command: minor as two BCD digits, then major (1.25).
    std::uint8_t contactMinor = 0x25;
    std::uint8_t contactMajor = 0x01;
};

// Builds a response frame: D7 FF 00 status m data check.
std::vector<std::uint8_t> responseFrame(std::uint8_t status, const std::vector<std::uint8_t>& data);

// Thread-safe: a test changes faults while a pseudo-terminal thread answers.
class ReaderModel {
public:
    // Takes bytes from the host and returns the bytes to send back, if any.
    // Bytes that do not start a frame are skipped; a frame whose header or
    // check byte is wrong is dropped unanswered and counted.
    std::vector<std::uint8_t> receive(const std::uint8_t* bytes, std::size_t length);

    // The fault applies to the next `times` answers (-1: until changed).
    void setFault(Fault fault, std::uint8_t status = 0, int times = -1);
    void insertCard(std::shared_ptr<CardModel> card);
    void removeCard();
    void setIdentity(const Identity& identity);

    std::vector<Request> requests() const; // every well-formed request so far
    void clearRequests();
    int badFrames() const;

    // The reader's own memory, as the commands left it.
    std::string displayLine(int line) const;      // line 1 or 2, 15 characters
    std::vector<std::uint8_t> deviceData() const; // 256 bytes
    std::vector<std::uint8_t> deviceKey() const;  // 12 bytes, FF until changed

private:
    Answer answerFor(const Request& request);
    std::vector<std::uint8_t> applyFault(std::vector<std::uint8_t> frame);

    mutable std::mutex mutex_;
    std::vector<std::uint8_t> pending_;
    std::vector<Request> requests_;
    int badFrames_ = 0;
    Fault fault_ = Fault::None;
    std::uint8_t faultStatus_ = 0;
    int faultTimes_ = -1;
    std::shared_ptr<CardModel> card_;
    Identity identity_;
    std::vector<std::uint8_t> deviceCode_ = std::vector<std::uint8_t>(3, 0xFF);
    bool deviceCodeShown_ = false;
    std::vector<std::uint8_t> deviceKey_ = std::vector<std::uint8_t>(12, 0xFF);
    bool deviceKeyShown_ = false;
    std::vector<std::uint8_t> deviceData_ = std::vector<std::uint8_t>(256, 0x00);
    std::string lines_[2] = {std::string(15, ' '), std::string(15, ' ')};
};

} // namespace readersim
