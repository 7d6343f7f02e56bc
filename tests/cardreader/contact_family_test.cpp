// The contact memory-card family on the simulated reader: the bytes of each
// command, the 32-byte chunks and range checks, the error counters, the card
// checks and round trips on the three card models.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cardreader/kestrum.h"
#include "tests/cardreader/family_fixture.h"

namespace kestrum::test {
namespace {

using readersim::At24c64Card;
using readersim::Sle4428Card;
using readersim::Sle4442Card;

// Opens a handle on the simulated reader for each test and closes it afterwards. Library calls in
// the tests go through handle_, and what they sent is read back with sent() and last().
class ContactFamily : public SimulatedReader {
protected:
    void SetUp() override
    {
        SimulatedReader::SetUp();
        handle_ = ic_init(kComPort - 1, 9600);
        ASSERT_GT(handle_, 0);
        // Drops whatever was recorded while the port was opened, so sent() and last() show only
        // the test's own commands.
        forget();
    }
    void TearDown() override
    {
        // The handle is closed while the simulated reader is still there; the base class takes
        // that down afterwards.
        ic_exit(handle_);
        SimulatedReader::TearDown();
    }
    int handle_ = 0;
};

// The code that a new SLE4442 card and the reader's own password check accept; kFF2 is its
// two-byte counterpart for the SLE4428.
const unsigned char kFF3[3] = {0xFF, 0xFF, 0xFF};
const unsigned char kFF2[2] = {0xFF, 0xFF};

// Names the card as plain data, because the tables are built before there is a fixture to insert a
// card into.
enum class CardKind { None, At24c64, Sle4428, Sle4442 };

// One library call and the request it must end in. `call` gets the open handle and returns the
// library's result; `command` and `payload` are compared with the last request sent.
struct CommandRow {
    const char* name;
    CardKind card;
    std::function<int(int)> call;
    std::uint8_t command;
    Bytes payload;
};

class ContactCommands : public ContactFamily, public testing::WithParamInterface<CommandRow> {};

TEST_P(ContactCommands, SendTheirBytesAndSucceed)
{
    const CommandRow& row = GetParam();
    switch (row.card) {
    case CardKind::At24c64: insert<At24c64Card>(); break;
    case CardKind::Sle4428: insert<Sle4428Card>(); break;
    case CardKind::Sle4442: insert<Sle4442Card>(); break;
    case CardKind::None: break;
    }
    EXPECT_EQ(row.call(handle_), 0);
    // Only the last request is compared. Rows that also present a code send more than one, and the
    // code's request is not looked at here.
    const readersim::Request r = last();
    EXPECT_EQ(r.device, 0x00);
    EXPECT_EQ(r.command, row.command);
    EXPECT_EQ(r.payload, row.payload);
}

// Takes the data of the read rows. Its content is not checked in this table, only the request that
// was sent.
unsigned char g_buffer[64];
const unsigned char kTwo[2] = {0xAA, 0xBB};

// AT24C64 and SLE4428 payloads start with a two-byte address, low byte first, and then the length:
// address 0x1234 with length 3 gives 34 12 03. SLE4442 addresses fit in one byte, so 200 is sent
// as C8 with the length right after it, and zero bytes fill the end. The address 0x0102 has two
// different bytes, so swapping them would show.
INSTANTIATE_TEST_SUITE_P(
    Table, ContactCommands,
    testing::Values(
        CommandRow{"dv_beep", CardKind::None, [](int h) { return dv_beep(h, 10); }, 0x71, {0x0A}},
        CommandRow{"get_status",
                   CardKind::None,
                   [](int h) {
                       short s;
                       return get_status(h, &s);
                   },
                   0x72,
                   {}},
        CommandRow{"auto_pull", CardKind::None, [](int h) { return auto_pull(h); }, 0x73, {}},
        CommandRow{"cmp_dvsc", CardKind::None, [](int h) { return cmp_dvsc(h, 0, kFF3); }, 0x74, {0xFF, 0xFF, 0xFF}},
        CommandRow{"setsc_md", CardKind::None, [](int h) { return setsc_md(h, 1); }, 0x75, {0x01}},
        CommandRow{"swr_dvsc",
                   CardKind::None,
                   [](int h) {
                       const unsigned char code[3] = {1, 2, 3};
                       return cmp_dvsc(h, 0, kFF3) | swr_dvsc(h, 0, code);
                   },
                   0x76,
                   {0x01, 0x02, 0x03}},
        CommandRow{"srd_24c64",
                   CardKind::At24c64,
                   [](int h) { return srd_24c64(h, 0x1234, 3, g_buffer); },
                   0x7B,
                   {0x34, 0x12, 0x03}},
        CommandRow{"swr_24c64",
                   CardKind::At24c64,
                   [](int h) { return swr_24c64(h, 0x0102, 2, kTwo); },
                   0x7C,
                   {0x02, 0x01, 0x02, 0xAA, 0xBB}},
        CommandRow{"csc_4428", CardKind::Sle4428, [](int h) { return csc_4428(h, 0, kFF2); }, 0x81, {0xFF, 0xFF}},
        CommandRow{"wsc_4428",
                   CardKind::Sle4428,
                   [](int h) {
                       // The payload begins with the address 0x03FE, which is 1022, the first of
                       // the card's last two bytes. The 7 passed to wsc_4428 comes back as the
                       // third byte, whereas the same argument of csc_4428 does not appear in its
                       // payload.
                       const unsigned char code[2] = {0x12, 0x34};
                       return csc_4428(h, 0, kFF2) | wsc_4428(h, 7, code);
                   },
                   0x82,
                   {0xFE, 0x03, 0x07, 0x12, 0x34}},
        CommandRow{"rsct_4428",
                   CardKind::Sle4428,
                   [](int h) {
                       // FD 03 03 is address 0x03FD, or 1021, with length 3: the last three bytes
                       // of the 1024-byte card.
                       short c;
                       return rsct_4428(h, &c);
                   },
                   0x84,
                   {0xFD, 0x03, 0x03}},
        CommandRow{"srd_4428",
                   CardKind::Sle4428,
                   [](int h) { return srd_4428(h, 0x0301, 2, g_buffer); },
                   0x85,
                   {0x01, 0x03, 0x02}},
        CommandRow{"swr_4428",
                   CardKind::Sle4428,
                   [](int h) { return csc_4428(h, 0, kFF2) | swr_4428(h, 0x0301, 2, kTwo); },
                   0x86,
                   {0x01, 0x03, 0x02, 0xAA, 0xBB}},
        CommandRow{"csc_4442", CardKind::Sle4442, [](int h) { return csc_4442(h, 0, kFF3); }, 0x88, {0xFF, 0xFF, 0xFF}},
        CommandRow{"wsc_4442",
                   CardKind::Sle4442,
                   [](int h) {
                       const unsigned char code[3] = {4, 5, 6};
                       return csc_4442(h, 0, kFF3) | wsc_4442(h, 0, code);
                   },
                   0x89,
                   {0x04, 0x05, 0x06}},
        CommandRow{"rsct_4442",
                   CardKind::Sle4442,
                   [](int h) {
                       short c;
                       return rsct_4442(h, &c);
                   },
                   0x8B,
                   {0x00, 0x00}},
        CommandRow{"srd_4442",
                   CardKind::Sle4442,
                   [](int h) { return srd_4442(h, 200, 2, g_buffer); },
                   0x8C,
                   {0xC8, 0x02, 0x00, 0x00}},
        CommandRow{"swr_4442",
                   CardKind::Sle4442,
                   [](int h) { return csc_4442(h, 0, kFF3) | swr_4442(h, 10, 2, kTwo); },
                   0x8D,
                   {0x0A, 0x02, 0xAA, 0xBB, 0x00}}),
    [](const testing::TestParamInfo<CommandRow>& info) { return info.param.name; });

// Chunks of at most 32 bytes; each row gives the (address, length) of every
// chunk sent, or the refusal that sends nothing.
struct ChunkRow {
    const char* name;
    // Takes handle, address, length and buffer, the same for reads and writes, so one test body
    // serves both.
    std::function<int(int, int, int, unsigned char*)> call;
    CardKind card;
    int address;
    int length;
    // 0, or the refusal: -1 for a length of zero or less, -2 for a range that does not lie on the
    // card or may not be written.
    int result;
    std::vector<std::pair<int, int>> chunks;
};

class ContactChunks : public ContactFamily, public testing::WithParamInterface<ChunkRow> {};

TEST_P(ContactChunks, CutTheRangeOrRefuseIt)
{
    const ChunkRow& row = GetParam();
    std::shared_ptr<Sle4442Card> sle4442;
    std::shared_ptr<Sle4428Card> sle4428;
    if (row.card == CardKind::At24c64)
        insert<At24c64Card>();
    if (row.card == CardKind::Sle4428)
        sle4428 = insert<Sle4428Card>();
    if (row.card == CardKind::Sle4442)
        sle4442 = insert<Sle4442Card>();
    // The card is unlocked directly and not by presenting its code, because that command would
    // appear in sent() and be taken for a chunk.
    if (sle4428)
        sle4428->unlocked = true;
    if (sle4442)
        sle4442->unlocked = true;
    // At least one byte, so that data() is a real pointer for the refused lengths and a negative
    // length never becomes a huge size.
    std::vector<unsigned char> buffer(row.length > 0 ? static_cast<std::size_t>(row.length) : 1, 0x5A);
    EXPECT_EQ(row.call(handle_, row.address, row.length, buffer.data()), row.result);
    std::vector<std::pair<int, int>> chunks;
    for (const readersim::Request& r : sent()) {
        // SLE4442 requests hold a one-byte address and then the length. The others hold two
        // address bytes, low byte first: DF 1F is 0x1FDF, or 8159, with the length in the third
        // byte.
        if (row.card == CardKind::Sle4442)
            chunks.emplace_back(r.payload[0], r.payload[1]);
        else
            chunks.emplace_back(r.payload[0] | (r.payload[1] << 8), r.payload[2]);
    }
    EXPECT_EQ(chunks, row.chunks);
}

// These wrappers give reads and writes one signature, so a table row can name either.
auto read4442 = [](int h, int a, int n, unsigned char* b) { return srd_4442(h, a, n, b); };
auto write4442 = [](int h, int a, int n, unsigned char* b) { return swr_4442(h, a, n, b); };
auto read4428 = [](int h, int a, int n, unsigned char* b) { return srd_4428(h, a, n, b); };
auto write4428 = [](int h, int a, int n, unsigned char* b) { return swr_4428(h, a, n, b); };
auto read24 = [](int h, int a, int n, unsigned char* b) { return srd_24c64(h, a, n, b); };
auto write24 = [](int h, int a, int n, unsigned char* b) { return swr_24c64(h, a, n, b); };

// Most rows come in pairs on both sides of a limit. SLE4442: 200 + 56 = 256 fits and 57 does not.
// SLE4428: reads may end at 1024, writes only at 1020. AT24C64: 8159 + 33 = 8192 fits and 8160 +
// 33 does not. Chunks are counted from the start address and not from multiples of 32, so 100 is
// followed by 132. Address 70000 would become 4464 in two address bytes, so the range has to be
// checked before the address is packed.
INSTANTIATE_TEST_SUITE_P(
    Table, ContactChunks,
    testing::Values(ChunkRow{"Sle4442TwoChunks", read4442, CardKind::Sle4442, 200, 56, 0, {{200, 32}, {232, 24}}},
                    ChunkRow{"Sle4442PastTheEnd", read4442, CardKind::Sle4442, 200, 57, -2, {}},
                    ChunkRow{"Sle4442WriteToTheLastByte", write4442, CardKind::Sle4442, 255, 1, 0, {{255, 1}}},
                    ChunkRow{"Sle4442NegativeAddress", read4442, CardKind::Sle4442, -1, 2, -2, {}},
                    ChunkRow{"Sle4428WriteUpTo1020", write4428, CardKind::Sle4428, 1000, 20, 0, {{1000, 20}}},
                    ChunkRow{"Sle4428WriteIntoTheCodeBytes", write4428, CardKind::Sle4428, 1000, 21, -2, {}},
                    ChunkRow{"Sle4428ReadToTheEnd", read4428, CardKind::Sle4428, 990, 34, 0, {{990, 32}, {1022, 2}}},
                    ChunkRow{"Sle4428ReadPastTheEnd", read4428, CardKind::Sle4428, 990, 35, -2, {}},
                    ChunkRow{"At24c64LengthZero", read24, CardKind::At24c64, 0, 0, -1, {}},
                    ChunkRow{"At24c64NegativeLength", write24, CardKind::At24c64, 0, -5, -1, {}},
                    ChunkRow{"At24c64ExactlyTwoChunks", read24, CardKind::At24c64, 100, 64, 0, {{100, 32}, {132, 32}}},
                    ChunkRow{
                        "At24c64LastByteInOwnChunk", write24, CardKind::At24c64, 8159, 33, 0, {{8159, 32}, {8191, 1}}},
                    ChunkRow{"At24c64PastTheEnd", read24, CardKind::At24c64, 8160, 33, -2, {}},
                    ChunkRow{"At24c64AddressBeyondCard", read24, CardKind::At24c64, 70000, 1, -2, {}}),
    [](const testing::TestParamInfo<ChunkRow>& info) { return info.param.name; });

// Takes writes below address 132 only.
struct PartlyWritableCard : At24c64Card {
    bool answer(const readersim::Request& request, readersim::Answer& answer) override
    {
        // Looks only at the address a write starts from: the chunk at 100 is taken and fills up to
        // 131, the one at 132 is refused. Everything else goes to the ordinary card.
        if (request.command == 0x7C && (request.payload[0] | (request.payload[1] << 8)) >= 132) {
            answer = readersim::Answer{readersim::kStatusWriteRefused, {}};
            return true;
        }
        return At24c64Card::answer(request, answer);
    }
};

TEST_F(ContactFamily, FailingChunkEndsWithReadOrWriteCodeAndKeepsEarlierChunks)
{
    auto card = insert<PartlyWritableCard>();
    std::vector<unsigned char> data(96, 0x11), back(64);
    // 96 bytes from 100 make chunks at 100, 132 and 164. The second is refused, so the write ends
    // with -129 and there is no rollback.
    EXPECT_EQ(swr_24c64(handle_, 100, 96, data.data()), -129);
    EXPECT_EQ(sent().size(), 2u); // the third chunk is never sent
    // 131 is the last byte of the chunk that was taken; 132 still has the 0xFF it held before.
    EXPECT_EQ(card->memory[131], 0x11);
    EXPECT_EQ(card->memory[132], 0xFF);
    reader().setFault(readersim::Fault::WrongCheckByte, 0, -1);
    // A damaged answer during a read comes back as the read code -128, not as a code of its own,
    // unlike the -102 that auto_pull returns in a later test.
    EXPECT_EQ(srd_24c64(handle_, 0, 64, back.data()), -128);
}

TEST_F(ContactFamily, AnswerShorterThanTheChunkIsAFailedRead)
{
    // The card answers with two bytes where four are asked for. The read has to fail and not hand
    // over a half-filled buffer as a success.
    insert<ScriptedCard>(Bytes{0x01, 0x02});
    unsigned char buffer[4] = {};
    EXPECT_EQ(srd_24c64(handle_, 0, 4, buffer), -128);
}

TEST_F(ContactFamily, RoundTripsOnEveryCardModel)
{
    Bytes data(100);
    // Steps of 7 do not repeat within 256 values, so all 100 bytes differ and a swapped or shifted
    // chunk would show.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + 1);
    Bytes back(100);

    auto at24 = insert<At24c64Card>();
    // 100 bytes need four chunks of 32, 32, 32 and 4, so the cutting and the joining are both
    // exercised.
    ASSERT_EQ(swr_24c64(handle_, 8000, 100, data.data()), 0);
    ASSERT_EQ(srd_24c64(handle_, 8000, 100, back.data()), 0);
    EXPECT_EQ(back, data);
    // Looking into the card's memory rules out a write and a read that are wrong by the same
    // offset and so agree with each other.
    EXPECT_EQ(Bytes(at24->memory.begin() + 8000, at24->memory.begin() + 8100), data);

    auto sle4442 = insert<Sle4442Card>();
    // Without the code the card refuses the write, and the caller sees the general write code
    // -129, not the -131 of a wrong code.
    EXPECT_EQ(swr_4442(handle_, 100, 100, data.data()), -129); // code not presented
    ASSERT_EQ(csc_4442(handle_, 0, kFF3), 0);
    ASSERT_EQ(swr_4442(handle_, 100, 100, data.data()), 0);
    ASSERT_EQ(srd_4442(handle_, 100, 100, back.data()), 0);
    EXPECT_EQ(back, data);

    auto sle4428 = insert<Sle4428Card>();
    ASSERT_EQ(csc_4428(handle_, 0, kFF2), 0);
    // The range ends at 1000, below the 1020 where SLE4428 writes have to stop.
    ASSERT_EQ(swr_4428(handle_, 900, 100, data.data()), 0);
    ASSERT_EQ(srd_4428(handle_, 900, 100, back.data()), 0);
    EXPECT_EQ(back, data);
}

TEST_F(ContactFamily, WrongCodesSpendAttemptsUntilTheCardLocks)
{
    auto card = insert<Sle4442Card>();
    const unsigned char wrong[3] = {1, 2, 3};
    short counter = -1;
    ASSERT_EQ(rsct_4442(handle_, &counter), 0);
    EXPECT_EQ(counter, 3);
    // The counter starts at 3, and each wrong code takes one attempt away.
    for (int expected : {2, 1, 0}) {
        EXPECT_EQ(csc_4442(handle_, 0, wrong), -131);
        ASSERT_EQ(rsct_4442(handle_, &counter), 0);
        EXPECT_EQ(counter, expected);
    }
    // With no attempts left even the right code is refused.
    EXPECT_EQ(csc_4442(handle_, 0, kFF3), -131);

    auto sle4428 = insert<Sle4428Card>();
    const unsigned char wrong2[2] = {1, 2};
    EXPECT_EQ(csc_4428(handle_, 0, wrong2), -131);
    ASSERT_EQ(rsct_4428(handle_, &counter), 0);
    // The SLE4428 allows eight attempts, so one wrong code leaves 7.
    EXPECT_EQ(counter, 7);
    // A changed code is the one the card asks for afterwards.
    const unsigned char fresh[2] = {0x12, 0x34};
    ASSERT_EQ(csc_4428(handle_, 0, kFF2), 0);
    ASSERT_EQ(wsc_4428(handle_, 0, fresh), 0);
    EXPECT_EQ(csc_4428(handle_, 0, kFF2), -131);
    EXPECT_EQ(csc_4428(handle_, 0, fresh), 0);
    // The old code above has just cost an attempt, so 8 shows that a right code restores the full
    // count.
    ASSERT_EQ(rsct_4428(handle_, &counter), 0);
    EXPECT_EQ(counter, 8);
}

// A raw counter byte as the card would send it, and the number of attempts each of the two
// functions must make of it.
struct CounterRow {
    std::uint8_t raw;
    short sle4428;
    short sle4442;
};

class ErrorCounters : public ContactFamily, public testing::WithParamInterface<CounterRow> {};

TEST_P(ErrorCounters, MapTheCounterByte)
{
    // The scripted card gives the same byte to both calls, so the two mappings can be compared on
    // equal input.
    insert<ScriptedCard>(Bytes{GetParam().raw});
    short counter = -1;
    ASSERT_EQ(rsct_4428(handle_, &counter), 0);
    EXPECT_EQ(counter, GetParam().sle4428);
    ASSERT_EQ(rsct_4442(handle_, &counter), 0);
    EXPECT_EQ(counter, GetParam().sle4442);
}

// For the SLE4428, a byte whose set bits fill it from the top gives their number, so 0xE0 is 3 and
// 0xFF is 8; other values pass unchanged, so 0x3F is 63. For the SLE4442 only 0x07, 0x06 and 0x04
// count, as 3, 2 and 1. The rest give 0, even 0x05 with its two set bits.
INSTANTIATE_TEST_SUITE_P(Table, ErrorCounters,
                         testing::Values(CounterRow{0x00, 0, 0}, CounterRow{0x80, 1, 0}, CounterRow{0xC0, 2, 0},
                                         CounterRow{0xE0, 3, 0}, CounterRow{0xF0, 4, 0}, CounterRow{0xF8, 5, 0},
                                         CounterRow{0xFC, 6, 0}, CounterRow{0xFE, 7, 0}, CounterRow{0xFF, 8, 0},
                                         CounterRow{0x3F, 63, 0}, CounterRow{0x07, 7, 3}, CounterRow{0x06, 6, 2},
                                         CounterRow{0x04, 4, 1}, CounterRow{0x05, 5, 0}),
                         [](const testing::TestParamInfo<CounterRow>& info) {
                             // The name holds the byte in decimal, so 0x80 runs as "Byte128". A
                             // byte can be listed only once, as test names must differ.
                             return "Byte" + std::to_string(info.param.raw);
                         });

TEST_F(ContactFamily, ErrorCounterIsZeroWhenTheReaderFails)
{
    // Starts at -1 to show that a failing call still writes 0 and does not leave the caller's old
    // value in place.
    short counter = -1;
    EXPECT_EQ(rsct_4442(handle_, &counter), -226); // no card
    EXPECT_EQ(counter, 0);
}

TEST_F(ContactFamily, CardChecksTellTheChips)
{
    // The checks return -137 for an empty reader as well as for the wrong chip, so a caller cannot
    // tell the two apart by this code.
    EXPECT_EQ(chk_24c64(handle_), -137); // no card
    insert<Sle4442Card>();
    EXPECT_EQ(chk_4442(handle_), 0);
    EXPECT_EQ(chk_4428(handle_), -137);
    insert<Sle4428Card>();
    EXPECT_EQ(chk_4428(handle_), 0);
    EXPECT_EQ(chk_4442(handle_), -137);
}

TEST_F(ContactFamily, Chk24c64LeavesTheCardAsItWas)
{
    auto card = insert<At24c64Card>();
    // Fills the last ten bytes, 8182 to 8191, with ten different values from 0xA0 to 0xA9. None is
    // 0xFF, so a restore that is missing, partial or shifted would change the memory.
    for (int i = 8182; i < 8192; ++i)
        card->memory[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0xA0 + i % 10);
    // A copy of the whole card, so that a stray write anywhere would be noticed and not only one
    // in the last ten bytes.
    const std::vector<std::uint8_t> before = card->memory;
    EXPECT_EQ(chk_24c64(handle_), 0);
    EXPECT_EQ(card->memory, before);

    // A cell that does not take writes fails the check; the saved bytes are
    // still written back.
    card->stuckAddress = 8185;
    // Removes the requests of the first check, so that the count below covers the second one
    // alone.
    forget();
    EXPECT_EQ(chk_24c64(handle_), -137);
    EXPECT_EQ(card->memory, before);
    // The failing check still sends four requests, and the last of them is the write that puts the
    // old bytes back.
    ASSERT_EQ(sent().size(), 4u);
    const readersim::Request restore = last();
    EXPECT_EQ(restore.command, 0x7C);
    // The first three payload bytes are the address and the length; what follows must be the ten
    // original bytes.
    EXPECT_EQ(Bytes(restore.payload.begin() + 3, restore.payload.end()), Bytes(before.begin() + 8182, before.end()));
}

TEST_F(ContactFamily, VersionStatusAndExchangeCodes)
{
    char version[16] = {};
    ASSERT_EQ(srd_ver(handle_, 0, version), 0);
    EXPECT_STREQ(version, "1.25");
    short status = -1;
    ASSERT_EQ(get_status(handle_, &status), 0);
    EXPECT_EQ(status, 0);
    insert<At24c64Card>();
    ASSERT_EQ(get_status(handle_, &status), 0);
    // The status is 1 with a card in the reader and 0 without one.
    EXPECT_EQ(status, 1);
    reader().setFault(readersim::Fault::ErrorStatus, 0xE9, 1);
    // A reader's error status comes back negated: 0xE9 is 233, so the call returns -233.
    EXPECT_EQ(dv_beep(handle_, 5), -233);
    reader().setFault(readersim::Fault::WrongStartByte, 0, 1);
    // Here the answer itself is damaged and carries no usable status, so the library returns its
    // own code -102.
    EXPECT_EQ(auto_pull(handle_), -102);
    const unsigned char wrong[3] = {1, 2, 3};
    EXPECT_EQ(cmp_dvsc(handle_, 0, wrong), -234); // the reader's refusal status EA
}

TEST_F(ContactFamily, ClosedHandleSendsNothing)
{
    ic_exit(handle_);
    EXPECT_EQ(sharedPortState().currentHandle, 0);
    // The old number is refused with -100 before anything is sent. The empty list below shows that
    // closing sends nothing either.
    EXPECT_EQ(dv_beep(handle_, 1), -100);
    EXPECT_TRUE(sent().empty());
    // TearDown calls ic_exit again; with 0 it does not close the same handle a second time.
    handle_ = 0;
}

} // namespace
} // namespace kestrum::test
