// Member card contents byte by byte: the text layout, the compact Mifare
// layout, the two old contact layouts and the garment tag block.

#include "counter/cards/uCardLayouts.h"
#include "counter/tables/uSystCst_Card.h"
#include "platform/text/Gbk.h"
#include "tests/support/Money.h"

#include <gtest/gtest.h>

using namespace counter;

namespace {

// Both golden tables below are worked out from these values, so a change here means changing them
// too. The registration time has no seconds because the text layout stores minutes; with seconds,
// its round trip would not compare equal.
TtCst_CardRec member()
{
    TtCst_CardRec r;
    r.sCardNo = QStringLiteral("C0001");
    r.nCardType = 2;
    r.cCardCost = Currency::fromInt(10);
    r.cInputCash = Currency::fromDouble(300.5);
    r.cFreeCost = Currency::fromDouble(20.25);
    r.dtValidity = QDateTime(QDate(2026, 12, 31), QTime(0, 0));
    r.sShopNo = QStringLiteral("0001");
    r.sCstNo = QStringLiteral("20251216001");
    r.sCstName = QStringLiteral("张三");
    r.sTel = QStringLiteral("13800138000");
    r.sIDCard = QStringLiteral("A12345");
    r.dtRegDate = QDateTime(QDate(2025, 12, 16), QTime(9, 15));
    r.nValid = 1;
    r.cSumInput = Currency::fromInt(500);
    r.cSumCost = Currency::fromDouble(199.5);
    r.nExchCount = 5;
    r.nValue = 300;
    return r;
}

// Expected bytes from one offset on. Bytes that no entry covers are not checked, so what follows a
// field's closing zero may be anything.
struct Golden {
    int offset;
    QByteArray bytes;
};

const QByteArray kZhangSan = QByteArray::fromHex("D5C5C8FD"); // 张三 in GBK

// Text fields end with a zero byte, which the entries include. Amounts are right-aligned to six
// characters, so 10 is stored as " 10.00". The validity letter at 151 has no closing zero, since
// the next field starts at 152. The points at 198 are a binary number, low byte first: 2C 01 is
// 0x012C = 300.
const std::vector<Golden> kTextLayout = {
    {0, "/"},
    {1, QByteArray("C0001\0", 6)},
    {12, QByteArray("2\0", 2)},
    {17, QByteArray(" 10.00\0", 7)},
    {27, QByteArray("300.50\0", 7)},
    {37, QByteArray(" 20.25\0", 7)},
    {47, QByteArray("2026-12-31 00:00\0", 17)},
    {64, QByteArray("0001\0", 5)},
    {69, QByteArray("20251216001\0", 12)},
    {83, kZhangSan + QByteArray(1, '\0')},
    {94, QByteArray("13800138000\0", 12)},
    {115, QByteArray("A12345\0", 7)},
    {134, QByteArray("2025-12-16 09:15\0", 17)},
    {151, "Y"},
    {152, QByteArray("500.00\0", 7)},
    {162, QByteArray("199.50\0", 7)},
    {172, QByteArray("  0.00\0", 7)},
    {182, QByteArray("  0.00\0", 7)},
    {192, QByteArray("5\0", 2)},
    {198, QByteArray::fromHex("2C010000")},
};

// Here numbers are four bytes with the high byte first, the reverse of the points in the text
// layout, and amounts are in cents: 300.50 is 30050 = 0x7562, and the card cost of 10 at offset 48
// is 1000 = 0x03E8. Dates are plain digits, eight for the validity and fourteen with the time for
// the registration.
const std::vector<Golden> kCompactLayout = {
    {0, ".."},
    {2, QByteArray("C0001\0\0\0\0\0", 10)},
    {12, QByteArray::fromHex("00000002")},
    {16, QByteArray::fromHex("00007562")}, // 300.50
    {20, QByteArray::fromHex("000007E9")}, // 20.25
    {24, QByteArray::fromHex("0000C350")}, // 500.00
    {28, QByteArray::fromHex("00004DEE")}, // 199.50
    {32, QByteArray::fromHex("0000012C")},
    {36, QByteArray::fromHex("00000005")},
    {40, QByteArray(8, '\0')},
    {48, QByteArray::fromHex("000003E8")},
    {52, "0001"},
    {56, "20261231"},
    {64, QByteArray("20251216001\0", 12)},
    {80, kZhangSan + QByteArray(12, '\0')},
    {96, QByteArray("13800138000\0", 12)},
    {112, QByteArray("A12345\0", 7)},
    {130, QByteArray(14, '\0')},
    {144, "20251216091500"},
    {158, QByteArray(2, '\0')},
};

// Hex text makes a mismatch readable. An image that is too short fails as well, because mid() then
// returns fewer bytes than expected.
void expectGolden(const QByteArray& image, const std::vector<Golden>& golden)
{
    for (const Golden& g : golden)
        EXPECT_EQ(image.mid(g.offset, g.bytes.size()).toHex(' '), g.bytes.toHex(' ')) << "at offset " << g.offset;
}

// nRecState, nICCard and nValid are left out: they can differ after a correct round trip, so the
// tests check them separately where they matter.
void expectSameMember(const TtCst_CardRec& a, const TtCst_CardRec& b)
{
    EXPECT_EQ(a.sCardNo, b.sCardNo);
    EXPECT_EQ(a.nCardType, b.nCardType);
    EXPECT_EQ(a.cCardCost, b.cCardCost);
    EXPECT_EQ(a.cInputCash, b.cInputCash);
    EXPECT_EQ(a.cFreeCost, b.cFreeCost);
    EXPECT_EQ(a.cSumInput, b.cSumInput);
    EXPECT_EQ(a.cSumCost, b.cSumCost);
    EXPECT_EQ(a.dtValidity, b.dtValidity);
    EXPECT_EQ(a.dtRegDate, b.dtRegDate);
    EXPECT_EQ(a.sShopNo, b.sShopNo);
    EXPECT_EQ(a.sCstNo, b.sCstNo);
    EXPECT_EQ(a.sCstName, b.sCstName);
    EXPECT_EQ(a.sTel, b.sTel);
    EXPECT_EQ(a.sIDCard, b.sIDCard);
    EXPECT_EQ(a.nExchCount, b.nExchCount);
    EXPECT_EQ(a.nValue, b.nValue);
}

TEST(TextLayout, BytesAndRoundTrip)
{
    QByteArray image;
    ASSERT_TRUE(EncodeTextLayout(member(), image));
    ASSERT_EQ(image.size(), kTextLayoutSize);
    expectGolden(image, kTextLayout);
    TtCst_CardRec back;
    // Preset to another state so that the 1 below proves the decoder sets it.
    back.nRecState = 3;
    ASSERT_EQ(DecodeTextLayout(image, back, 0), 0);
    expectSameMember(back, member());
    EXPECT_EQ(back.nRecState, 1);
    EXPECT_EQ(back.nValid, 1);
    EXPECT_EQ(back.nICCard, 1);
    TtCst_CardRec mifare;
    // The last argument tells where the image came from and ends up in nICCard: 0 gives 1, a
    // contact card, and 2 gives 2, a Mifare card.
    ASSERT_EQ(DecodeTextLayout(image, mifare, 2), 0);
    EXPECT_EQ(mifare.nICCard, 2);
}

TEST(TextLayout, ValidityStatesNoLimitAndWideValues)
{
    TtCst_CardRec r = member();
    // The letter keeps less than the field does: -1 is written as N and reads back as 0.
    r.nValid = -1;
    // A member without an end date is stored as 1899-12-30, the zero day of the old date type, and
    // must read back as an invalid date, not as a card that expired long ago.
    r.dtValidity = QDateTime();
    // The number runs from byte 1 to 11 and the next field starts at 12, so there is no room for a
    // closing zero. The decoder has to stop at the field's width.
    r.sCardNo = QStringLiteral("12345678901"); // fills its 11 bytes
    QByteArray image;
    ASSERT_TRUE(EncodeTextLayout(r, image));
    EXPECT_EQ(image.at(151), 'N');
    EXPECT_EQ(image.mid(47, 17), QByteArray("1899-12-30 00:00\0", 17));
    TtCst_CardRec back;
    ASSERT_EQ(DecodeTextLayout(image, back, 0), 0);
    EXPECT_EQ(back.nValid, 0);
    EXPECT_FALSE(back.dtValidity.isValid());
    EXPECT_EQ(back.sCardNo, QStringLiteral("12345678901"));

    // A number that does not fit its field is not written as a wrong one; a
    // card number cut to 11 bytes would read back as another card.
    for (auto change :
         {+[](TtCst_CardRec& x) { x.cInputCash = Currency::fromDouble(12345678.9); }, +[](TtCst_CardRec& x) { x.nCardType = 123456; },
          +[](TtCst_CardRec& x) { x.nExchCount = 100000; },
          +[](TtCst_CardRec& x) { x.sCardNo = QStringLiteral("123456789012"); }}) {
        // The unary plus turns the lambdas into function pointers of one type, which the braced
        // list needs. The fields are too narrow by little: 12345678.90 takes eleven characters in
        // the ten bytes from 27 to 36, and 100000 fills the six bytes from 192 to 197 without
        // leaving room for its closing zero.
        TtCst_CardRec wide = member();
        change(wide);
        EXPECT_FALSE(EncodeTextLayout(wide, image));
    }
}

TEST(TextLayout, AFieldThatDoesNotConvertEmptiesTheCardNumber)
{
    QByteArray image;
    ASSERT_TRUE(EncodeTextLayout(member(), image));
    // The replacement is as long as the old text, so the other fields stay in place and the amount
    // is the only bad one. The emptied card number keeps a caller that ignores the result from
    // taking the record for a member.
    image.replace(27, 6, "3x0.50");
    TtCst_CardRec back;
    EXPECT_EQ(DecodeTextLayout(image, back, 0), -1);
    EXPECT_TRUE(back.sCardNo.isEmpty());
}

TEST(OldLayouts, NLayoutReadsItsFieldsAndKeepsTheRest)
{
    // Unused bytes are blanks here, not zeros, so the decoder has to trim fields by blanks. The
    // replacement has the length of its text, so the image never grows.
    QByteArray b(kOldLayoutNSize, ' ');
    const auto put = [&](int at, const QByteArray& v) { b.replace(at, v.size(), v); };
    put(0, "N");
    put(1, "N0007");
    put(11, gbk::fromUnicode(QStringLiteral("金卡")));
    put(21, "  88.50");
    put(36, "2019-05-01 10:20:30");
    put(76, "0001");
    put(131, gbk::fromUnicode(QStringLiteral("李四")));
    put(143, "13900001111");
    put(163, "2030-01-01 00:00:00");
    TtCst_CardRec r;
    // This layout has no identity number and no sum spent. The presets show that the decoder
    // leaves such fields as the caller had them.
    r.sIDCard = QStringLiteral("kept");
    r.cSumCost = Currency::fromInt(7);
    ASSERT_EQ(DecodeOldLayoutN(b, r), 0);
    EXPECT_EQ(r.nRecState, 3);
    EXPECT_EQ(r.sCardNo, QStringLiteral("N0007"));
    // The card carries the name of its type instead of a number, so nCardType stays 0 and the
    // caller has to look the type up by name.
    EXPECT_EQ(r.sCardTypeName, QStringLiteral("金卡"));
    EXPECT_EQ(r.cInputCash, 88.5_cy);
    EXPECT_EQ(r.dtRegDate, QDateTime(QDate(2019, 5, 1), QTime(10, 20, 30)));
    EXPECT_EQ(r.dtValidity, QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
    EXPECT_EQ(r.sShopNo, QStringLiteral("0001"));
    EXPECT_EQ(r.sCstName, QStringLiteral("李四"));
    EXPECT_EQ(r.sTel, QStringLiteral("13900001111"));
    EXPECT_EQ(r.nCardType, 0);
    EXPECT_EQ(r.nICCard, 1);
    EXPECT_EQ(r.nValid, 1);
    EXPECT_EQ(r.sIDCard, QStringLiteral("kept"));
    EXPECT_EQ(r.cSumCost, 7_cy);

    // One letter within the amount makes the whole card unreadable; the amount is not cut to the
    // digits before it.
    put(21, "  8x.50");
    EXPECT_EQ(DecodeOldLayoutN(b, r), -1);
}

TEST(OldLayouts, CaretLayoutsCarryTheSumsOnlyWithSmallN)
{
    QByteArray text;
    ASSERT_TRUE(EncodeTextLayout(member(), text));
    // The first 152 bytes are the same as in the text layout. After them this layout has the sum
    // spent first, then the sum paid in, then the exchange count at 172. It has no points, so
    // nValue reads as 0.
    QByteArray b = text.left(152).leftJustified(kOldLayoutCaretSize, '\0');
    b[0] = 'n';
    b.replace(152, 7, QByteArray("199.50\0", 7)); // the sums come in the other order here
    b.replace(162, 7, QByteArray("500.00\0", 7));
    b.replace(172, 2, QByteArray("5\0", 2));
    TtCst_CardRec r;
    ASSERT_EQ(DecodeOldLayoutCaret(b, r, 0), 0);
    EXPECT_EQ(r.nRecState, 4);
    EXPECT_EQ(r.cSumCost, 199.5_cy);
    EXPECT_EQ(r.cSumInput, 500_cy);
    EXPECT_EQ(r.nExchCount, 5);
    EXPECT_EQ(r.nValue, 0);
    EXPECT_EQ(r.sCstName, QStringLiteral("张三"));

    // The bytes from 152 on stay as they were, yet with this mark they must be ignored. The record
    // still holds 199.50 and 5 from the first decode, so the zeros below also prove that the
    // decoder resets these fields rather than keeping them.
    b[0] = '^';
    ASSERT_EQ(DecodeOldLayoutCaret(b, r, 1), 0);
    EXPECT_EQ(r.cSumCost, 0_cy);
    EXPECT_EQ(r.nExchCount, 0);
    EXPECT_EQ(r.nICCard, 2);
}

TEST(CompactLayout, BytesAndRoundTrip)
{
    TtCst_CardRec r = member();
    ASSERT_TRUE(EncodeCompactLayout(r));
    ASSERT_EQ(r.bCompact.size(), kCompactLayoutSize);
    expectGolden(r.bCompact, kCompactLayout);
    // Block numbers count from 1: block 2 is bytes 16 to 31.
    EXPECT_EQ(GetCompactBlock(r, 2), r.bCompact.mid(16, 16));
    // The image is put together again block by block, which is how it travels to and from a Mifare
    // card. Unlike the text decoders, which return 0 when they succeed, the compact decoder works
    // on the record's own bCompact and returns 1.
    TtCst_CardRec back;
    for (int n = 1; n <= kCompactBlockCount; ++n)
        PutCompactBlock(back, n, GetCompactBlock(r, n));
    ASSERT_EQ(DecodeCompactLayout(back), 1);
    expectSameMember(back, member());
    EXPECT_EQ(back.nICCard, 2);
}

// One row of the table: change alters the sample member before encoding, and expect looks at the
// decoded record. Both are plain function pointers, so the lambdas in the rows can't capture
// anything.
struct CompactRow {
    const char* name;
    void (*change)(TtCst_CardRec&);
    void (*expect)(const TtCst_CardRec&);
};

class CompactFields : public testing::TestWithParam<CompactRow> {};

TEST_P(CompactFields, ReadBackAsStored)
{
    TtCst_CardRec r = member();
    GetParam().change(r);
    ASSERT_TRUE(EncodeCompactLayout(r));
    // The fresh record receives nothing but the bytes, so whatever expect finds there was decoded
    // and not left over from the original.
    TtCst_CardRec back;
    back.bCompact = r.bCompact;
    ASSERT_EQ(DecodeCompactLayout(back), 1);
    GetParam().expect(back);
}

// Some rows fix a loss that callers have to live with. Chinese characters take two bytes in GBK,
// so a name of six characters needs twelve bytes and comes back with five characters, ten bytes. A
// customer number of sixteen characters comes back with its first thirteen.
INSTANTIATE_TEST_SUITE_P(
    Table, CompactFields,
    testing::Values(
        CompactRow{"CentsRoundedNotTruncated",
                   [](TtCst_CardRec& r) {
                       // As doubles, 0.29 * 100 is slightly below 29, so cutting it would store 28
                       // cents. 1.005 has half a cent, which must round up to 1.01.
                       r.cInputCash = Currency::fromDouble(0.29);
                       r.cFreeCost = Currency::fromDouble(1.005);
                   },
                   [](const TtCst_CardRec& r) {
                       EXPECT_EQ(r.cInputCash, 0.29_cy);
                       EXPECT_EQ(r.cFreeCost, 1.01_cy);
                   }},
        CompactRow{"SixChineseCharactersReadAsFive",
                   [](TtCst_CardRec& r) { r.sCstName = QStringLiteral("欧阳明月清风"); },
                   [](const TtCst_CardRec& r) { EXPECT_EQ(r.sCstName, QStringLiteral("欧阳明月清")); }},
        CompactRow{"EighteenCharacterId", [](TtCst_CardRec& r) { r.sIDCard = QStringLiteral("11010519491231002X"); },
                   [](const TtCst_CardRec& r) { EXPECT_EQ(r.sIDCard, QStringLiteral("11010519491231002X")); }},
        CompactRow{
            "DatesToTheSecond",
            [](TtCst_CardRec& r) { r.dtRegDate = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)); },
            [](const TtCst_CardRec& r) { EXPECT_EQ(r.dtRegDate, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58))); }},
        CompactRow{"NoLimit", [](TtCst_CardRec& r) { r.dtValidity = QDateTime(); },
                   [](const TtCst_CardRec& r) { EXPECT_FALSE(r.dtValidity.isValid()); }},
        CompactRow{"CustomerNumberReadAsThirteen",
                   [](TtCst_CardRec& r) { r.sCstNo = QStringLiteral("0001251216000123"); },
                   [](const TtCst_CardRec& r) { EXPECT_EQ(r.sCstNo, QStringLiteral("0001251216000")); }}),
    [](const testing::TestParamInfo<CompactRow>& info) { return info.param.name; });

TEST(CompactLayout, RefusesAmountsBeyondItsFieldsAndBadDates)
{
    TtCst_CardRec r = member();
    // This is 3000000000 cents, above 2147483647, the largest signed 32-bit number. The encoder
    // refuses it instead of storing an amount that would read back as negative.
    r.cInputCash = Currency::fromInt(30000000); // beyond 32 bits of cents
    EXPECT_FALSE(EncodeCompactLayout(r));
    r = member();
    r.sCardNo = QStringLiteral("12345678901"); // one more than its 10 bytes
    EXPECT_FALSE(EncodeCompactLayout(r));
    // Ten characters fill bytes 2 to 11 completely, without a closing zero, and are still
    // accepted.
    r.sCardNo = QStringLiteral("1234567890");
    EXPECT_TRUE(EncodeCompactLayout(r));
    r = member();
    ASSERT_TRUE(EncodeCompactLayout(r));
    // Offset 56 is the validity date. A damaged date must fail the decode; taken for a missing
    // one, it would turn the card into one without a limit.
    r.bCompact.replace(56, 8, "2026x231");
    EXPECT_EQ(DecodeCompactLayout(r), -1);
}

TEST(GarmentTag, BlockOneCarriesTheTagNumber)
{
    // The mark "seq" and thirteen characters fill the 16-byte block exactly. A shorter number is
    // filled up with zeros, and a longer one gives an empty result, so a caller has to check for
    // that before writing.
    const QByteArray block = GarmentTagBlock(QStringLiteral("0001234567890"));
    EXPECT_EQ(block, QByteArray("seq0001234567890", 16));
    QString tag = QStringLiteral("x");
    ASSERT_TRUE(GarmentTagOf(block, tag));
    EXPECT_EQ(tag, QStringLiteral("0001234567890"));
    EXPECT_EQ(GarmentTagBlock(QStringLiteral("A-1")), QByteArray("seqA-1").leftJustified(16, '\0'));
    EXPECT_TRUE(GarmentTagBlock(QStringLiteral("00012345678901")).isEmpty()); // 14 characters
    // Without the mark at its start a block is not a tag, so an empty block is reported as none
    // rather than as a tag with an empty number.
    EXPECT_FALSE(GarmentTagOf(QByteArray(16, '\0'), tag));
}

} // namespace
