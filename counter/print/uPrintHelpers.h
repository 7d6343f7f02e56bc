#pragma once
// Small routines the receipts rely on: the order number as a Code 39 barcode
// on a page, and cutting GBK text by bytes without splitting a double-byte
// character.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QPainter;

// Bars are this many pixels high.
inline constexpr int kCode39BarHeight = 60;

// Nine characters "0" (narrow) or "1" (wide): the five bars, then the four
// spaces. Empty for a character the table does not hold.
QString Code39Pattern(QChar c);
// Pixels a barcode of n characters (the stars included) takes: 24 per
// character and a gap of 2 between characters.
int Code39Width(int characters);
// The characters DrawCode39 draws for text: "*" + text + "*", letters in
// upper case, characters without a pattern left out.
QString Code39Text(const QString& text);
// Left x of the barcode of starred on a page this wide: centred, rounded
// down, 0 when it does not fit.
int BarcodeLeft(const QString& starred, int pageWidth);
// Draws one character's nine elements from x at top; returns the x after it
// and its gap.
int DrawCode39Char(QPainter& painter, int x, int top, const QString& pattern);
// "*" + text + "*" centred on a page of pageWidth pixels, bars from top to
// top + 60. Leaves the pen black, width 1.
void DrawCode39(QPainter& painter, const QString& text, int top, int pageWidth);

// Bytes of text from 0x21 to 0x7E and from 0x7F to 0xFF.
struct TextByteCount {
    int low = 0;
    int high = 0;
};
TextByteCount CountTextBytes(const QByteArray& bytes);
// The first piece of at most n bytes that ends on a character boundary, and
// its length. Always at least one character when the text is not empty, so a
// wrap always makes progress.
QByteArray CutWrapPiece(const QByteArray& bytes, int n, int* length = nullptr);
// The text in pieces of at most n GBK bytes, in order; empty for empty text.
QStringList WrapText(const QString& text, int n);
// Parts (each a remark such as "保值价(1000.00)") laid into pieces of at most
// n GBK bytes without splitting a part across pieces; only a part longer than
// n on its own is cut, as WrapText cuts.
QStringList WrapParts(const QStringList& parts, int n);
// 9 when the first ten bytes of the name end inside a double-byte character,
// else 10.
int NameCutLength(const QString& name);
