#include "counter/print/uPrintHelpers.h"
#include "platform/text/Gbk.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QString hanzi(int n) { return QString(n, QChar(0x4E2D)); } // 中: two GBK bytes

TEST(Code39, PatternsFollowThePublishedTable)
{
    // Bars first, then spaces, as the published table lists its elements.
    struct Case {
        char c;
        const char* pattern;
    } cases[] = {
        {'0', "001100100"}, {'1', "100010100"}, {'9', "010100100"}, {'A', "100010010"}, {'M', "110000001"},
        {'Z', "011001000"}, {'-', "000111000"}, {'%', "000000111"}, {'$', "000001110"}, {'*', "001101000"},
        {'a', ""},          {'.', ""},          {'/', ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Code39Pattern(QLatin1Char(c.c)), QLatin1String(c.pattern)) << c.c;
    // Every character of the table has three wide elements of nine, two of them bars or none.
    for (const QChar c : QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-%$*")) {
        const QString p = Code39Pattern(c);
        ASSERT_EQ(p.size(), 9) << c.toLatin1();
        EXPECT_EQ(p.count(u'1'), 3) << c.toLatin1();
    }
}

TEST(Code39, WidthAndCentring)
{
    EXPECT_EQ(Code39Width(4), 102); // a two-character order number with its stars
    EXPECT_EQ(BarcodeLeft(QStringLiteral("*12*"), 400), 149);
    EXPECT_EQ(BarcodeLeft(QStringLiteral("*12*"), 102), 0);
    EXPECT_EQ(BarcodeLeft(QStringLiteral("*12*"), 50), 0);
    EXPECT_EQ(Code39Text(QStringLiteral("ab-1.2")), QStringLiteral("*AB-12*"));
}

TEST(Code39, DrawsBarsWhereThePatternSays)
{
    QImage img(200, 70, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        DrawCode39(p, QStringLiteral("12"), 0, 200);
    }
    // Left edge 49; the start character "*" draws a narrow bar (x 50-51), a
    // wide space (52-55), a narrow bar (56-57), a narrow space, a wide bar (60-63).
    auto black = [&](int x) { return qGray(img.pixel(x, 30)) < 128; };
    EXPECT_FALSE(black(49));
    EXPECT_TRUE(black(50));
    EXPECT_TRUE(black(51));
    EXPECT_FALSE(black(52));
    EXPECT_FALSE(black(55));
    EXPECT_TRUE(black(56));
    EXPECT_FALSE(black(58));
    EXPECT_TRUE(black(60));
    EXPECT_TRUE(black(63));
    EXPECT_TRUE(black(50 + 101)); // the stop character's last bar ends at the barcode's width
    EXPECT_FALSE(black(152));
}

TEST(WrapText, PiecesNeverSplitADoubleByteCharacter)
{
    struct Case {
        const char* name;
        QString text;
        int n;
        std::vector<int> pieceBytes;
    } cases[] = {
        {"empty", QString(), 30, {}},
        {"45 single bytes", QString(45, u'x'), 30, {30, 15}},
        {"A then 20 hanzi", QStringLiteral("A") + hanzi(20), 30, {29, 12}},
        {"20 hanzi", hanzi(20), 30, {30, 10}},
        // The first character's trail byte lies below 0x7F: counting high bytes
        // alone would end the piece inside the second character.
        {"GBK trail byte below 0x7F", QString(QChar(0x4E02)) + QChar(0x4E2D), 3, {2, 2}},
        {"width below one character", hanzi(2), 1, {2, 2}},
    };
    for (const Case& c : cases) {
        const QStringList pieces = WrapText(c.text, c.n);
        std::vector<int> bytes;
        for (const QString& p : pieces)
            bytes.push_back(int(gbk::byteLength(p)));
        EXPECT_EQ(bytes, c.pieceBytes) << c.name;
        EXPECT_EQ(pieces.join(QString()), c.text) << c.name;
    }
}

TEST(WrapText, CountsAndNameCuts)
{
    const TextByteCount count = CountTextBytes(gbk::fromUnicode(QStringLiteral("A ") + hanzi(2)));
    EXPECT_EQ(count.low, 1);
    EXPECT_EQ(count.high, 4);
    EXPECT_EQ(NameCutLength(QStringLiteral("A") + hanzi(5)), 9);
    EXPECT_EQ(NameCutLength(hanzi(5) + QStringLiteral("A")), 10);
    EXPECT_EQ(NameCutLength(hanzi(4)), 10);
    EXPECT_EQ(NameCutLength(QString(12, u'x')), 10);
}

} // namespace
