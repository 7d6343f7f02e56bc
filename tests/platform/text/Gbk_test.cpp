/*
 * Checks the conversion between Unicode text and GBK bytes and the helpers that fit text to a
 * width counted in bytes. Characters that GBK lacks turn into a question mark, and bytes that
 * don't decode turn into the Unicode replacement character. The width helpers build on the same
 * byte counts: a Chinese character takes two bytes and is kept whole or dropped.
 */
#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

namespace {

const QChar kRepl(QChar::ReplacementCharacter);

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(Gbk, EncodesAndDecodesChineseAsciiAndEuro)
{
    const QString text = u("Ab1 中文（洗衣）€￥");
    const QByteArray bytes = gbk::fromUnicode(text);
    // Four ASCII bytes and then the two bytes of 中.
    EXPECT_EQ(bytes.left(6), QByteArray("Ab1 \xD6\xD0"));
    EXPECT_EQ(gbk::toUnicode(bytes), text);
    // The euro sign is the single byte 0x80 here, which is why it counts as one in the byte length
    // test.
    EXPECT_EQ(gbk::fromUnicode(u("€")), QByteArray("\x80"));
    EXPECT_TRUE(gbk::fromUnicode(QString()).isEmpty());
    EXPECT_TRUE(gbk::toUnicode(QByteArray()).isEmpty());
}

TEST(Gbk, CharacterOutsideGbkBecomesQuestionMark)
{
    EXPECT_EQ(gbk::fromUnicode(u("a😀b")), QByteArray("a?b")); // surrogate pair: one '?'
    EXPECT_EQ(gbk::fromUnicode(u("aกb中")), QByteArray("a?b\xD6\xD0"));
    QString lone = u("x");
    lone.append(QChar(0xD800)); // lone high surrogate at the end
    EXPECT_EQ(gbk::fromUnicode(lone), QByteArray("x?"));
    // The unpaired surrogate now has a normal character after it, which must not be swallowed as
    // its other half.
    lone.append(u("y"));
    EXPECT_EQ(gbk::fromUnicode(lone), QByteArray("x?y"));
}

TEST(Gbk, MalformedBytesDecodeWithReplacement)
{
    struct Case {
        const char* name;
        QByteArray in;
        QString out;
    };
    // A bad lead byte gives one replacement and the byte after it is decoded afresh: a space can't
    // be a second byte, so it survives. The literal with \xFF is split to keep C out of the hex
    // escape, and the NUL case passes its length because the text goes on after the NUL.
    const Case cases[] = {
        {"lone lead byte at end", QByteArray("A\xD6"), u("A") + kRepl},
        {"lead byte before ASCII keeps the ASCII", QByteArray("\x81 B"), kRepl + u(" B")},
        {"byte never valid",
         QByteArray("\xFF"
                    "C"),
         kRepl + u("C")},
        {"good, bad, good", QByteArray("\xD6\xD0\xFF\xCE\xC4"), u("中") + kRepl + u("文")},
        {"embedded NUL is a character", QByteArray("a\0b", 3), QString(u("a")) + QChar(0) + u("b")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gbk::toUnicode(c.in), c.out) << c.name;
}

TEST(Gbk, DecodingStopsAtTheGivenLength)
{
    const QByteArray bytes("\xD6\xD0\xCE\xC4"); // 中文
    // Three bytes cut 文 in half: 中 decodes and the leftover lead byte becomes a replacement.
    EXPECT_EQ(gbk::toUnicode(bytes.constData(), 3), u("中") + kRepl);
    EXPECT_EQ(gbk::toUnicode(bytes.constData(), 1), QString(kRepl));
    EXPECT_TRUE(gbk::toUnicode(bytes.constData(), 0).isEmpty());
    EXPECT_TRUE(gbk::toUnicode(nullptr, 5).isEmpty());
}

TEST(Gbk, ByteLengthCountsDoubleByteCharacters)
{
    EXPECT_EQ(gbk::byteLength(u("a中€")), 4);
    // Three Chinese characters make 6 bytes and the ASCII rest, with its space, makes 5.
    EXPECT_EQ(gbk::byteLength(u("洗衣店 No.1")), 11);
    EXPECT_EQ(gbk::byteLength(QString()), 0);
}

TEST(Gbk, WidthHelpersNeverSplitADoubleByteCharacter)
{
    struct Case {
        const char* text;
        int width;
        QByteArray right; // padRight
        QByteArray left;  // padLeft
        QByteArray copy;  // copyBytes
    };
    // For 中文 in width 3 only 中 fits, and one space fills the byte that half of 文 would have taken.
    // copyBytes cuts the same way but adds no padding, so in width 1 a lone 中 gives nothing where
    // the pad helpers give a space.
    const Case cases[] = {
        {"abc", 5, "abc  ", "  abc", "abc"},
        {"abcdef", 4, "abcd", "abcd", "abcd"},
        {"中文", 4, "\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4"},
        {"中文", 3, "\xD6\xD0 ", " \xD6\xD0", "\xD6\xD0"},
        {"a中文", 4, "a\xD6\xD0 ", " a\xD6\xD0", "a\xD6\xD0"},
        {"a中文", 2, "a ", " a", "a"},
        {"中", 1, " ", " ", ""},
        {"", 3, "   ", "   ", ""},
        {"中文", 0, "", "", ""},
        {"中文", -2, "", "", ""},
    };
    for (const Case& c : cases) {
        const QString text = u(c.text);
        EXPECT_EQ(gbk::padRight(text, c.width), c.right) << c.text << " / " << c.width;
        EXPECT_EQ(gbk::padLeft(text, c.width), c.left) << c.text << " / " << c.width;
        EXPECT_EQ(gbk::copyBytes(text, c.width), c.copy) << c.text << " / " << c.width;
        // A zero or negative width gives empty results, so a negative one could never equal the
        // resulting length.
        if (c.width > 0) {
            EXPECT_EQ(gbk::byteLength(gbk::fitRight(text, c.width)), c.width);
            EXPECT_EQ(gbk::byteLength(gbk::fitLeft(text, c.width)), c.width);
        }
    }
    EXPECT_EQ(gbk::fitRight(u("中文"), 3), u("中 "));
}

TEST(Gbk, CutsOfRawBytesFollowLeadBytes)
{
    // "中" then a lead byte without its partner: the dangling byte counts as one.
    const QByteArray bytes("\xD6\xD0\xD6");
    EXPECT_EQ(gbk::safePrefixLength(bytes, 3), 3);
    EXPECT_EQ(gbk::safePrefixLength(bytes, 2), 2);
    // One byte would be half of 中, so nothing may be kept. In the next line the limit of 2 falls
    // inside the character after the a, which leaves 1.
    EXPECT_EQ(gbk::safePrefixLength(bytes, 1), 0);
    EXPECT_EQ(gbk::safePrefixLength(QByteArray("a\xD6\xD0"), 2), 1);
    EXPECT_EQ(gbk::padRight(QByteArray("a\xD6\xD0"), 2, '*'), QByteArray("a*"));
}

} // namespace
