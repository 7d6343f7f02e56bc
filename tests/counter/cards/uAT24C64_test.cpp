// The handheld memory card: its two images and the routines that read and
// write it through libkestrum.so on the reader simulator's AT24C64 model.

#include "counter/cards/uAT24C64.h"
#include "tests/counter/cards/memory_card_rig.h"
#include "tests/support/ScriptedDialogs.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace counter;
using testsupport::MemoryCardRig;

namespace {

// simplified() turns line breaks and runs of blanks into single spaces, and replace() then drops
// those, so a dump may be wrapped and spaced freely. A file that doesn't open records a failure
// without stopping the test and yields no bytes, so the comparison that follows fails as well.
QByteArray golden(const char* name)
{
    QFile f(QStringLiteral(READERSIM_CARDS_DIR "/../../../counter/members/golden/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QByteArray::fromHex(f.readAll().simplified().replace(' ', ""));
}

// Makes a deep copy, so the result is a snapshot that later card writes don't change. Nothing
// checks the range: at + n must stay within the vector.
QByteArray memory(const std::vector<std::uint8_t>& m, int at, int n)
{
    return QByteArray(reinterpret_cast<const char*>(m.data()) + at, n);
}

TEST(AT24C64Layout, AddressesAreSumsOfTheWidthTable)
{
    // The header entries checked here lie ten bytes apart from address 32, which gives 32, 42 and
    // 52. Entry 7 must land on the count address, so a changed width ahead of it shows up here.
    const TCardLayout& l = InitCardLayout();
    EXPECT_EQ(l.RecordLength, 59);
    EXPECT_EQ(l.HeaderAddress(0), 32);
    EXPECT_EQ(l.HeaderAddress(1), 42);
    EXPECT_EQ(l.HeaderAddress(2), 52);
    EXPECT_EQ(l.HeaderAddress(7), at24c64::kCountAddress);
    // Records count from 1 and follow each other without gaps: record n starts at 148 + 59 * (n -
    // 1), so record 3 starts at 266. In 8192 bytes that leaves room for 8044 / 59 = 136 whole
    // records; a 137th would end at 8231.
    EXPECT_EQ(l.RecordAddress(1), 148);
    EXPECT_EQ(l.RecordAddress(3), 148 + 118);
    EXPECT_EQ(at24c64::MaxRecords(), 136);
}

TEST(AT24C64Layout, NumbersTextsAndPadding)
{
    // Numbers are stored high byte first: 01 02 is 1 * 256 + 2 = 258. The FF FF row catches bytes
    // taken as signed char, which would be sign-extended and miss 65535.
    struct Case {
        const char* name;
        QByteArray bytes;
        std::uint32_t number;
    } cases[] = {{"sequence 258", QByteArray("\x01\x02", 2), 258},
                 {"five records", QByteArray("\x00\x05", 2), 5},
                 {"256 records", QByteArray("\x01\x00", 2), 256},
                 {"high bytes unsigned", QByteArray("\xFF\xFF", 2), 65535}};
    for (const Case& c : cases)
        EXPECT_EQ(BytesToNumber(c.bytes), c.number) << c.name;
    // The start position counts from 1, so position 2 with length 3 picks "bcd". In PadText the
    // last argument chooses the side: 0 fills blanks on the right, 1 on the left. A text longer
    // than the width keeps its first characters.
    EXPECT_EQ(BytesToText(QByteArray("abcdef"), 2, 3), QStringLiteral("bcd"));
    EXPECT_EQ(PadText(QStringLiteral("12.5"), 6, 0), QStringLiteral("12.5  "));
    EXPECT_EQ(PadText(QStringLiteral("12.5"), 6, 1), QStringLiteral("  12.5"));
    EXPECT_EQ(PadText(QStringLiteral("1234567"), 4, 0), QStringLiteral("1234"));
}

TEST(AT24C64Layout, BlacklistImageMatchesGoldenBytes)
{
    const QStringList seven = {QStringLiteral("D0001"),       QStringLiteral("D0002"), QStringLiteral("C000003"),
                               QStringLiteral("12345678901"), QStringLiteral("E5"),    QStringLiteral("F6"),
                               QStringLiteral("0000000007")};
    // The image is an 8-byte head followed by 200 slots of 10 bytes, hence 2008. Seven numbers end
    // at byte 78, so the 120 golden bytes also cover some empty slots.
    const QByteArray image = BlacklistImage(seven);
    ASSERT_EQ(image.size(), 2008);
    // The golden file holds the first 120 bytes; the rest must stay zero.
    EXPECT_EQ(image.left(120).toHex(' '), golden("blacklist-7.hex").toHex(' '));
    EXPECT_EQ(image.mid(120), QByteArray(2008 - 120, '\0'));

    // With 250 numbers the image stops at 200: the count text at offset 2 says 200, and the last
    // slot, at 8 + 10 * 199 = 1998, holds N0199. N0200 and later are dropped without an error.
    QStringList many;
    for (int i = 0; i < 250; ++i)
        many << QStringLiteral("N%1").arg(i, 4, 10, QLatin1Char('0'));
    const QByteArray full = BlacklistImage(many);
    EXPECT_EQ(full.mid(2, 6), QByteArray("200\0\0\0", 6));
    EXPECT_EQ(full.mid(8 + 10 * 199, 10), QByteArray("N0199\0\0\0\0\0", 10));
}

TEST(AT24C64Layout, RecordDecodesByTheOffsetTable)
{
    std::vector<std::uint8_t> mem(8192, 0xFF);
    testsupport::putTerminalImage(mem, "10.00", "0", "3.5",
                                  {{258, '2', "C0001", "202512160915", "-5.00", "95.00", "20.5", "12"}});
    QByteArray bytes = memory(mem, 148, 59);
    bytes[27 + 5] = '\0'; // control bytes around a field are trimmed too
    const TTerminalRecord r = DecodeRecord(bytes);
    // 258 needs both bytes of the sequence number, so a swapped byte order would show as 513.
    EXPECT_EQ(r.nSeq, 258u);
    EXPECT_EQ(r.cKind, QLatin1Char('2'));
    EXPECT_EQ(r.sCardNo, QStringLiteral("C0001"));
    EXPECT_EQ(r.sTime, QStringLiteral("202512160915"));
    EXPECT_EQ(r.sAmount, QStringLiteral("-5.00"));
    EXPECT_EQ(r.sPrincipal, QStringLiteral("95.00"));
    EXPECT_EQ(r.sBonus, QStringLiteral("20.5"));
    EXPECT_EQ(r.sCounter, QStringLiteral("12"));
}

// The dialogs are declared before the rig, so they are in place before it starts and outlive it. A
// rig that fails to start ends the test in SetUp, before the body runs.
class AT24C64Card : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.start()) << rig.sim.errorText(); }
    testsupport::ScriptedDialogs dialogs;
    MemoryCardRig rig;
    static constexpr int P = MemoryCardRig::kPort, B = MemoryCardRig::kBaud;
};

TEST_F(AT24C64Card, BlacklistWrittenAndTransactionsReadBack)
{
    auto card = rig.insertMemoryCard();
    const QByteArray image = BlacklistImage({QStringLiteral("D0001"), QStringLiteral("D0002")});
    // The image covers 32 to 2039, so bytes 31 and 2040 are its direct neighbours. They must keep
    // their 0xFF, which catches a write that is rounded up or starts too early.
    ASSERT_TRUE(WriteCardBlock(P, B, image, 32));
    EXPECT_EQ(memory(card->memory, 32, 2008), image);
    EXPECT_EQ(card->memory[31], 0xFF);
    EXPECT_EQ(card->memory[2040], 0xFF);

    // The terminal's data goes straight into the simulated memory and takes the place of the
    // blacklist: both start at address 32, so the card carries one or the other.
    testsupport::putTerminalImage(card->memory, "123.45", "50", "",
                                  {{1, '0', "D0001", "202512160915", "5.00", "95", "0", "3"}});
    QByteArray count;
    ASSERT_TRUE(ReadCardBlock(P, B, 132, count, 2));
    EXPECT_EQ(BytesToNumber(count), 1u);
    // The field comes back at its full ten characters with the padding kept, and an empty total
    // reads as ten blanks. Callers have to trim before they convert.
    EXPECT_EQ(ReadCardField(P, B, QStringLiteral("CardTotalConsume"), 32), QStringLiteral("123.45    "));
    EXPECT_EQ(ReadCardField(P, B, QStringLiteral("CashTotalConsume"), 52), QStringLiteral("          "));
    QByteArray record;
    ASSERT_TRUE(ReadCardBlock(P, B, 148, record, 59));
    EXPECT_EQ(DecodeRecord(record).sCardNo, QStringLiteral("D0001"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(AT24C64Card, ClearingTheCounterLeavesTheRecords)
{
    auto card = rig.insertMemoryCard();
    testsupport::putTerminalImage(card->memory, "1", "2", "3",
                                  {{1, '0', "D0001", "202512160915", "5.00", "95", "0", "3"},
                                   {2, '1', "", "202512160916", "7.00", "0", "0", "0"}});
    const std::vector<std::uint8_t> before = card->memory;
    ASSERT_TRUE(ClearCardCounter(P, B, 132));
    // The whole memory is compared, not just the count, so a stray write anywhere on the card
    // fails the test. Setting the two count bytes to zero is the only change allowed; totals and
    // records stay readable.
    std::vector<std::uint8_t> expected = before;
    expected[132] = expected[133] = 0;
    EXPECT_EQ(card->memory, expected);
}

TEST_F(AT24C64Card, FailuresShowTheirBoxAndChangeNothing)
{
    // No card: a write refuses before writing; a read fails on the read.
    EXPECT_FALSE(WriteCardBlock(P, B, BlacklistImage({}), 32));
    EXPECT_TRUE(dialogs.shown(QStringLiteral("请插入手持机存储卡！")));
    // The preset text proves that a failed read leaves the caller's buffer untouched instead of
    // emptying it.
    QByteArray buffer("kept");
    EXPECT_FALSE(ReadCardBlock(P, B, 132, buffer, 2));
    EXPECT_EQ(buffer, QByteArray("kept"));
    EXPECT_TRUE(dialogs.shown(QStringLiteral("读卡失败1！")));
    // Starts as true so that the false below can only come from the call. The flag is what tells a
    // failed read from a field, since the returned text is merely empty.
    bool ok = true;
    EXPECT_EQ(ReadCardField(P, B, QStringLiteral("CardTotalIncome"), 42, &ok), QString());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(dialogs.shown(QStringLiteral("读卡失败！")));

    // A port that does not open.
    dialogs.messages.clear();
    EXPECT_FALSE(ClearCardCounter(7, B, 132));
    // The complete list is compared: a port that doesn't open must give one box, with no second
    // message from the steps after it.
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("端口打开失败！")});
    EXPECT_EQ(dialogs.messages.front().caption, QStringLiteral("数据信息"));
}

} // namespace
