// The multi-reader family: block arithmetic, hexadecimal texts, the bytes of
// each command on a reader context, data spread over blocks, the display,
// key changes and the customer record, on the simulated reader.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "cardreader/kestrum.h"
#include "tests/cardreader/family_fixture.h"

namespace kestrum::test {
namespace {

using readersim::MifareCard;

struct BlockRow {
    int sector;
    int index; // -1: the trailer
    int block;
};

class BlockArithmetic : public testing::TestWithParam<BlockRow> {};

// An index of -1 goes to ks_getKeyBlock, anything else to ks_getBlock. Both answer -1 for a sector
// or index that does not exist.
TEST_P(BlockArithmetic, FollowsTheFourAndSixteenBlockSectors)
{
    const BlockRow& r = GetParam();
    EXPECT_EQ(r.index == -1 ? ks_getKeyBlock(r.sector) : ks_getBlock(r.sector, r.index), r.block);
}

// Up to sector 31 a block is sector * 4 + index, so the trailer of 31 is 127. From sector 32 on it
// is 128 + (sector - 32) * 16 + index, so the trailer of 39 is 128 + 112 + 15 = 255. Index 4 is
// too large in sector 5 but would be valid in sector 32, where the limit is 15.
INSTANTIATE_TEST_SUITE_P(Table, BlockArithmetic,
                         testing::Values(BlockRow{0, -1, 3}, BlockRow{31, -1, 127}, BlockRow{32, -1, 143},
                                         BlockRow{33, -1, 159}, BlockRow{39, -1, 255}, BlockRow{40, -1, -1},
                                         BlockRow{-1, -1, -1}, BlockRow{5, 0, 20}, BlockRow{5, 3, 23},
                                         BlockRow{5, 4, -1}, BlockRow{5, -2, -1}, BlockRow{32, 15, 143},
                                         BlockRow{33, 0, 144}, BlockRow{39, 16, -1}, BlockRow{40, 0, -1}));

// length counts characters of the text, not bytes of the result.
struct HexRow {
    const char* text;
    int length;
    Bytes bytes;
};

class HexTexts : public testing::TestWithParam<HexRow> {};

TEST_P(HexTexts, BecomeBytes)
{
    std::array<unsigned char, 8> out;
    // Both sides are filled up with EE, so the comparison covers all eight bytes and a write past
    // the expected result fails the test.
    out.fill(0xEE);
    ks_strHexToChar(GetParam().text, GetParam().length, out.data());
    Bytes expected = GetParam().bytes;
    expected.resize(8, 0xEE);
    EXPECT_EQ(Bytes(out.begin(), out.end()), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, HexTexts,
                         testing::Values(HexRow{"A0ff1B", 6, {0xA0, 0xFF, 0x1B}},
                                         HexRow{"1G2h", 4, {0x10, 0x20}},  // other characters count 0
                                         HexRow{"12345", 5, {0x12, 0x34}}, // odd last character ignored
                                         HexRow{"1234", 12, {0x12, 0x34}}, // the text ends first
                                         HexRow{"123456", 4, {0x12, 0x34}}, HexRow{"12", -3, {}}));

TEST(HexTexts, BytesBecomeUpperCaseTextWithoutZero)
{
    const unsigned char bytes[3] = {0x0A, 0xBC, 0xFF};
    char text[8];
    std::memset(text, 'x', sizeof text);
    // Returns the number of bytes, 3, and not the six characters written. The x in seventh place
    // stays because no end zero is added, so the caller must provide one.
    EXPECT_EQ(ks_charToStrHex(bytes, 3, text), 3);
    EXPECT_EQ(std::string(text, 7), "0ABCFFx");
    EXPECT_EQ(ks_charToStrHex(bytes, -1, text), -1);
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(hex_asc(bytes, text, 2), 0);
    EXPECT_EQ(std::string(text, 5), "0ABCx");
    unsigned char back[2] = {};
    // Here the length counts bytes, 2 for four digits, while ks_strHexToChar counts characters.
    EXPECT_EQ(asc_hex("0abc", back, 2), 0);
    EXPECT_EQ(Bytes(back, back + 2), (Bytes{0x0A, 0xBC}));
}

TEST(LibraryInfo, VersionAndDate)
{
    double version = 0, date = 0;
    ks_getDLLInfo(&version, &date);
    EXPECT_DOUBLE_EQ(version, 4.2);
    EXPECT_DOUBLE_EQ(date, 40746.0);
}

// Opens the port for each test. The ks_ functions name the reader by its port number instead of a
// handle, and they return 1 for success where the rf_ functions return 0.
class MultiFamily : public SimulatedReader {
protected:
    void SetUp() override
    {
        SimulatedReader::SetUp();
        ASSERT_EQ(ks_openPort(kComPort), 1);
        forget();
    }
    // The last argument picks the key: 0 for key A, 1 for key B.
    void loadDefaultKey() { ASSERT_EQ(ks_loadKey_Hex(kComPort, "FFFFFFFFFFFF", 0), 1); }
    // Lists the blocks of all read (0xA4) and write (0xA5) requests in the order sent, failed ones
    // included. The block number is the first payload byte of both.
    std::vector<int> blocksRead()
    {
        std::vector<int> blocks;
        for (const auto& r : sent())
            if (r.command == 0xA4 || r.command == 0xA5)
                blocks.push_back(r.payload[0]);
        return blocks;
    }
};

// call gets the port number and must return 1. As in the Mifare table, command and payload are
// those of the last request.
struct MultiCommandRow {
    const char* name;
    std::function<int(int)> call;
    std::uint8_t command;
    Bytes payload;
};

class MultiCommands : public MultiFamily, public testing::WithParamInterface<MultiCommandRow> {};

unsigned char g_data[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Each row runs on a 1K card with the default key loaded and a value in
// block 5; the context's device number is 7.
TEST_P(MultiCommands, SendTheirBytes)
{
    insert<MifareCard>();
    loadDefaultKey();
    ASSERT_EQ(ks_initValue(kComPort, 5, 10), 1);
    // The number is set after the preparation, and the requests that follow carry it in their
    // device field.
    ks_setNumber(kComPort, 7);
    // Leaves only the requests of the call under test for last().
    forget();
    EXPECT_EQ(GetParam().call(kComPort), 1);
    const readersim::Request r = last();
    EXPECT_EQ(r.device, 7);
    EXPECT_EQ(r.command, GetParam().command);
    EXPECT_EQ(r.payload, GetParam().payload);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MultiCommands,
    testing::Values(
        MultiCommandRow{"callDevice", [](int n) { return ks_callDevice(n); }, 0xA1, {}},
        MultiCommandRow{"beep", [](int n) { return ks_beep(n); }, 0xA8, {}},
        MultiCommandRow{"getCardNo",
                        [](int n) {
                            unsigned int s;
                            return ks_getCardNo_DWORD(n, &s);
                        },
                        0xA2,
                        {}},
        MultiCommandRow{"loadKey", [](int n) { return ks_loadKey(n, g_data, 1); }, 0xA3, {0, 1, 2, 3, 4, 5, 4, 1}},
        MultiCommandRow{"loadKeyHex",
                        [](int n) { return ks_loadKey_Hex(n, "a1a2a3a4a5a6", 0); },
                        0xA3,
                        {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 4, 0}},
        MultiCommandRow{"readBlock",
                        [](int n) {
                            unsigned char b[16];
                            return ks_readBlock(n, 9, b);
                        },
                        0xA4,
                        {9}},
        MultiCommandRow{"writeBlock",
                        [](int n) { return ks_writeBlock(n, 9, g_data); },
                        0xA5,
                        {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        MultiCommandRow{"initValue", [](int n) { return ks_initValue(n, 6, -2); }, 0xA9, {6, 0xFE, 0xFF, 0xFF, 0xFF}},
        MultiCommandRow{"readValue",
                        [](int n) {
                            int v;
                            return ks_readValue(n, 5, &v);
                        },
                        0xAA,
                        {5}},
        MultiCommandRow{"incValue", [](int n) { return ks_incValue(n, 5, 0x0102); }, 0xA6, {5, 0x02, 0x01, 0, 0}},
        MultiCommandRow{"decValue", [](int n) { return ks_decValue(n, 5, 3); }, 0xA7, {5, 3, 0, 0, 0}},
        MultiCommandRow{
            "displayLine1", [](int n) { return ks_displayText(n, 1, 3, "abc"); }, 0xCA, {0x00, 3, 'a', 'b', 'c'}},
        MultiCommandRow{"displayLine2", [](int n) { return ks_displayText(n, 2, 2, "xy"); }, 0xCA, {0x10, 2, 'x', 'y'}},
        MultiCommandRow{"displayOtherLine", [](int n) { return ks_displayText(n, 5, 0, ""); }, 0xCA, {0x00, 0}}),
    [](const testing::TestParamInfo<MultiCommandRow>& info) { return info.param.name; });

TEST_F(MultiFamily, IdentityAndSerialInEveryForm)
{
    insert<MifareCard>();
    char name[32] = {};
    int type = 0;
    double version = 0;
    // Splits the reader's identity text, which rf_get_status returns whole, into the name and the
    // number after the V.
    ASSERT_EQ(ks_callDevice1(kComPort, name, &type, &version), 1);
    EXPECT_STREQ(name, "Quorlan Kestrum-31");
    EXPECT_EQ(type, 2);
    EXPECT_DOUBLE_EQ(version, 1.05);

    unsigned int serial = 0;
    ASSERT_EQ(ks_getCardNo_DWORD(kComPort, &serial), 1);
    // A new context has byte order 0, which makes the card's first byte, 12, the lowest.
    EXPECT_EQ(serial, 0x78563412u);
    char text[16] = {};
    ASSERT_EQ(ks_getCardNo_String(kComPort, text), 1);
    // The text is decimal: 0x78563412 is 2018915346.
    EXPECT_STREQ(text, "2018915346");
    // Order 1 makes the first byte the highest. This is the opposite sense of rf_set_cardno_seq,
    // where 0 gives 0x12345678.
    ks_set_cardno_seq(kComPort, 1);
    double number = 0;
    ASSERT_EQ(ks_getCardNo_Double(kComPort, &number), 1);
    EXPECT_DOUBLE_EQ(number, 0x12345678);
    // Other contexts keep their own order.
    EXPECT_EQ(readerContext(kComPort + 1)->byteOrder, 0);
}

// start is a block number and size a count of bytes. blocks lists the reads expected, in order.
struct SpreadRow {
    const char* name;
    int start;
    int size;
    std::vector<int> blocks;
};

class DataSpread : public MultiFamily, public testing::WithParamInterface<SpreadRow> {};

TEST_P(DataSpread, SkipsBlockZeroAndTrailers)
{
    insert<MifareCard>(true);
    loadDefaultKey();
    forget();
    // One byte more than asked for, as a guard. With 20 bytes the second block delivers 16 but
    // only 4 of them may reach the buffer.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(GetParam().size) + 1, 0xEE);
    EXPECT_EQ(ks_readData(kComPort, GetParam().start, buffer.data(), GetParam().size), 1);
    EXPECT_EQ(blocksRead(), GetParam().blocks);
    EXPECT_EQ(buffer.back(), 0xEE); // nothing beyond the size
}

// From block 0, 48 bytes need three blocks; 0 and the trailer 3 are passed over, which leaves 1, 2
// and 4. Starting on a trailer moves on to the next block. A size of 0 succeeds without reading.
// From 125 the trailer 127 is skipped and the data goes on at 128, in the first large sector.
INSTANTIATE_TEST_SUITE_P(Table, DataSpread,
                         testing::Values(SpreadRow{"FromZero", 0, 48, {1, 2, 4}},
                                         SpreadRow{"TwentyBytes", 1, 20, {1, 2}}, SpreadRow{"SixteenBytes", 1, 16, {1}},
                                         SpreadRow{"OnATrailer", 7, 16, {8}}, SpreadRow{"Nothing", 1, 0, {}},
                                         SpreadRow{"IntoTheFourKPart", 125, 64, {125, 126, 128, 129}}),
                         [](const testing::TestParamInfo<SpreadRow>& info) { return info.param.name; });

TEST_F(MultiFamily, DataRoundTripsAndFailsAtTheFirstBadBlock)
{
    auto card = insert<MifareCard>();
    loadDefaultKey();
    // 42 digits are 21 bytes: 16 go to block 4 and the remaining 5 to block 5, where the last one,
    // 05, lands at index 4.
    const char* text = "00112233445566778899AABBCCDDEEFF0102030405";
    ASSERT_EQ(ks_writeData_Hex(kComPort, 4, text, 42), 1);
    char back[43] = {};
    ASSERT_EQ(ks_readData_Hex(kComPort, 4, back, 42), 1);
    EXPECT_STREQ(back, text);
    EXPECT_EQ(card->blocks[5][4], 0x05); // the second 16 bytes went to block 5, the tail to block 6 padded
    EXPECT_EQ(card->blocks[6][5], 0x00);
    // Another key for sector 2: blocks 4 to 6 work, block 8 fails.
    card->setKeys(2, {1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2});
    forget();
    std::vector<unsigned char> data(64);
    // 64 bytes need four blocks, and with trailer 7 skipped the fourth is block 8 in sector 2. The
    // ks_ functions hand on -230 as it is, where the rf_ functions would return 10.
    EXPECT_EQ(ks_readData(kComPort, 4, data.data(), 64), -230);
    // Block 8 is in the list because its read request did go out before it was refused.
    EXPECT_EQ(blocksRead(), (std::vector<int>{4, 5, 6, 8}));
}

// Arguments are checked before a request is built, so the log must still be empty at the end. The
// limits are those of one byte for ports and blocks, and 0 to 39 for sectors.
TEST_F(MultiFamily, ArgumentsOutOfRangeSendNothing)
{
    unsigned char block[16] = {};
    char text[64] = {};
    int value = 0;
    EXPECT_EQ(ks_openPort(256), -1);
    EXPECT_EQ(ks_openPort(-1), -1);
    EXPECT_EQ(ks_closePort(256), -1);
    EXPECT_EQ(ks_callDevice(-1), -1);
    EXPECT_EQ(ks_readBlock(1000, 1, block), -1);
    EXPECT_EQ(ks_readBlock(kComPort, 256, block), -1);
    EXPECT_EQ(ks_writeBlock(kComPort, -1, block), -1);
    EXPECT_EQ(ks_readValue(kComPort, 300, &value), -1);
    EXPECT_EQ(ks_readData(kComPort, 250, block, 100), -1); // would run past block 255
    EXPECT_EQ(ks_readData(kComPort, 1, block, -16), -1);
    EXPECT_EQ(ks_readData_Hex(kComPort, 1, text, -2), -1);
    // Sizes near INT_MAX neither wrap into success nor allocate.
    EXPECT_EQ(ks_readData(kComPort, 1, block, INT_MAX), -1);
    // Rounding a size up to whole blocks by adding 15 would overflow for INT_MAX and just fit for
    // INT_MAX - 15, so both sides of that edge are tried.
    EXPECT_EQ(ks_readData(kComPort, 1, block, INT_MAX - 15), -1);
    EXPECT_EQ(ks_writeData(kComPort, 1, block, INT_MAX), -1);
    EXPECT_EQ(ks_readData_Hex(kComPort, 1, text, INT_MAX), -1);
    EXPECT_EQ(ks_writeData_Hex(kComPort, 1, text, INT_MAX - 1), -1);
    EXPECT_EQ(ks_writeData_Hex(kComPort, 1, text, -1), -1);
    // A context that was never opened does not close.
    EXPECT_EQ(ks_closePort(kComPort + 7), -1);
    // A display line holds 15 characters, so 16 are one too many.
    EXPECT_EQ(ks_displayText(kComPort, 1, 16, "0123456789abcdef"), -1);
    EXPECT_EQ(ks_changeKeyA(kComPort, 40, block, block), -1);
    EXPECT_EQ(ks_changeKey(kComPort, -1, block, block, block), -1);
    EXPECT_TRUE(sent().empty());
}

TEST_F(MultiFamily, ClearTextBlanksBothLines)
{
    ASSERT_EQ(ks_displayText(kComPort, 1, 5, "hello"), 1);
    ASSERT_EQ(ks_displayText(kComPort, 2, 5, "world"), 1);
    forget();
    EXPECT_EQ(ks_clearText(kComPort), 1);
    EXPECT_EQ(reader().displayLine(1), std::string(15, ' '));
    EXPECT_EQ(reader().displayLine(2), std::string(15, ' '));
    const auto requests = sent();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].payload[0], 0x00);
    EXPECT_EQ(requests[1].payload[0], 0x10);
    // Status 0xE5 is 229, but the caller gets -110 for it and not -229.
    reader().setFault(readersim::Fault::ErrorStatus, 0xE5, 1);
    EXPECT_EQ(ks_clearText(kComPort), -110);
    // The log was not emptied in between: two requests from the successful call and one from the
    // failed one.
    EXPECT_EQ(sent().size(), 3u); // the second line is not tried after a failure
}

// ks_changeKeyA is given the old key by its caller, so no key is loaded beforehand. It replaces
// the first six bytes of the trailer and keeps the access bytes and key B.
TEST_F(MultiFamily, ChangingKeyANeedsTheOldKeyAndKeepsTheRest)
{
    auto card = insert<MifareCard>(true);
    const unsigned char wrong[6] = {9, 9, 9, 9, 9, 9}, fresh[6] = {1, 2, 3, 4, 5, 6};
    const unsigned char ff[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // A copy of the trailer, to show that a wrong old key changes nothing on the card.
    const auto before = card->blocks[159];
    EXPECT_EQ(ks_changeKeyA(kComPort, 33, wrong, fresh), -11);
    EXPECT_EQ(card->blocks[159], before);
    EXPECT_EQ(ks_changeKeyA(kComPort, 33, ff, fresh), 1);
    EXPECT_EQ(Bytes(card->blocks[159].begin(), card->blocks[159].end()),
              (Bytes{1, 2, 3, 4, 5, 6, 0xFF, 0x07, 0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The old key given here is the one just written, so this call also proves that the card
    // accepts it.
    EXPECT_EQ(ks_changeKeyA_Hex(kComPort, 33, "010203040506", "0A0B0C0D0E0F"), 1);
    EXPECT_EQ(card->blocks[159][0], 0x0A);
    // The whole trailer, with the key the caller loaded (key B still FF).
    ASSERT_EQ(ks_loadKey(kComPort, ff, 1), 1);
    // Unlike ks_changeKeyA this takes all 16 trailer bytes from the caller, including the four
    // access bytes as they are to be stored. Wrong access bytes would go to the card unchanged.
    EXPECT_EQ(ks_changeKey_Hex(kComPort, 5, "111111111111", "7F078869", "222222222222"), 1);
    // Bytes 6 to 10 are the access bytes and the first byte of key B. The trailer of sector 5 is 5
    // * 4 + 3 = 23.
    EXPECT_EQ(Bytes(card->blocks[23].begin() + 6, card->blocks[23].begin() + 11),
              (Bytes{0x7F, 0x07, 0x88, 0x69, 0x22}));
}

TEST_F(MultiFamily, ValuesRoundTrip)
{
    insert<MifareCard>();
    loadDefaultKey();
    ASSERT_EQ(ks_initValue(kComPort, 9, 500), 1);
    ASSERT_EQ(ks_incValue(kComPort, 9, 25), 1);
    ASSERT_EQ(ks_decValue(kComPort, 9, 600), 1);
    int value = 0;
    ASSERT_EQ(ks_readValue(kComPort, 9, &value), 1);
    // 500 + 25 - 600 = -75: values are signed and may fall below zero.
    EXPECT_EQ(value, -75);
    EXPECT_EQ(ks_readValue(kComPort, 8, &value), -231); // no value there
}

// --- the customer record of sector 9 ---------------------------------------

class CustomerRecord : public SimulatedReader {
protected:
    // The port is not opened here, because pelvar_accessCard opens and closes its context itself.
    void SetUp() override
    {
        SimulatedReader::SetUp();
        card_ = insert<MifareCard>();
    }
    // Runs one operation on the record with the default key. In these tests 0 reads, 1 writes, 2
    // clears, 3 changes the keys of a sector, 10 updates the amount and 11 issues a card. v passes
    // values both ways, so a read overwrites what the caller put there. arg13 is an input or an
    // output depending on the operation.
    int access(int operation, int type, std::array<double, 6>& v, double& serial, double& arg13,
               const char* newKey = "A1A2A3A4A5A6")
    {
        double unused = 0;
        return pelvar_accessCard(kComPort, "FFFFFFFFFFFF", operation, type, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                                 &serial, &unused, &arg13, newKey);
    }
    // A context without a port counts as closed.
    bool contextClosed() { return readerContext(kComPort)->port == nullptr; }
    // Shared with the simulator, so tests can look at the card's memory and alter it between
    // calls.
    std::shared_ptr<MifareCard> card_;
};

TEST_F(CustomerRecord, EveryTypeWritesAndReadsBack)
{
    double serial = 0, arg13 = 0;
    // Amounts are kept in hundredths, so 1234.565 reads back as 1234.57.
    std::array<double, 6> type0 = {999999999999.0, 7, 200, 3, 1234.565, 20.5};
    ASSERT_EQ(access(1, 0, type0, serial, arg13), 1);
    EXPECT_TRUE(contextClosed());
    // Sector 9 begins at block 9 * 4 = 36, and its first byte marks the record type: A1 for type
    // 0.
    EXPECT_EQ(card_->blocks[36][0], 0xA1);
    std::array<double, 6> read{};
    ASSERT_EQ(access(0, 0, read, serial, arg13), 1);
    EXPECT_EQ(read, (std::array<double, 6>{999999999999.0, 7, 200, 3, 1234.57, 20.5}));
    EXPECT_DOUBLE_EQ(serial, 0x78563412);

    // The second value of type 1 may be negative, unlike the amount fields.
    std::array<double, 6> type1 = {9, -123456, 88.8, 250, 300.25, 0};
    ASSERT_EQ(access(1, 1, type1, serial, arg13), 1);
    ASSERT_EQ(access(0, 1, read, serial, arg13), 1);
    EXPECT_EQ(read, (std::array<double, 6>{9, -123456, 88.8, 250, 300.25, 0}));

    std::array<double, 6> none{};
    ASSERT_EQ(access(1, 2, none, serial, arg13), 1);
    EXPECT_EQ(card_->blocks[38][0], 0xEB);
    EXPECT_EQ(access(0, 2, read, serial, arg13), 1);
    // The same bit is flipped in a data byte and in byte 15, so the two changes cancel out in an
    // exclusive or over the block. The result is -200 for the mark and not -22 for a bad check
    // byte.
    card_->blocks[36][2] ^= 0x01;
    card_->blocks[36][15] ^= 0x01; // still a well-sealed block, but another mark
    EXPECT_EQ(access(0, 2, read, serial, arg13), -200);

    ASSERT_EQ(access(2, 0, none, serial, arg13), 1);
    EXPECT_EQ(card_->blocks[37], (std::array<std::uint8_t, 16>{}));
}

// Amount fields are unsigned: 4 bytes (type 0 value5 and value6, type 1
// value3) and 2 bytes (type 1 value5). What does not fit is refused before
// any block is written.
struct AmountRow {
    const char* name;
    int type;
    int index; // the value that carries the amount
    // In whole units with two decimals. The card stores it as a count of hundredths.
    double amount;
    int result; // of the write
};

class RecordAmounts : public CustomerRecord, public testing::WithParamInterface<AmountRow> {};

TEST_P(RecordAmounts, ReadBackUnsignedOrRefused)
{
    const AmountRow& row = GetParam();
    double serial = 0, arg13 = 0;
    std::array<double, 6> v = {1, 2, 3, 4, 5, 6};
    // The other values are small and fit their fields, so a refusal can come only from this one.
    v[static_cast<std::size_t>(row.index)] = row.amount;
    const auto before = card_->blocks;
    ASSERT_EQ(access(1, row.type, v, serial, arg13), row.result);
    if (row.result != 1) {
        // Compares the whole card, so a block written before the refusal would show.
        EXPECT_EQ(card_->blocks, before);
        return;
    }
    std::array<double, 6> read{};
    ASSERT_EQ(access(0, row.type, read, serial, arg13), 1);
    EXPECT_DOUBLE_EQ(read[static_cast<std::size_t>(row.index)], row.amount);
}

// 655.35 is 65535 hundredths, the most that two bytes hold, and 42949672.95 is 4294967295, the
// most for four. 400.00 is 40000, which has the top bit of two bytes set and would read back
// negative as a signed number. 30000000.00 tests the same for four bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordAmounts,
    testing::Values(AmountRow{"ShortHighBitSet", 1, 4, 400.00, 1}, AmountRow{"ShortLargest", 1, 4, 655.35, 1},
                    AmountRow{"ShortTooLarge", 1, 4, 700.00, -1}, AmountRow{"ShortNegative", 1, 4, -0.01, -1},
                    AmountRow{"LongHighBitSet", 1, 2, 30000000.00, 1}, AmountRow{"LongLargest", 0, 5, 42949672.95, 1},
                    AmountRow{"LongTooLarge", 0, 4, 42949672.96, -1}, AmountRow{"LongNegative", 0, 5, -20.5, -1}),
    [](const testing::TestParamInfo<AmountRow>& info) { return info.param.name; });

TEST_F(CustomerRecord, AmountUpdateRefusesWhatDoesNotFit)
{
    double serial = 0, arg13 = 0;
    // The first value is the serial of the card in place, so the update below gets past the
    // same-card check and is refused for its amount.
    std::array<double, 6> v = {0x78563412, 0, 0, 0, 10, 10};
    ASSERT_EQ(access(1, 0, v, serial, arg13), 1);
    const auto before = card_->blocks;
    // 42949672.96 is 4294967296 hundredths, one more than four bytes can hold.
    v[1] = 42949672.96;
    EXPECT_EQ(access(10, 0, v, serial, arg13), -1);
    EXPECT_EQ(card_->blocks, before);
}

TEST_F(CustomerRecord, WrongTypeOrCheckByteIsRefusedAndTheContextClosed)
{
    double serial = 0, arg13 = 0;
    std::array<double, 6> v = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(access(1, 0, v, serial, arg13), 1);
    // The record was written as type 0 and is asked for as type 1, which gives -21. The context
    // must be closed after a failure as well as after a success.
    EXPECT_EQ(access(0, 1, v, serial, arg13), -21);
    EXPECT_TRUE(contextClosed());
    // One bit changes without adjusting the check byte, so the block no longer matches it and the
    // read returns -22.
    card_->blocks[37][3] ^= 0x40;
    EXPECT_EQ(access(0, 0, v, serial, arg13), -22);
    EXPECT_TRUE(contextClosed());
}

TEST_F(CustomerRecord, ReadingNormalisesKeyBOfTheRecordSector)
{
    // Key A stays at the default so that the record can be opened. Only key B differs.
    card_->setKeys(9, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {5, 5, 5, 5, 5, 5});
    double serial = 0, arg13 = 0;
    std::array<double, 6> v = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(access(1, 1, v, serial, arg13), 1);
    ASSERT_EQ(access(0, 1, v, serial, arg13), 1);
    // The comparison starts after key A, at byte 6. Key B is FF again, not the A1A2A3A4A5A6 that
    // access() passes as the new key.
    EXPECT_EQ(Bytes(card_->blocks[39].begin() + 6, card_->blocks[39].end()),
              (Bytes{0xFF, 0x07, 0x80, 0x69, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(CustomerRecord, AmountUpdateNeedsTheSameCard)
{
    double serial = 0, arg13 = 0;
    std::array<double, 6> v = {5, 0, 0, 0, 10, 10};
    ASSERT_EQ(access(1, 0, v, serial, arg13), 1);
    // For operation 10 the first value is the serial of the card that the caller expects, not a
    // record field.
    v[0] = 1; // another card's serial
    v[1] = 99.99;
    EXPECT_EQ(access(10, 0, v, serial, arg13), -20);
    // On a mismatch arg13 returns the serial of the card actually present.
    EXPECT_DOUBLE_EQ(arg13, 0x78563412);
    v[0] = 0x78563412;
    ASSERT_EQ(access(10, 0, v, serial, arg13), 1);
    // The updated block is stored twice, in 37 and in 38, and the copies must be equal.
    EXPECT_EQ(card_->blocks[37], card_->blocks[38]);
    // 99.99 is 9999 hundredths, 0x270F, stored here high byte first. The value blocks of the ks_
    // functions use the opposite order.
    EXPECT_EQ(Bytes(card_->blocks[38].begin() + 1, card_->blocks[38].begin() + 5), (Bytes{0, 0, 0x27, 0x0F}));
}

TEST_F(CustomerRecord, KeyChangeAndIssueWriteTheSectorTrailer)
{
    double serial = 0, arg13 = 0;
    // For operation 3 the first value is the sector whose trailer is written.
    std::array<double, 6> v = {33, 0, 0, 0, 0, 0};
    auto card4k = insert<MifareCard>(true);
    EXPECT_EQ(access(3, 0, v, serial, arg13), 1);
    // The new key becomes both key A and key B, with the access bytes FF 07 80 69 between them.
    EXPECT_EQ(Bytes(card4k->blocks[159].begin(), card4k->blocks[159].end()),
              (Bytes{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xFF, 0x07, 0x80, 0x69, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}));
    // Four-block arithmetic would have written 33 * 4 + 3 = 135 instead of 159.
    EXPECT_EQ(card4k->blocks[135], (std::array<std::uint8_t, 16>{}));
    v[0] = 40;
    EXPECT_EQ(access(3, 0, v, serial, arg13), -1);

    auto card = insert<MifareCard>();
    std::array<double, 6> issue = {42, 1, 2, 3, 50, 60};
    // For operation 11 arg13 is an input, the sector that receives the new key: 4 * 4 + 3 = 19 is
    // its trailer. The record itself still goes to sector 9.
    arg13 = 4;
    EXPECT_EQ(access(11, 0, issue, serial, arg13), 1);
    EXPECT_DOUBLE_EQ(serial, 0x78563412);
    EXPECT_EQ(card->blocks[19][0], 0xA1);
    EXPECT_EQ(card->blocks[36][5], 42);
}

TEST_F(CustomerRecord, NoReaderMeansNothingHappens)
{
    sim_.model().removeCard();
    // Without its port file the reader cannot be opened, and the call ends with -2 before it gets
    // to a card.
    std::filesystem::remove(dir_ / "ports" / "COM3");
    double serial = 0, arg13 = 0;
    std::array<double, 6> v{};
    EXPECT_EQ(access(1, 0, v, serial, arg13), -2);
}

} // namespace
} // namespace kestrum::test
