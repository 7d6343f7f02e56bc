// The Mifare family on the simulated reader: the code map, the sector
// trailer, the host key table, the serial byte order, and round trips on
// Mifare Classic 1K and 4K cards.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "cardreader/families/mifare_codes.h"
#include "cardreader/kestrum.h"
#include "tests/cardreader/family_fixture.h"

namespace kestrum::test {
namespace {

using readersim::MifareCard;

// exchange is the raw code a reader exchange gives, and result is what the rf_ functions return
// for it.
struct CodeRow {
    int exchange;
    int result;
};

class MifareCodeMap : public testing::TestWithParam<CodeRow> {};

// Success is 1 on the exchange side and 0 on the rf_ side. A failure status comes in negated:
// status 0xE2 is 226, so it arrives as -226 and maps to 1. Codes without an entry pass through
// unchanged, which the rows for -238, -201 and -255 pin down.
TEST_P(MifareCodeMap, MapsExchangeCodes) { EXPECT_EQ(mifareResult(GetParam().exchange), GetParam().result); }

INSTANTIATE_TEST_SUITE_P(Table, MifareCodeMap,
                         testing::Values(CodeRow{1, 0}, CodeRow{-242, 3}, CodeRow{-241, -90}, CodeRow{-240, -49},
                                         CodeRow{-239, 17}, CodeRow{-237, 16}, CodeRow{-236, 14}, CodeRow{-232, 15},
                                         CodeRow{-231, 18}, CodeRow{-230, 10}, CodeRow{-226, 1}, CodeRow{-102, 12},
                                         CodeRow{-101, -16}, CodeRow{-100, -16}, CodeRow{-238, -238},
                                         CodeRow{-201, -201}, CodeRow{-255, -255}));

// modes holds one access mode for each of the four block groups of a sector, the trailer last.
struct TrailerRow {
    const char* name;
    std::array<int, 4> modes;
    Bytes access; // bytes 6 to 8
};

class SectorTrailer : public testing::TestWithParam<TrailerRow> {};

// The two keys share no byte value, so a swapped key or a wrong offset shows at once. Byte 9 is
// expected to be 0x69 whatever the modes are.
TEST_P(SectorTrailer, CarriesKeysAndAccessBits)
{
    const std::uint8_t keyA[6] = {1, 2, 3, 4, 5, 6}, keyB[6] = {7, 8, 9, 10, 11, 12};
    std::uint8_t t[16] = {};
    ASSERT_TRUE(buildSectorTrailer(keyA, GetParam().modes.data(), keyB, t));
    EXPECT_EQ(Bytes(t, t + 6), Bytes(keyA, keyA + 6));
    EXPECT_EQ(Bytes(t + 6, t + 9), GetParam().access);
    EXPECT_EQ(t[9], 0x69);
    EXPECT_EQ(Bytes(t + 10, t + 16), Bytes(keyB, keyB + 6));
}

// Bit 2 of a mode goes to the C1 nibble, bit 1 to C2 and bit 0 to C3, at the bit position of its
// block. Byte 6 is inverted C2 and C1, byte 7 is C1 and inverted C3, byte 8 is C3 and C2. For {4,
// 2, 1, 0} that gives C1 = 1, C2 = 2 and C3 = 4, hence DE, 1B, 42.
INSTANTIATE_TEST_SUITE_P(Table, SectorTrailer,
                         testing::Values(TrailerRow{"Transport", {0, 0, 0, 1}, {0xFF, 0x07, 0x80}},
                                         TrailerRow{"KeyBWritesTrailer", {0, 0, 0, 3}, {0x7F, 0x07, 0x88}},
                                         TrailerRow{"ValueBlocks", {6, 6, 6, 3}, {0x08, 0x77, 0x8F}},
                                         TrailerRow{"OneBitEach", {4, 2, 1, 0}, {0xDE, 0x1B, 0x42}}),
                         [](const testing::TestParamInfo<TrailerRow>& info) { return info.param.name; });

TEST(SectorTrailerModes, AboveSevenAreRefused)
{
    const std::uint8_t key[6] = {};
    std::uint8_t t[16];
    // A mode has three bits, so 8 is the first value that does not fit. The other three modes are
    // valid, which leaves 8 as the reason for the refusal.
    const int modes[4] = {0, 8, 0, 1};
    EXPECT_FALSE(buildSectorTrailer(key, modes, key, t));
}

// Gives each test an open reader handle and an empty request log. The base fixture has to be up
// before rf_init looks for the port, and it goes down only after the handle is closed.
class MifareFamily : public SimulatedReader {
protected:
    void SetUp() override
    {
        SimulatedReader::SetUp();
        // rf_init counts ports from zero, hence one less than kComPort. A valid handle is greater
        // than 0.
        handle_ = rf_init(kComPort - 1, 0);
        ASSERT_GT(handle_, 0);
        // Drops what opening the port sent, so that tests can compare sent() with exact counts or
        // expect it to be empty.
        forget();
    }
    void TearDown() override
    {
        rf_exit(handle_);
        SimulatedReader::TearDown();
    }
    // Selects the card and authenticates the sector with key A of the table.
    void open(int sector)
    {
        // The order matters: authentication of a card that is not selected comes back as 10. A
        // failed ASSERT here returns from open() alone, and the calling test goes on with its next
        // line.
        unsigned int serial = 0;
        ASSERT_EQ(rf_card(handle_, 1, &serial), 0);
        ASSERT_EQ(rf_authentication(handle_, 0, sector), 0);
    }
    int handle_ = 0;
};

// call gets the handle and returns the library result. command and payload describe the last
// request sent, so for a call that sends several requests the earlier ones are not compared.
struct MifareCommandRow {
    const char* name;
    std::function<int(int)> call;
    std::uint8_t command;
    Bytes payload;
};

class MifareCommands : public MifareFamily, public testing::WithParamInterface<MifareCommandRow> {};

// The calls in the table capture nothing, so the buffers they share live at namespace scope. This
// one takes output whose contents the rows do not look at.
unsigned char g_block[16];
// Each byte equals its index, so a shifted or reordered payload is visible in the comparison.
unsigned char g_sixteen[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Each row runs on a 1K card that is selected and whose sector 1 is
// authenticated with the default key; blocks 5 and 6 hold values.
TEST_P(MifareCommands, SendTheirBytesAndSucceed)
{
    insert<MifareCard>();
    open(1);
    // The mode 2 rows count from this start value: 1000 - 7 = 993 and 1000 + 7 = 1007.
    ASSERT_EQ(rf_initval(handle_, 5, 1000), 0);
    ASSERT_EQ(rf_initval(handle_, 6, 0), 0);
    // Without this a call that sends nothing could be judged by the rf_initval request above.
    forget();
    EXPECT_EQ(GetParam().call(handle_), 0);
    const readersim::Request r = last();
    EXPECT_EQ(r.command, GetParam().command);
    EXPECT_EQ(r.payload, GetParam().payload);
}

// Numbers travel low byte first (258 becomes 02 01 00 00), serials high byte first. Authentication
// sends the first block of the sector and the key kind, not the mode: mode 4 with sector 1 becomes
// block 4 and 1 for key B. The high-level value calls take a sector and send its block 1, so
// sector 1 becomes 1 * 4 + 1 = 5. In write_hex the letter G counts as 0, so "Gf" becomes 0F.
INSTANTIATE_TEST_SUITE_P(
    Table, MifareCommands,
    testing::Values(
        MifareCommandRow{"get_status", [](int h) { char t[32]; return rf_get_status(h, t); }, 0xA1, {}},
        MifareCommandRow{"beep", [](int h) { return rf_beep(h, 10); }, 0xBF, {0x0A}},
        MifareCommandRow{"reset", [](int h) { return rf_reset(h, 0); }, 0xB8, {}},
        MifareCommandRow{"request", [](int h) { unsigned short t; return rf_request(h, 1, &t); }, 0xB0, {0x01}},
        MifareCommandRow{"anticoll", [](int h) { unsigned int s; return rf_anticoll(h, 0, &s); }, 0xB1, {0x00}},
        MifareCommandRow{"select", [](int h) { return rf_select(h, 0x12345678, nullptr); }, 0xB2,
                         {0x12, 0x34, 0x56, 0x78}},
        MifareCommandRow{"card", [](int h) { unsigned int s; return rf_card(h, 1, &s); }, 0xC3, {0x01}},
        MifareCommandRow{"halt", [](int h) { return rf_halt(h); }, 0xB7, {}},
        MifareCommandRow{"authentication", [](int h) { return rf_authentication(h, 4, 1); }, 0xB4, {0x04, 0x01}},
        MifareCommandRow{"read", [](int h) { return rf_read(h, 4, g_block); }, 0xB5, {0x04}},
        MifareCommandRow{"write", [](int h) { return rf_write(h, 4, g_sixteen); }, 0xB6,
                         {4, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        MifareCommandRow{"write_hex", [](int h) { return rf_write_hex(h, 4, "00112233445566778899aabbccddeeGf"); },
                         0xB6, {4, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC,
                                0xDD, 0xEE, 0x0F}},
        MifareCommandRow{"initval", [](int h) { return rf_initval(h, 5, 0x01020304); }, 0xBB,
                         {5, 0x04, 0x03, 0x02, 0x01}},
        MifareCommandRow{"increment", [](int h) { return rf_increment(h, 5, 258); }, 0xB9, {5, 0x02, 0x01, 0, 0}},
        MifareCommandRow{"decrement", [](int h) { return rf_decrement(h, 5, 1); }, 0xBA, {5, 0x01, 0, 0, 0}},
        MifareCommandRow{"readval", [](int h) { int v; return rf_readval(h, 5, &v); }, 0xBC, {5}},
        MifareCommandRow{"restore", [](int h) { return rf_restore(h, 5); }, 0xBD, {5}},
        MifareCommandRow{"transfer", [](int h) { return rf_transfer(h, 6); }, 0xBE, {6}},
        MifareCommandRow{"HL_authentication",
                         [](int h) { return rf_HL_authentication(h, 0, 0x12345678, 0, 2); }, 0xC4,
                         {0x00, 0x12, 0x34, 0x56, 0x78, 0x08, 0x00}},
        MifareCommandRow{"HL_read",
                         [](int h) { unsigned int s; return rf_HL_read(h, 0, 4, 0x12345678, g_block, &s); }, 0xC8,
                         {0x00, 0x12, 0x34, 0x56, 0x78, 0x04}},
        MifareCommandRow{"HL_write",
                         [](int h) { unsigned int s = 0x12345678; return rf_HL_write(h, 0, 4, &s, g_sixteen); },
                         0xC9, {0x00, 0x12, 0x34, 0x56, 0x78, 4, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        MifareCommandRow{"HL_initval",
                         [](int h) { unsigned int s = 0x12345678; return rf_HL_initval(h, 0, 1, 7, &s); }, 0xC7,
                         {0x00, 0x12, 0x34, 0x56, 0x78, 5, 7, 0, 0, 0}},
        MifareCommandRow{"HL_decrement",
                         [](int h) { int v; unsigned int s; return rf_HL_decrement(h, 0, 1, 7, 0x12345678, &v, &s); },
                         0xC5, {0x00, 0x12, 0x34, 0x56, 0x78, 5, 7, 0, 0, 0}},
        MifareCommandRow{"HL_increment",
                         [](int h) { int v; unsigned int s; return rf_HL_increment(h, 0, 1, 7, 0x12345678, &v, &s); },
                         0xC6, {0x00, 0x12, 0x34, 0x56, 0x78, 5, 7, 0, 0, 0}},
        // In mode 2 the reader answers the value without the serial.
        MifareCommandRow{"HL_decrement_mode2",
                         [](int h) {
                           int v = 0;
                           unsigned int s = 0;
                           return rf_HL_decrement(h, 2, 1, 7, 0x12345678, &v, &s) | (v == 993 ? 0 : 1);
                         },
                         0xC5, {0x02, 0x12, 0x34, 0x56, 0x78, 5, 7, 0, 0, 0}},
        MifareCommandRow{"HL_increment_mode2",
                         [](int h) {
                           int v = 0;
                           unsigned int s = 0;
                           return rf_HL_increment(h, 2, 1, 7, 0x12345678, &v, &s) | (v == 1007 ? 0 : 1);
                         },
                         0xC6, {0x02, 0x12, 0x34, 0x56, 0x78, 5, 7, 0, 0, 0}},
        MifareCommandRow{"verifyDevKey", [](int h) { return rf_verifyDevKey(h, Bytes(12, 0xFF).data()); }, 0x77,
                         Bytes(12, 0xFF)},
        MifareCommandRow{"changeDevKey",
                         [](int h) {
                           const Bytes key(12, 0x21);
                           return rf_verifyDevKey(h, Bytes(12, 0xFF).data()) | rf_changeDevKey(h, key.data());
                         },
                         0x78, Bytes(12, 0x21)},
        MifareCommandRow{"readDevData", [](int h) { return rf_readDevData(h, 16, 3, g_block); }, 0x79,
                         {16, 3, 0, 0}},
        MifareCommandRow{"writeDevData", [](int h) { return rf_writeDevData(h, 16, 2, g_sixteen); }, 0x7A,
                         {16, 2, 0, 1}},
        MifareCommandRow{"verifydevice",
                         [](int h) { return rf_verifydevice(h, g_sixteen, g_sixteen + 6, g_block); }, 0xCA,
                         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}),
    [](const testing::TestParamInfo<MifareCommandRow>& info) { return info.param.name; });

// One authentication makes two requests: 0xC2 hands over the key from the host table, then the
// authentication itself follows. Both go out even though no card is selected, so the refused call
// still shows them.
TEST_F(MifareFamily, AuthenticationHandsTheTableKeyToTheReaderFirst)
{
    insert<MifareCard>();
    // Untouched slots hold six FF bytes.
    EXPECT_EQ(rf_authentication(handle_, 0, 7), 10); // card not selected yet: refused
    const auto requests = sent();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].command, 0xC2);
    // Six key bytes, then the first block of sector 7, 7 * 4 = 28, then 0 for key A.
    EXPECT_EQ(requests[0].payload, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 28, 0x00}));
    EXPECT_EQ(requests[1].payload, (Bytes{28, 0x00}));

    forget();
    const unsigned char keyB[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(rf_load_key(handle_, 5, 7, keyB), 0);
    EXPECT_TRUE(sent().empty()); // keys stay on the host until used
    EXPECT_EQ(rf_authentication(handle_, 5, 7), 10);
    // Mode 5 uses a key B slot, so the last byte is now 1. The block stays 28.
    EXPECT_EQ(sent()[0].payload, (Bytes{1, 2, 3, 4, 5, 6, 28, 0x01}));
}

TEST_F(MifareFamily, EveryModeOfEverySectorKeepsItsOwnKey)
{
    insert<MifareCard>();
    // Mode 3 is left out because it has no slot in the table.
    const int modes[] = {0, 1, 2, 4, 5, 6};
    // Mode and sector are part of the key itself, so two slots that shared memory would hand back
    // bytes naming the wrong slot.
    const auto keyOf = [](int mode, int sector) {
        return Bytes{std::uint8_t(mode), std::uint8_t(sector), 0xA5, 0x5A, 0x0F, 0xF0};
    };
    // All keys are loaded before the first one is looked at. Checking each key right after loading
    // it would miss a later load that overwrites an earlier slot. The sectors are the two at
    // either end of the table, which stops at 39.
    for (int sector : {0, 1, 38, 39})
        for (int mode : modes)
            ASSERT_EQ(rf_load_key(handle_, mode, sector, keyOf(mode, sector).data()), 0);
    for (int sector : {0, 1, 38, 39})
        for (int mode : modes) {
            forget();
            // The result is ignored: no card is selected, and the key request that matters here
            // goes out first.
            rf_authentication(handle_, mode, sector);
            const auto requests = sent();
            ASSERT_FALSE(requests.empty());
            EXPECT_EQ(Bytes(requests[0].payload.begin(), requests[0].payload.begin() + 6), keyOf(mode, sector))
                << "mode " << mode << " sector " << sector;
        }
}

// None of these calls may reach the reader. The check at the end covers them all, since the log
// was emptied in SetUp and is not cleared in between.
TEST_F(MifareFamily, KeySlotsOutsideTheTableAreRefusedBeforeSending)
{
    const unsigned char key[6] = {};
    // Slots exist for modes 0 to 2 and 4 to 6, so 3 is a gap in the middle and 7 and -1 lie just
    // outside.
    for (int mode : {3, 7, -1})
        EXPECT_EQ(rf_load_key(handle_, mode, 0, key), kMifareNoKeySlot) << mode;
    // Sector 40 is one past the last sector of a 4K card. The hexadecimal form is refused in the
    // same way as the binary one.
    EXPECT_EQ(rf_load_key_hex(handle_, 0, 40, "000000000000"), kMifareNoKeySlot);
    EXPECT_EQ(rf_authentication(handle_, 3, 0), kMifareNoKeySlot);
    EXPECT_EQ(rf_authentication(handle_, 0, 40), kMifareNoKeySlot);
    EXPECT_EQ(rf_HL_authentication(handle_, 0, 0, 3, 0), kMifareNoKeySlot);
    unsigned char block[16];
    // Block numbers travel as one byte, so 256 would no longer fit.
    EXPECT_EQ(rf_read(handle_, 256, block), kMifareOutOfRange);
    EXPECT_EQ(rf_write(handle_, -1, block), kMifareOutOfRange);
    // 250 + 7 = 257, so the last byte would lie at address 256, past what a one-byte address can
    // name.
    EXPECT_EQ(rf_readDevData(handle_, 250, 7, block), kMifareOutOfRange);
    // A length of zero is refused with plain -1.
    EXPECT_EQ(rf_readDevData(handle_, 0, 0, block), -1);
    EXPECT_EQ(rf_changeb3(handle_, 40, block, 0, 0, 0, 1, 0, block), kMifareOutOfRange);
    // Here the sector is valid and the second access mode, 9, is not. Both mistakes give the same
    // result.
    EXPECT_EQ(rf_changeb3(handle_, 1, block, 0, 9, 0, 1, 0, block), kMifareOutOfRange);
    unsigned int serial = 0;
    EXPECT_EQ(rf_HL_initval(handle_, 0, 40, 1, &serial), kMifareOutOfRange);
    EXPECT_TRUE(sent().empty());
}

TEST_F(MifareFamily, ReaderFailuresComeBackMapped)
{
    // Status 0xE2 is 226, which the code map turns from -226 into 1.
    reader().setFault(readersim::Fault::ErrorStatus, 0xE2, 1);
    EXPECT_EQ(rf_beep(handle_, 1), 1);
    reader().setFault(readersim::Fault::WrongCheckByte, 0, 1);
    EXPECT_EQ(rf_beep(handle_, 1), 12);
    // In the code map both -100 and -101 lead to -16, so the caller cannot tell those two apart.
    reader().setFault(readersim::Fault::NoAnswer, 0, 1);
    EXPECT_EQ(rf_beep(handle_, 1), -16);
    // A block read answered with fewer than 16 bytes is malformed.
    insert<ScriptedCard>(Bytes(15, 0x01));
    unsigned char block[16];
    // This is the same 12 that a wrong check byte gives above.
    EXPECT_EQ(rf_read(handle_, 1, block), 12);
}

// The card sends 12 34 56 78. With flag 0 the first byte is the highest, with flag 5 it is the
// lowest, which gives 0x78563412.
TEST_F(MifareFamily, SerialByteOrderFollowsTheFlag)
{
    insert<MifareCard>();
    unsigned int serial = 0;
    ASSERT_EQ(rf_card(handle_, 1, &serial), 0);
    EXPECT_EQ(serial, 0x12345678u);
    // The setter returns the flag it was given.
    EXPECT_EQ(rf_set_cardno_seq(5), 5);
    ASSERT_EQ(rf_card(handle_, 1, &serial), 0);
    EXPECT_EQ(serial, 0x78563412u);
    ASSERT_EQ(rf_anticoll(handle_, 0, &serial), 0);
    EXPECT_EQ(serial, 0x78563412u);
    // Given back, the serial goes out as the card sent it.
    forget();
    // The flag works in both directions: rf_select turns the reversed number round again before
    // sending. A serial read under one setting and given back under the other would therefore go
    // out in the wrong order.
    ASSERT_EQ(rf_select(handle_, serial, nullptr), 0);
    EXPECT_EQ(last().payload, (Bytes{0x12, 0x34, 0x56, 0x78}));
    // The second name of the setter changes the same flag, as the next rf_card shows.
    EXPECT_EQ(set_cardno_seq(0), 0);
    ASSERT_EQ(rf_card(handle_, 1, &serial), 0);
    EXPECT_EQ(serial, 0x12345678u);
}

TEST_F(MifareFamily, AnticollisionWithoutFourSerialBytesFails)
{
    insert<ScriptedCard>(Bytes{1, 2, 3, 4, 5});
    // The start value 77 makes it visible that a failed call clears the serial to 0 and does not
    // leave the old number in place.
    unsigned int serial = 77;
    EXPECT_EQ(rf_anticoll(handle_, 0, &serial), kMifareBadSerial);
    EXPECT_EQ(serial, 0u);
}

TEST_F(MifareFamily, BlocksAndValuesRoundTripOn1K)
{
    auto card = insert<MifareCard>();
    open(1);
    ASSERT_EQ(rf_write(handle_, 4, g_sixteen), 0);
    unsigned char back[16] = {};
    ASSERT_EQ(rf_read(handle_, 4, back), 0);
    EXPECT_EQ(Bytes(back, back + 16), Bytes(g_sixteen, g_sixteen + 16));
    // 32 digits and an end zero. The buffer starts zeroed, so the comparison does not depend on
    // the call writing that zero itself.
    char text[33] = {};
    ASSERT_EQ(rf_read_hex(handle_, 4, text), 0);
    EXPECT_STREQ(text, "000102030405060708090A0B0C0D0E0F");

    // 100 + 5 - 20 = 85, the value expected below.
    ASSERT_EQ(rf_initval(handle_, 5, 100), 0);
    ASSERT_EQ(rf_increment(handle_, 5, 5), 0);
    ASSERT_EQ(rf_decrement(handle_, 5, 20), 0);
    int value = 0;
    ASSERT_EQ(rf_readval(handle_, 5, &value), 0);
    EXPECT_EQ(value, 85);
    // Restore takes up the value of block 5 and transfer puts it into block 6, so the pair copies
    // a value. Block 6 held no value before, yet it can be read as one afterwards.
    ASSERT_EQ(rf_restore(handle_, 5), 0);
    ASSERT_EQ(rf_transfer(handle_, 6), 0);
    ASSERT_EQ(rf_readval(handle_, 6, &value), 0);
    EXPECT_EQ(value, 85);
    EXPECT_EQ(rf_readval(handle_, 4, &value), 18); // not a value block: status E7
    // Another sector's block is not authenticated.
    EXPECT_EQ(rf_read(handle_, 8, back), 10);
    // Looks into the card's memory directly, so the write is confirmed without going through
    // rf_read.
    EXPECT_EQ(card->blocks[4][15], 15);
}

// The check selects the card by its serial, authenticates the sector with the table key of the
// given mode, reads the block and compares it. It therefore depends on the loaded key as well as
// on the data.
TEST_F(MifareFamily, CheckWriteComparesTheBlockReadBack)
{
    insert<MifareCard>();
    open(1);
    ASSERT_EQ(rf_write(handle_, 5, g_sixteen), 0);
    EXPECT_EQ(rf_check_write(handle_, 0x12345678, 0, 5, g_sixteen), 0);
    unsigned char other[16] = {};
    // The block holds 0 to 15, so an all-zero buffer differs from its second byte on.
    EXPECT_EQ(rf_check_write(handle_, 0x12345678, 0, 5, other), kMifareWriteDiffers);
    EXPECT_EQ(rf_check_writehex(handle_, 0x12345678, 0, 5, "000102030405060708090a0b0c0d0e0f"), 0);
    // A card that is not there fails at the select step.
    EXPECT_EQ(rf_check_write(handle_, 0x11111111, 0, 5, g_sixteen), 1);
}

TEST_F(MifareFamily, KeysAreCheckedOnAuthentication)
{
    auto card = insert<MifareCard>();
    card->setKeys(2, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}, {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5});
    unsigned int serial = 0;
    ASSERT_EQ(rf_card(handle_, 1, &serial), 0);
    // The slot still holds FF bytes, which no longer match the card. On the simulated card this
    // refusal does not undo the selection, so the next attempts need no second rf_card.
    EXPECT_EQ(rf_authentication(handle_, 0, 2), 10);
    ASSERT_EQ(rf_load_key_hex(handle_, 0, 2, "a0a1a2a3a4a5"), 0);
    EXPECT_EQ(rf_authentication(handle_, 0, 2), 0);
    // Mode 4 picks key B of the sector. The digits are upper case here and lower case above, and
    // both are accepted.
    ASSERT_EQ(rf_load_key_hex(handle_, 4, 2, "B0B1B2B3B4B5"), 0);
    EXPECT_EQ(rf_authentication(handle_, 4, 2), 0);
}

// Sectors 0 to 31 have four blocks and those above have sixteen. Sector 33 thus begins at 128 + 16
// = 144 and ends with its trailer at 159.
TEST_F(MifareFamily, FourKSectorsAbove31UseTheirOwnBlocks)
{
    auto card = insert<MifareCard>(true);
    open(33);
    EXPECT_EQ(card->authBlocks.back(), 144);
    // Trailer of sector 33 is block 159.
    const unsigned char keyA[6] = {1, 1, 1, 1, 1, 1}, keyB[6] = {2, 2, 2, 2, 2, 2};
    // The modes 0, 0, 0, 1 give the access bytes FF 07 80, as in the Transport row above.
    ASSERT_EQ(rf_changeb3(handle_, 33, keyA, 0, 0, 0, 1, 0, keyB), 0);
    EXPECT_EQ(Bytes(card->blocks[159].begin(), card->blocks[159].end()),
              (Bytes{1, 1, 1, 1, 1, 1, 0xFF, 0x07, 0x80, 0x69, 2, 2, 2, 2, 2, 2}));
    // 33 * 4 + 3 = 135 is where four-block arithmetic would have put the trailer.
    EXPECT_EQ(card->blocks[135], (std::array<std::uint8_t, 16>{})); // a data block of sector 32
    // Checking a block of sector 33 authenticates sector 33, not block 150 / 4.
    const unsigned char keyB33[6] = {2, 2, 2, 2, 2, 2};
    // rf_changeb3 has just put this key B on the card, so the host table must follow before mode 4
    // can authenticate.
    ASSERT_EQ(rf_load_key(handle_, 4, 33, keyB33), 0);
    ASSERT_EQ(rf_write(handle_, 150, g_sixteen), 0);
    EXPECT_EQ(rf_check_write(handle_, 0x12345678, 4, 150, g_sixteen), 0);
    // 150 / 4 would be sector 37, whereas (150 - 128) / 16 = 1 leads to sector 33 and its first
    // block, 144.
    EXPECT_EQ(card->authBlocks.back(), 144);
    // The value block of a high-level value command is the sector's block 1.
    unsigned int serial = 0x12345678;
    ASSERT_EQ(rf_HL_authentication(handle_, 0, 0x12345678, 4, 33), 0);
    ASSERT_EQ(rf_HL_initval(handle_, 0, 33, 50, &serial), 0);
    int value = 0;
    unsigned int serialOut = 0;
    ASSERT_EQ(rf_HL_increment(handle_, 0, 33, 7, 0x12345678, &value, &serialOut), 0);
    EXPECT_EQ(value, 57);
    EXPECT_EQ(serialOut, 0x12345678u);
    // Reads 144 + 1 = 145 by its block number, which proves where the high-level calls put 50 + 7
    // = 57.
    ASSERT_EQ(rf_readval(handle_, 145, &value), 0);
    EXPECT_EQ(value, 57);
}

TEST_F(MifareFamily, HighLevelReadAndWriteCarryTheSerial)
{
    insert<MifareCard>();
    ASSERT_EQ(rf_HL_authentication(handle_, 1, 0x12345678, 0, 3), 0);
    unsigned int serial = 0x12345678;
    // Block 13 lies in sector 3, blocks 12 to 15, which was authenticated above.
    ASSERT_EQ(rf_HL_writehex(handle_, 0, 13, &serial, "FFEEDDCCBBAA99887766554433221100"), 0);
    EXPECT_EQ(serial, 0x12345678u);
    unsigned char data[16] = {};
    unsigned int serialOut = 0;
    ASSERT_EQ(rf_HL_read(handle_, 0, 13, 0x12345678, data, &serialOut), 0);
    EXPECT_EQ(data[0], 0xFF);
    EXPECT_EQ(data[15], 0x00);
    EXPECT_EQ(serialOut, 0x12345678u);
    char text[33] = {};
    // Cleared so that a serial written in mode 2 would be noticed.
    serialOut = 0;
    ASSERT_EQ(rf_HL_readhex(handle_, 2, 13, 0x12345678, text, &serialOut), 0);
    EXPECT_STREQ(text, "FFEEDDCCBBAA99887766554433221100");
    EXPECT_EQ(serialOut, 0u); // mode 2 leaves the serial alone
}

TEST_F(MifareFamily, ReaderDataKeysAndIdentity)
{
    // The 70 bytes are all different, so pieces written in the wrong order or to the wrong address
    // would show.
    Bytes data(70);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i + 1);
    ASSERT_EQ(rf_writeDevData(handle_, 10, 70, data.data()), 0);
    EXPECT_EQ(sent().size(), 3u); // 32 + 32 + 6
    Bytes back(70);
    ASSERT_EQ(rf_readDevData(handle_, 10, 70, back.data()), 0);
    EXPECT_EQ(back, data);
    // Checks the reader's memory itself. A write and a read that used the same wrong address would
    // still agree with each other.
    const Bytes memory = reader().deviceData();
    EXPECT_EQ(Bytes(memory.begin() + 10, memory.begin() + 80), data);
    // A refused device key comes back as a negative code, not as one of the small positive
    // results.
    EXPECT_EQ(rf_verifyDevKey(handle_, Bytes(12, 0x00).data()), -234);

    char text[32];
    // The fill means the comparison holds only if the call writes its own end zero.
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(rf_get_status(handle_, text), 0);
    EXPECT_STREQ(text, "Quorlan Kestrum-31 V1.05");

    // lib_ver writes 18 characters and no end zero, so the caller has to take the text by length.
    // The x at index 18 shows that nothing follows it.
    char version[20];
    std::memset(version, 'x', sizeof version);
    EXPECT_EQ(lib_ver(version), 0);
    EXPECT_EQ(std::string(version, 18), "Quorlan#PEL#-V4.23");
    EXPECT_EQ(version[18], 'x');
}

TEST(MifareNoOps, AcceptAnythingAndReturnZero)
{
    unsigned char b[16] = {};
    char t[16] = {};
    unsigned short v = 0;
    // These calls succeed with no reader opened at all, so their 0 says nothing about the
    // hardware.
    const int results[] = {rf_clr_control_bit(1, 2), rf_ctl_mode(1, 2),
                           rf_disp(1, 2, 3),         rf_disp_mode(1, 2),
                           rf_disp8(1, 2, b),        rf_getport(1, b),
                           rf_gettime(1, b),         rf_gettimehex(1, t),
                           rf_set_control_bit(1, 2), rf_setbright(1, 2),
                           rf_setport(1, 2),         rf_settime(1, b),
                           rf_settimehex(1, t),      rf_srd_eeprom(1, 2, 3, b),
                           rf_srd_snr(1, 2, b),      rf_swr_eeprom(1, 2, 3, b),
                           Set_Reader_Mode(1),       rf_config(1, 2, 3),
                           rf_decrypt(b, b, 4, b),   rf_encrypt(b, b, 4, b),
                           rf_decrement_ml(1, 2),    rf_decrement_transfer(1, 2, 3),
                           rf_initval_ml(1, 2),      rf_readval_ml(1, &v)};
    for (int r : results)
        EXPECT_EQ(r, 0);
}

} // namespace
} // namespace kestrum::test
