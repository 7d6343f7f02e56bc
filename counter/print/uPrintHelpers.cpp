/*
 * Draws Code 39 barcodes with a QPainter and cuts GBK text into printable pieces. DrawCode39 stars
 * the text, centres it and draws it character by character, each one starting at the x the
 * previous one returned. The text half works on GBK bytes, since those are what columns count:
 * WrapParts falls back on WrapText, which takes pieces from CutWrapPiece until nothing is left.
 */
#include "counter/print/uPrintHelpers.h"

#include "platform/text/Gbk.h"

#include <QPainter>
#include <QPen>

#include <array>
#include <utility>

namespace {

// The Code 39 table in its published form: the nine elements as printed,
// bar, space, bar, ... bar; 1 for a wide element.
constexpr std::array<std::pair<char, const char*>, 40> kCode39 = {{
    {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"}, {'4', "000110001"},
    {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"}, {'8', "100100100"}, {'9', "001100100"},
    {'A', "100001001"}, {'B', "001001001"}, {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"},
    {'F', "001011000"}, {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
    {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"}, {'O', "100010010"},
    {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"}, {'S', "001000110"}, {'T', "000010110"},
    {'U', "110000001"}, {'V', "011000001"}, {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"},
    {'Z', "011010000"}, {'-', "010000101"}, {'%', "000101010"}, {'$', "010101000"}, {'*', "010010100"},
}};

constexpr int kNarrow = 2;
constexpr int kWide = 4;
// A character has six narrow and three wide elements: 6 * 2 + 3 * 4 = 24 pixels. BarcodeLeft
// centres by this figure, so it must agree with what DrawCode39Char draws.
constexpr int kCharWidth = 6 * kNarrow + 3 * kWide;
constexpr int kGap = 2;

} // namespace

// Regroups the printed order into bars first, then spaces. "0" is stored as 000110100: positions
// 0, 2, 4, 6, 8 give the bars 00110, the odd ones the spaces 0100, together 001100100.
QString Code39Pattern(QChar c)
{
    for (const auto& [ch, printed] : kCode39) {
        if (QChar(QLatin1Char(ch)) != c)
            continue;
        QString bars, spaces;
        for (int i = 0; i < 9; ++i)
            (i % 2 == 0 ? bars : spaces) += QLatin1Char(printed[i]);
        return bars + spaces;
    }
    return {};
}

int Code39Width(int characters) { return characters <= 0 ? 0 : kCharWidth * characters + kGap * (characters - 1); }

// The star marks start and stop in Code 39, so one inside the text is dropped although the table
// holds it: "ab*1" becomes *AB1*.
QString Code39Text(const QString& text)
{
    // Order numbers are prefix and digits; a character the symbology cannot
    // carry is left out rather than drawn as something else.
    QString out = QStringLiteral("*");
    for (const QChar c : text.toUpper())
        if (c != u'*' && !Code39Pattern(c).isEmpty())
            out += c;
    return out + u'*';
}

int BarcodeLeft(const QString& starred, int pageWidth)
{
    const int width = Code39Width(int(starred.size()));
    return width >= pageWidth ? 0 : (pageWidth - width) / 2;
}

int DrawCode39Char(QPainter& painter, int x, int top, const QString& pattern)
{
    // An empty pattern draws nothing and leaves x where it was, without a gap.
    if (pattern.size() != 9)
        return x;
    for (int element = 0; element < 9; ++element) {
        const bool bar = element % 2 == 0;
        // Undoes the regrouping: element 2 is the second bar, pattern[1], and element 3 the second
        // space, pattern[6].
        const QChar wide = bar ? pattern[element / 2] : pattern[5 + element / 2];
        painter.setPen(QPen(bar ? Qt::black : Qt::white, 1));
        const int w = wide == u'1' ? kWide : kNarrow;
        for (int i = 0; i < w; ++i) {
            // x moves before the line is drawn, so a character starting at 10 covers 11 to 34 and
            // the next one starts from 36.
            ++x;
            painter.drawLine(x, top, x, top + kCode39BarHeight);
        }
    }
    return x + kGap;
}

void DrawCode39(QPainter& painter, const QString& text, int top, int pageWidth)
{
    const QString starred = Code39Text(text);
    int x = BarcodeLeft(starred, pageWidth);
    for (const QChar c : starred)
        x = DrawCode39Char(painter, x, top, Code39Pattern(c));
    painter.setPen(QPen(Qt::black, 1));
}

// Spaces and control bytes below 0x21 count in neither group.
TextByteCount CountTextBytes(const QByteArray& bytes)
{
    TextByteCount count;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x21 && b <= 0x7E)
            ++count.low;
        else if (b >= 0x7F)
            ++count.high;
    }
    return count;
}

QByteArray CutWrapPiece(const QByteArray& bytes, int n, int* length)
{
    // Walk the characters: a GBK trail byte may lie below 0x7F, so counting
    // high bytes alone could still end a piece inside a character.
    qsizetype cut = gbk::safePrefixLength(bytes, qMax(n, 0));
    // With n = 1 and a double-byte character in front, a one-byte prefix is 0 and a two-byte one
    // is 2, so both bytes are taken. Otherwise one byte goes; a cut of 0 would keep WrapText
    // looping for ever.
    if (cut == 0 && !bytes.isEmpty()) // n below one character: take the first one whole
        cut = gbk::safePrefixLength(bytes, 2) == 2 && gbk::safePrefixLength(bytes, 1) == 0 ? 2 : 1;
    if (length)
        *length = int(cut);
    return bytes.left(cut);
}

// Three Chinese characters, 6 bytes, at n = 5 give a piece of 4 bytes and one of 2.
QStringList WrapText(const QString& text, int n)
{
    QStringList pieces;
    QByteArray rest = gbk::fromUnicode(text);
    while (!rest.isEmpty()) {
        int length = 0;
        pieces << gbk::toUnicode(CutWrapPiece(rest, n, &length));
        rest.remove(0, length);
    }
    return pieces;
}

// Fills lines greedily: at n = 30, parts of 12, 14 and 10 bytes give a piece of 26 and one of 10.
// Empty parts are passed over.
QStringList WrapParts(const QStringList& parts, int n)
{
    QStringList pieces;
    QString line;
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        if (gbk::byteLength(line + part) <= qsizetype(n)) {
            line += part;
            continue;
        }
        if (!line.isEmpty())
            pieces << line;
        line.clear();
        if (gbk::byteLength(part) <= qsizetype(n)) {
            line = part;
            continue;
        }
        QStringList cut = WrapText(part, n);
        // The tail of a cut part stays open as the current line, so the next part may still join
        // it.
        line = cut.takeLast();
        pieces << cut;
    }
    if (!line.isEmpty())
        pieces << line;
    return pieces;
}

int NameCutLength(const QString& name)
{
    const QByteArray bytes = gbk::fromUnicode(name);
    // Under ten bytes there is nothing to cut, so the full width applies.
    if (bytes.size() < 10)
        return 10;
    return gbk::safePrefixLength(bytes, 10) == 9 ? 9 : 10;
}
