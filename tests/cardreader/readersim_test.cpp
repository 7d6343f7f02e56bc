// The simulator itself: it must check what the library sends, or the
// library's tests would prove nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/readersim/card_file.h"
#include "tests/support/readersim/cards.h"
#include "tests/support/readersim/reader_model.h"

namespace readersim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds hand-built byte sequences to the simulated reader and compares its answers byte for byte,
// then parses card descriptions and looks into the memory of the cards they give. ReaderModel
// keeps state between feeds: a half-received frame, the recorded requests, the count of bad
// frames, a pending fault and the inserted card. The reader tests therefore start from a fresh
// model, and the order of feeds within a test matters. The card tests need no reader; they go
// through parseCardText, which gives a card, or null and a message.
Bytes feed(ReaderModel& reader, const Bytes& bytes) { return reader.receive(bytes.data(), bytes.size()); }

TEST(ReaderSimulator, AnswersFramesSplitAnywhereAndSkipsNoiseBetweenThem)
{
    ReaderModel reader;
    EXPECT_TRUE(feed(reader, {0x00, 0x13, 0x7D, 0x00, 0xFF}).empty());
    // The first feed ended inside a frame, so this one completes it and brings a second request
    // right behind it. The check byte is the XOR of all bytes before it: 7D^00^FF^71^01^0A = F8.
    // Both answers come back in one buffer, in the order of the requests.
    EXPECT_EQ(feed(reader, {0x71, 0x01, 0x0A, 0xF8, 0x7D, 0x00, 0xFF, 0x72, 0x00, 0xF0}),
              (Bytes{0xD7, 0xFF, 0x00, 0xE1, 0x00, 0xC9, 0xD7, 0xFF, 0x00, 0xE1, 0x01, 0x00, 0xC8}));
    ASSERT_EQ(reader.requests().size(), 2u);
    EXPECT_EQ(reader.requests()[0].payload, Bytes{0x0A});
    // The noise bytes 00 and 13 before the first start byte do not count as a bad frame.
    EXPECT_EQ(reader.badFrames(), 0);
}

TEST(ReaderSimulator, DropsFramesWithAWrongCheckByteUnanswered)
{
    ReaderModel reader;
    // 7D^00^FF^72^00 is F0, so F1 is a complete frame with one wrong bit.
    EXPECT_TRUE(feed(reader, {0x7D, 0x00, 0xFF, 0x72, 0x00, 0xF1}).empty());
    EXPECT_EQ(reader.badFrames(), 1);
    EXPECT_TRUE(reader.requests().empty());
}

TEST(ReaderSimulator, FaultsLastAsManyAnswersAsAsked)
{
    ReaderModel reader;
    const Bytes status = {0x7D, 0x00, 0xFF, 0x72, 0x00, 0xF0};
    // The count is in answers: two requests get E2, and the third is answered normally without the
    // fault being cleared.
    reader.setFault(Fault::ErrorStatus, 0xE2, 2);
    EXPECT_EQ(feed(reader, status), responseFrame(0xE2, {}));
    EXPECT_EQ(feed(reader, status), responseFrame(0xE2, {}));
    EXPECT_EQ(feed(reader, status), responseFrame(0xE1, {0x00}));
}

// Knows the one command B5 and sends its payload back. Returning false for the rest makes the
// reader answer kStatusUnknownCommand.
struct EchoCard : CardModel {
    bool answer(const Request& request, Answer& answer) override
    {
        if (request.command != 0xB5)
            return false;
        answer.data = request.payload;
        return true;
    }
};

TEST(ReaderSimulator, PassesCardCommandsToTheInsertedCard)
{
    ReaderModel reader;
    const Bytes read = {0x7D, 0x00, 0xFF, 0xB5, 0x01, 0x04, 0x32};
    // Without a card the reader answers by itself; the same bytes reach the card once it is
    // inserted.
    EXPECT_EQ(feed(reader, read), responseFrame(kStatusNoCard, {}));
    reader.insertCard(std::make_shared<EchoCard>());
    EXPECT_EQ(feed(reader, read), responseFrame(kStatusOk, {0x04}));
    EXPECT_EQ(feed(reader, {0x7D, 0x00, 0xFF, 0xB6, 0x00, 0x34}), responseFrame(kStatusUnknownCommand, {}));
    // The contact status tells that a card is in.
    EXPECT_EQ(feed(reader, {0x7D, 0x00, 0xFF, 0x72, 0x00, 0xF0}), responseFrame(kStatusOk, {0x01}));
}

// --- card files -----------------------------------------------------------

TEST(CardFile, ContactCardGetsCodeAndContents)
{
    std::string error;
    auto card = parseCardText("# a member card\n"
                              "card sle4442\n"
                              "code 123456\n"
                              "at 32 \"/1#2\" 00   # a text with a hash, then a zero byte\n"
                              "at 0x40 0A ff\n",
                              error);
    ASSERT_NE(card, nullptr) << error;
    auto* sle = dynamic_cast<Sle4442Card*>(card.get());
    ASSERT_NE(sle, nullptr);
    EXPECT_EQ(sle->code, (std::array<std::uint8_t, 3>{0x12, 0x34, 0x56}));
    // The text fills bytes 32 to 35 and the 00 byte 36. Byte 37 was not written and still reads
    // FF, so the hash inside the quotes neither ended the line nor shifted what follows.
    EXPECT_EQ(Bytes(sle->memory.begin() + 32, sle->memory.begin() + 38), (Bytes{'/', '1', '#', '2', 0x00, 0xFF}));
    EXPECT_EQ(Bytes(sle->memory.begin() + 64, sle->memory.begin() + 66), (Bytes{0x0A, 0xFF}));
    EXPECT_EQ(sle->memory[6], 0x81); // the chip's identification stays
}

TEST(CardFile, MifareCardGetsSerialKeysAndBlocks)
{
    std::string error;
    auto card = parseCardText("card mifare4k\nserial 01020304\nkeys 33 A0A1A2A3A4A5 B0B1B2B3B4B5\n"
                              "at 16 \"..\" 41\n",
                              error);
    ASSERT_NE(card, nullptr) << error;
    auto* m = dynamic_cast<MifareCard*>(card.get());
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->fourK);
    EXPECT_EQ(m->serial, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    // The serial also fills the start of block 0, followed by its XOR: 1^2^3^4 = 4.
    EXPECT_EQ(Bytes(m->blocks[0].begin(), m->blocks[0].begin() + 5), (Bytes{1, 2, 3, 4, 4}));
    // Blocks hold 16 bytes, so address 16 is the start of block 1.
    EXPECT_EQ(Bytes(m->blocks[1].begin(), m->blocks[1].begin() + 4), (Bytes{'.', '.', 'A', 0}));
    // Sectors 0 to 31 have 4 blocks, 128 in all, and those after them 16. Sector 33 thus covers
    // blocks 144 to 159; its last block holds key A from byte 0 and key B from byte 10.
    EXPECT_EQ(m->blocks[159][0], 0xA0); // the trailer of sector 33
    EXPECT_EQ(m->blocks[159][10], 0xB0);
}

struct BadCardRow {
    const char* name;
    const char* text;
    const char* error; // the start of the message
};

class BadCardFile : public testing::TestWithParam<BadCardRow> {};

TEST_P(BadCardFile, IsRefusedNamingTheLine)
{
    std::string error;
    EXPECT_EQ(parseCardText(GetParam().text, error), nullptr);
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
}

// The address rows start at the last valid byte: 255 of 256, or 1023 of 1024, takes the first 00,
// and the second falls outside. Sector 16 is likewise the first one past the 0 to 15 of a 1K card.
INSTANTIATE_TEST_SUITE_P(
    Table, BadCardFile,
    testing::Values(BadCardRow{"Empty", "# nothing\n", "no 'card KIND' line"},
                    BadCardRow{"NoCardFirst", "at 1 00\n", "line 1: the first statement"},
                    BadCardRow{"UnknownKind", "card floppy\n", "line 1: unknown card kind"},
                    BadCardRow{"PastTheEnd", "card sle4442\nat 255 00 00\n", "line 2: at: beyond"},
                    BadCardRow{"PastTheMifareEnd", "card mifare1k\nat 1023 00 00\n", "line 2: at: beyond"},
                    BadCardRow{"OddHex", "card sle4428\nat 1 0\n", "line 2: at: an address"},
                    BadCardRow{"OpenQuote", "card sle4428\nat 1 \"abc\n", "line 2: at: an address"},
                    BadCardRow{"CodeOfTheOtherChip", "card sle4428\ncode 123456\n", "line 2: code"},
                    BadCardRow{"SerialOnContact", "card sle4442\nserial 01020304\n", "line 2: serial"},
                    BadCardRow{"SectorOutside1K", "card mifare1k\nkeys 16 000000000000 000000000000\n", "line 2: keys"},
                    BadCardRow{"SecondCard", "card sle4442\ncard sle4428\n", "line 2: a second card"}),
    [](const testing::TestParamInfo<BadCardRow>& info) { return info.param.name; });

} // namespace
} // namespace readersim
