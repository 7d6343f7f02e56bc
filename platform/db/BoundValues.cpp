/*
 * Collects a statement's values as tagged entries in call order, with all their text in one shared
 * buffer. An entry keeps its text's offset, not a pointer, because the buffer may move as later
 * values are added. When allText_ is set, numbers and blobs become text as well, while a null
 * keeps its own kind.
 */
#include "platform/db/BoundValues.h"

#include "platform/types/Currency.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringEncoder>
#include <QStringView>

#include <charconv>
#include <type_traits>

namespace db {

void BoundValues::reserve(size_t count)
{
    values_.reserve(count);
    // Sixteen bytes a value is only a starting size; longer text makes the buffer grow.
    text_.reserve(count * 16);
}

void BoundValues::addNull() { values_.push_back({}); }

void BoundValues::addAscii(const char* s, size_t n)
{
    Value v;
    v.kind = Kind::Text;
    v.offset = text_.size();
    v.size = unsigned(n);
    text_.append(s, n);
    text_.push_back('\0');
    values_.push_back(v);
}

// A number as it is, or, as a server takes it, as its text: the shortest
// that reads back as the same value.
template <class Number>
void BoundValues::addNumber(Number v)
{
    if (!allText_) {
        Value x;
        if constexpr (std::is_floating_point_v<Number>) {
            x.kind = Kind::Real;
            x.real = v;
        } else {
            x.kind = Kind::Int;
            x.integer = v;
        }
        values_.push_back(x);
        return;
    }
    // Room enough for either type: a double's shortest form takes at most 24 characters, a qint64
    // 20. to_chars writes no terminator; addAscii adds it.
    char buf[32];
    addAscii(buf, size_t(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
}

void BoundValues::addInt(qint64 v) { addNumber(v); }

void BoundValues::addReal(double v) { addNumber(v); }

void BoundValues::addText(QStringView s)
{
    const size_t at = text_.size();
    const qsizetype n = s.size();
    const char16_t* const u = s.utf16();
    qsizetype i = 0;
    // ASCII is the same in UTF-8, so such text is narrowed unit by unit without an encoder. An
    // empty string also takes that way and becomes a text of size 0, not a null.
    while (i < n && u[i] < 0x80)
        ++i;
    if (i == n) {
        text_.resize(at + size_t(n) + 1);
        char* out = text_.data() + at;
        for (qsizetype k = 0; k < n; ++k)
            out[k] = char(u[k]);
        out[n] = '\0';
    } else {
        // At most three bytes for each UTF-16 unit (four for a pair of two).
        text_.resize(at + size_t(n) * 3 + 1);
        QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        char* const end = utf8.appendToBuffer(text_.data() + at, s);
        *end = '\0';
        // Gives back the unused room: "é1" reserves 7 bytes, writes 3 and keeps 4 with the
        // terminator, so its size below is 3.
        text_.resize(size_t(end - text_.data()) + 1);
    }
    Value v;
    v.kind = Kind::Text;
    v.offset = at;
    v.size = unsigned(text_.size() - at - 1);
    values_.push_back(v);
}

void BoundValues::addMoney(const Currency& v)
{
    char buf[Currency::kMaxChars];
    addAscii(buf, size_t(v.toChars(buf, 4)));
}

void BoundValues::addDateTime(const QDateTime& dt)
{
    char buf[23];
    if (writeStoredForm(dt, buf))
        addAscii(buf, sizeof buf);
    else
        addText(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

void BoundValues::addBlob(const QByteArray& b)
{
    if (!allText_) {
        Value x;
        x.kind = Kind::Blob;
        x.blob = &b;
        values_.push_back(x);
        return;
    }
    // The server's hex form of bytea.
    static constexpr char kHex[] = "0123456789abcdef";
    Value x;
    x.kind = Kind::Text;
    x.offset = text_.size();
    // Two digits a byte after the two-character prefix: the bytes 4F 0A become \x4f0a, size 6.
    x.size = 2 + unsigned(b.size()) * 2;
    text_.resize(x.offset + x.size + 1);
    char* out = text_.data() + x.offset;
    *out++ = '\\';
    *out++ = 'x';
    for (const char c : b) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = kHex[byte >> 4];
        *out++ = kHex[byte & 0xf];
    }
    *out = '\0';
    values_.push_back(x);
}

bool writeStoredForm(const QDateTime& dt, char* out)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Four digits hold no other year. An invalid date is refused here too, since its year reads as
    // 0.
    if (d.year() < 1 || d.year() > 9999)
        return false;
    // Writes digits from the last position back, which pads with zeros: put(5, 7, 2) sets out[6]
    // to '7' and out[5] to '0'.
    auto put = [&](int pos, int value, int width) {
        for (int i = pos + width - 1; i >= pos; --i, value /= 10)
            out[i] = char('0' + value % 10);
    };
    put(0, d.year(), 4);
    out[4] = '-';
    put(5, d.month(), 2);
    out[7] = '-';
    put(8, d.day(), 2);
    out[10] = ' ';
    put(11, t.hour(), 2);
    out[13] = ':';
    put(14, t.minute(), 2);
    out[16] = ':';
    put(17, t.second(), 2);
    out[19] = '.';
    put(20, t.msec(), 3);
    return true;
}

} // namespace db
