// A card reader as the library sees it on the wire: it takes request frames,
// checks them and answers with response frames. Reader commands (status,
// beeps, identity) are answered here; commands for a card go to the card
// model that is inserted. Faults make it answer wrongly on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace readersim {

inline constexpr std::uint8_t kStatusOk = 0xE1;
inline constexpr std::uint8_t kStatusNoCard = 0xE2;          // a card command without a card
inline constexpr std::uint8_t kStatusUnknownCommand = 0xE0;  // no one knows the command

// Commands the reader answers itself.
inline constexpr std::uint8_t kCmdContactBeep = 0x71;
inline constexpr std::uint8_t kCmdContactStatus = 0x72;
inline constexpr std::uint8_t kCmdIdentity = 0xA1;
inline constexpr std::uint8_t kCmdMultiBeep = 0xA8;
inline constexpr std::uint8_t kCmdMifareBeep = 0xBF;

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
  std::uint8_t versionMajor = 0x01;  // two BCD digits
  std::uint8_t versionMinor = 0x05;  // two BCD digits
  std::uint8_t type = 0x02;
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

  std::vector<Request> requests() const;  // every well-formed request so far
  int badFrames() const;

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
};

}  // namespace readersim
