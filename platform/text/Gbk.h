#pragma once
// GBK (code page 936) at the edges of the program: ini files, card contents,
// receipts, labels, the pole display and the terminal protocol keep their text
// in GBK bytes, while the program works in QString.
//
// Width helpers count GBK bytes (an ASCII character is one byte, a Chinese
// character two) and never split a double-byte character.

#include <QByteArray>
#include <QString>

namespace gbk {

// QString -> GBK bytes. A character GBK cannot hold becomes '?'.
QByteArray fromUnicode(const QString& text);

// GBK bytes -> QString. A malformed or truncated sequence becomes U+FFFD;
// conversion never reads past the given length.
QString toUnicode(const char* data, qsizetype size);
QString toUnicode(const QByteArray& bytes);

// Number of GBK bytes the text takes.
qsizetype byteLength(const QString& text);

// Length of the longest prefix of the GBK bytes that is at most maxBytes long
// and does not end inside a double-byte character.
qsizetype safePrefixLength(const QByteArray& bytes, qsizetype maxBytes);

// At most maxBytes bytes of the text, cut before a double-byte character that
// would not fit whole.
QByteArray copyBytes(const QString& text, qsizetype maxBytes);
QByteArray copyBytes(const QByteArray& bytes, qsizetype maxBytes);

// Exactly width bytes: the text cut as copyBytes does, then filled with blanks
// on the right (padRight) or on the left (padLeft). A cut that would split a
// double-byte character stops before it and the blank takes its place.
QByteArray padRight(const QString& text, qsizetype width, char fill = ' ');
QByteArray padLeft(const QString& text, qsizetype width, char fill = ' ');
QByteArray padRight(const QByteArray& bytes, qsizetype width, char fill = ' ');
QByteArray padLeft(const QByteArray& bytes, qsizetype width, char fill = ' ');

// The same as text: the result takes exactly width GBK bytes.
QString fitRight(const QString& text, qsizetype width);
QString fitLeft(const QString& text, qsizetype width);

} // namespace gbk
