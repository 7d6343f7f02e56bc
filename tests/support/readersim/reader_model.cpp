/*
 * Turns a stream of request bytes into response frames. receive() collects bytes until a whole
 * frame is there, checks it, records it, has answerFor() carry it out against the reader's own
 * state or the inserted card, and lets applyFault() spoil the finished frame. The public methods
 * take the same mutex, while the two private helpers run under the lock that receive() already
 * holds. The mutex is not recursive, so a card model must not call back into the reader from its
 * answer().
 */
#include "tests/support/readersim/reader_model.h"

#include <algorithm>
#include <utility>

namespace readersim {
namespace {

constexpr std::uint8_t kRequestStart = 0x7D;

std::uint8_t xorOf(const std::uint8_t* bytes, std::size_t n)
{
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < n; ++i)
        x ^= bytes[i];
    return x;
}

} // namespace

// With status E1 and no data the frame is D7 FF 00 E1 00 C9, the last byte being the XOR of the
// five before it. The length field is a single byte, so data must not exceed 255 bytes.
std::vector<std::uint8_t> responseFrame(std::uint8_t status, const std::vector<std::uint8_t>& data)
{
    // Sized once and filled in place (growing a five-byte vector by insert
    // trips a false array-bounds warning in g++ 12).
    std::vector<std::uint8_t> frame(5 + data.size() + 1);
    frame[0] = 0xD7;
    frame[1] = 0xFF;
    frame[2] = 0x00;
    frame[3] = status;
    frame[4] = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), frame.begin() + 5);
    frame.back() = xorOf(frame.data(), frame.size() - 1);
    return frame;
}

std::vector<std::uint8_t> ReaderModel::receive(const std::uint8_t* bytes, std::size_t length)
{
    std::lock_guard lock(mutex_);
    pending_.insert(pending_.end(), bytes, bytes + length);
    std::vector<std::uint8_t> out;
    for (;;) {
        std::size_t skip = 0;
        while (skip < pending_.size() && pending_[skip] != kRequestStart)
            ++skip;
        // What remains either is empty or begins with a start byte. It stays in pending_ between
        // calls, so a frame may arrive in several pieces.
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(skip));
        if (pending_.size() < 5)
            break;
        // Only the start byte is dropped here, since a real frame may begin among the bytes that
        // follow it.
        if (pending_[2] != 0xFF) { // not a request header: look for the next start byte
            ++badFrames_;
            pending_.erase(pending_.begin());
            continue;
        }
        // Five header bytes, the payload and one check byte: a length byte of 3 makes a frame of 9
        // bytes.
        const std::size_t frameLength = pending_[4] + 6u;
        if (pending_.size() < frameLength)
            break;
        const bool good = pending_[frameLength - 1] == xorOf(pending_.data(), frameLength - 1);
        Request request{pending_[1], pending_[3],
                        std::vector<std::uint8_t>(pending_.begin() + 5,
                                                  pending_.begin() + static_cast<std::ptrdiff_t>(frameLength - 1))};
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(frameLength));
        if (!good) {
            ++badFrames_;
            continue;
        }
        // Recorded before it is answered, so requests that are refused or hit by a fault are in
        // the list too.
        requests_.push_back(request);
        Answer answer = answerFor(request);
        std::vector<std::uint8_t> frame = applyFault(responseFrame(answer.status, answer.data));
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

Answer ReaderModel::answerFor(const Request& request)
{
    const std::vector<std::uint8_t>& p = request.payload;
    const Answer refused{kStatusDeviceRefused, {}};
    Answer answer;
    switch (request.command) {
    case kCmdContactBeep:
    case kCmdMifareBeep:
    case kCmdMultiBeep:
    case kCmdEject:
    case kCmdCodeMode: return answer;
    case kCmdContactStatus: answer.data = {static_cast<std::uint8_t>(card_ != nullptr ? 1 : 0)}; return answer;
    case kCmdIdentity:
        answer.data = {identity_.deviceType, identity_.versionMajor, identity_.versionMinor, identity_.type};
        return answer;
    case kCmdVersion: answer.data = {identity_.contactMinor, identity_.contactMajor}; return answer;
    // The flag follows the latest comparison, so a wrong code after a right one locks writing
    // again. The device key below works the same way.
    case kCmdCompareDeviceCode: deviceCodeShown_ = p == deviceCode_; return deviceCodeShown_ ? answer : refused;
    case kCmdWriteDeviceCode:
        if (!deviceCodeShown_ || p.size() != 3)
            return refused;
        deviceCode_ = p;
        return answer;
    case kCmdVerifyDeviceKey: deviceKeyShown_ = p == deviceKey_; return deviceKeyShown_ ? answer : refused;
    case kCmdChangeDeviceKey:
        if (!deviceKeyShown_ || p.size() != 12)
            return refused;
        deviceKey_ = p;
        return answer;
    case kCmdReadDeviceData:
        // The sum is computed as int and cannot wrap: start 250 with length 6 gives 256 and is
        // allowed, while 200 with 100 gives 300 and is refused.
        if (p.size() != 4 || p[1] == 0 || p[0] + p[1] > 256)
            return refused;
        answer.data.assign(deviceData_.begin() + p[0], deviceData_.begin() + p[0] + p[1]);
        return answer;
    case kCmdWriteDeviceData:
        // The size test comes first because p[1] may be read only when two bytes are there. The
        // payload must then be exactly the start, the length and that many bytes.
        if (p.size() < 2 || p[1] == 0 || p.size() != p[1] + 2u || p[0] + p[1] > 256)
            return refused;
        std::copy(p.begin() + 2, p.end(), deviceData_.begin() + p[0]);
        return answer;
    case kCmdDisplayOrVerify:
        // This form is tried before the device check, so a 12-byte payload beginning 00 0A is
        // taken as ten characters of text.
        if (p.size() >= 2 && (p[0] == 0x00 || p[0] == 0x10) && p.size() == p[1] + 2u && p[1] <= 15) {
            std::string& line = lines_[p[0] == 0x10 ? 1 : 0];
            line = std::string(p.begin() + 2, p.end());
            line.resize(15, ' ');
            return answer;
        }
        if (p.size() != 12)
            return refused;
        // The device check answers the XOR of its two halves.
        for (int i = 0; i < 6; ++i)
            answer.data.push_back(static_cast<std::uint8_t>(p[i] ^ p[6 + i]));
        return answer;
    case kCmdFieldReset:
        // The card forgets its selection; the reader answers for it.
        if (card_ != nullptr)
            card_->answer(request, answer);
        // A fresh answer is returned, so whatever the card put into its own is discarded and the
        // reset succeeds with or without a card.
        return Answer{};
    default: break;
    }
    // Everything else is for the card.
    if (card_ == nullptr)
        return Answer{kStatusNoCard, {}};
    if (!card_->answer(request, answer))
        return Answer{kStatusUnknownCommand, {}};
    return answer;
}

std::vector<std::uint8_t> ReaderModel::applyFault(std::vector<std::uint8_t> frame)
{
    if (fault_ == Fault::None || faultTimes_ == 0)
        return frame;
    // The fault is copied before the count runs down, so the last counted answer is still spoiled.
    // With times = 2 the count goes 2, 1, 0, and the third answer is normal; a negative count is
    // never lowered.
    const Fault fault = fault_;
    if (faultTimes_ > 0 && --faultTimes_ == 0)
        fault_ = Fault::None;
    // Recomputes the check byte after a header change, so that the changed byte is the only thing
    // wrong with the frame.
    auto reseal = [&frame] { frame.back() = xorOf(frame.data(), frame.size() - 1); };
    switch (fault) {
    case Fault::None: break;
    case Fault::NoAnswer: frame.clear(); break;
    case Fault::ShortAnswer: frame.resize(5); break;
    case Fault::WrongStartByte:
        frame[0] = 0xD6;
        reseal();
        break;
    case Fault::WrongHeader:
        frame[1] = 0xFE;
        reseal();
        break;
    case Fault::WrongCheckByte: frame.back() ^= 0x01; break;
    case Fault::ErrorStatus: frame = responseFrame(faultStatus_, {}); break;
    case Fault::OversizedLength: frame = responseFrame(kStatusOk, std::vector<std::uint8_t>(255, 0x55)); break;
    }
    return frame;
}

void ReaderModel::setFault(Fault fault, std::uint8_t status, int times)
{
    std::lock_guard lock(mutex_);
    fault_ = fault;
    faultStatus_ = status;
    faultTimes_ = times;
}

void ReaderModel::insertCard(std::shared_ptr<CardModel> card)
{
    std::lock_guard lock(mutex_);
    card_ = std::move(card);
}

void ReaderModel::removeCard()
{
    std::lock_guard lock(mutex_);
    card_.reset();
}

void ReaderModel::setIdentity(const Identity& identity)
{
    std::lock_guard lock(mutex_);
    identity_ = identity;
}

std::vector<Request> ReaderModel::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void ReaderModel::clearRequests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
}

std::string ReaderModel::displayLine(int line) const
{
    std::lock_guard lock(mutex_);
    return lines_[line == 2 ? 1 : 0];
}

std::vector<std::uint8_t> ReaderModel::deviceData() const
{
    std::lock_guard lock(mutex_);
    return deviceData_;
}

std::vector<std::uint8_t> ReaderModel::deviceKey() const
{
    std::lock_guard lock(mutex_);
    return deviceKey_;
}

int ReaderModel::badFrames() const
{
    std::lock_guard lock(mutex_);
    return badFrames_;
}

} // namespace readersim
