#include "tests/support/readersim/reader_model.h"

#include <utility>

namespace readersim {
namespace {

constexpr std::uint8_t kRequestStart = 0x7D;

std::uint8_t xorOf(const std::uint8_t* bytes, std::size_t n) {
  std::uint8_t x = 0;
  for (std::size_t i = 0; i < n; ++i) x ^= bytes[i];
  return x;
}

}  // namespace

std::vector<std::uint8_t> responseFrame(std::uint8_t status, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> frame{0xD7, 0xFF, 0x00, status, static_cast<std::uint8_t>(data.size())};
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(xorOf(frame.data(), frame.size()));
  return frame;
}

std::vector<std::uint8_t> ReaderModel::receive(const std::uint8_t* bytes, std::size_t length) {
  std::lock_guard lock(mutex_);
  pending_.insert(pending_.end(), bytes, bytes + length);
  std::vector<std::uint8_t> out;
  for (;;) {
    std::size_t skip = 0;
    while (skip < pending_.size() && pending_[skip] != kRequestStart) ++skip;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(skip));
    if (pending_.size() < 5) break;
    if (pending_[2] != 0xFF) {  // not a request header: look for the next start byte
      ++badFrames_;
      pending_.erase(pending_.begin());
      continue;
    }
    const std::size_t frameLength = pending_[4] + 6u;
    if (pending_.size() < frameLength) break;
    const bool good = pending_[frameLength - 1] == xorOf(pending_.data(), frameLength - 1);
    Request request{pending_[1], pending_[3],
                    std::vector<std::uint8_t>(pending_.begin() + 5, pending_.begin() + static_cast<std::ptrdiff_t>(frameLength - 1))};
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(frameLength));
    if (!good) {
      ++badFrames_;
      continue;
    }
    requests_.push_back(request);
    Answer answer = answerFor(request);
    std::vector<std::uint8_t> frame = applyFault(responseFrame(answer.status, answer.data));
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

Answer ReaderModel::answerFor(const Request& request) {
  Answer answer;
  switch (request.command) {
    case kCmdContactBeep:
    case kCmdMifareBeep:
    case kCmdMultiBeep:
      return answer;
    case kCmdContactStatus:
      answer.data = {static_cast<std::uint8_t>(card_ != nullptr ? 1 : 0)};
      return answer;
    case kCmdIdentity:
      answer.data = {identity_.deviceType, identity_.versionMajor, identity_.versionMinor, identity_.type};
      return answer;
    default:
      break;
  }
  if (card_ == nullptr) {
    answer.status = kStatusNoCard;
  } else if (!card_->answer(request, answer)) {
    answer = Answer{kStatusUnknownCommand, {}};
  }
  return answer;
}

std::vector<std::uint8_t> ReaderModel::applyFault(std::vector<std::uint8_t> frame) {
  if (fault_ == Fault::None || faultTimes_ == 0) return frame;
  const Fault fault = fault_;
  if (faultTimes_ > 0 && --faultTimes_ == 0) fault_ = Fault::None;
  auto reseal = [&frame] { frame.back() = xorOf(frame.data(), frame.size() - 1); };
  switch (fault) {
    case Fault::None:
      break;
    case Fault::NoAnswer:
      frame.clear();
      break;
    case Fault::ShortAnswer:
      frame.resize(5);
      break;
    case Fault::WrongStartByte:
      frame[0] = 0xD6;
      reseal();
      break;
    case Fault::WrongHeader:
      frame[1] = 0xFE;
      reseal();
      break;
    case Fault::WrongCheckByte:
      frame.back() ^= 0x01;
      break;
    case Fault::ErrorStatus:
      frame = responseFrame(faultStatus_, {});
      break;
    case Fault::OversizedLength:
      frame = responseFrame(kStatusOk, std::vector<std::uint8_t>(255, 0x55));
      break;
  }
  return frame;
}

void ReaderModel::setFault(Fault fault, std::uint8_t status, int times) {
  std::lock_guard lock(mutex_);
  fault_ = fault;
  faultStatus_ = status;
  faultTimes_ = times;
}

void ReaderModel::insertCard(std::shared_ptr<CardModel> card) {
  std::lock_guard lock(mutex_);
  card_ = std::move(card);
}

void ReaderModel::removeCard() {
  std::lock_guard lock(mutex_);
  card_.reset();
}

void ReaderModel::setIdentity(const Identity& identity) {
  std::lock_guard lock(mutex_);
  identity_ = identity;
}

std::vector<Request> ReaderModel::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int ReaderModel::badFrames() const {
  std::lock_guard lock(mutex_);
  return badFrames_;
}

}  // namespace readersim
