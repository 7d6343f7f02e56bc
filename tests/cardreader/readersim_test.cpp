// The simulator itself: it must check what the library sends, or the
// library's tests would prove nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/readersim/reader_model.h"

namespace readersim {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes feed(ReaderModel& reader, const Bytes& bytes) { return reader.receive(bytes.data(), bytes.size()); }

TEST(ReaderSimulator, AnswersFramesSplitAnywhereAndSkipsNoiseBetweenThem) {
  ReaderModel reader;
  EXPECT_TRUE(feed(reader, {0x00, 0x13, 0x7D, 0x00, 0xFF}).empty());
  EXPECT_EQ(feed(reader, {0x71, 0x01, 0x0A, 0xF8, 0x7D, 0x00, 0xFF, 0x72, 0x00, 0xF0}),
            (Bytes{0xD7, 0xFF, 0x00, 0xE1, 0x00, 0xC9, 0xD7, 0xFF, 0x00, 0xE1, 0x01, 0x00, 0xC8}));
  ASSERT_EQ(reader.requests().size(), 2u);
  EXPECT_EQ(reader.requests()[0].payload, Bytes{0x0A});
  EXPECT_EQ(reader.badFrames(), 0);
}

TEST(ReaderSimulator, DropsFramesWithAWrongCheckByteUnanswered) {
  ReaderModel reader;
  EXPECT_TRUE(feed(reader, {0x7D, 0x00, 0xFF, 0x72, 0x00, 0xF1}).empty());
  EXPECT_EQ(reader.badFrames(), 1);
  EXPECT_TRUE(reader.requests().empty());
}

TEST(ReaderSimulator, FaultsLastAsManyAnswersAsAsked) {
  ReaderModel reader;
  const Bytes status = {0x7D, 0x00, 0xFF, 0x72, 0x00, 0xF0};
  reader.setFault(Fault::ErrorStatus, 0xE2, 2);
  EXPECT_EQ(feed(reader, status), responseFrame(0xE2, {}));
  EXPECT_EQ(feed(reader, status), responseFrame(0xE2, {}));
  EXPECT_EQ(feed(reader, status), responseFrame(0xE1, {0x00}));
}

struct EchoCard : CardModel {
  bool answer(const Request& request, Answer& answer) override {
    if (request.command != 0xB5) return false;
    answer.data = request.payload;
    return true;
  }
};

TEST(ReaderSimulator, PassesCardCommandsToTheInsertedCard) {
  ReaderModel reader;
  const Bytes read = {0x7D, 0x00, 0xFF, 0xB5, 0x01, 0x04, 0x32};
  EXPECT_EQ(feed(reader, read), responseFrame(kStatusNoCard, {}));
  reader.insertCard(std::make_shared<EchoCard>());
  EXPECT_EQ(feed(reader, read), responseFrame(kStatusOk, {0x04}));
  EXPECT_EQ(feed(reader, {0x7D, 0x00, 0xFF, 0xB6, 0x00, 0x34}), responseFrame(kStatusUnknownCommand, {}));
  // The contact status tells that a card is in.
  EXPECT_EQ(feed(reader, {0x7D, 0x00, 0xFF, 0x72, 0x00, 0xF0}), responseFrame(kStatusOk, {0x01}));
}

}  // namespace
}  // namespace readersim
