#include "platform/text/Gbk.h"

#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace gbk {
namespace {

const char* utf16Name() { return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE"; }

// One iconv descriptor per direction and thread: a descriptor keeps state and
// must not be shared between threads.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as possible. Returns (size_t)-1 with errno set when it
    // stops early; in and out are advanced past what was converted.
    size_t run(const char*& in, size_t& inLeft, char*& out, size_t& outLeft)
    {
        char* src = const_cast<char*>(in); // iconv does not write the input
        const size_t rc = iconv(cd_, &src, &inLeft, &out, &outLeft);
        in = src;
        return rc;
    }

    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t cd_;
};

Converter& encoder()
{
    thread_local Converter c("GBK", utf16Name());
    return c;
}

Converter& decoder()
{
    thread_local Converter c(utf16Name(), "GBK");
    return c;
}

bool isLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

} // namespace

QByteArray fromUnicode(const QString& text)
{
    QByteArray result;
    if (text.isEmpty())
        return result;
    Converter& cv = encoder();
    if (!cv.valid()) // no GBK in this C library: keep ASCII, mark the rest
    {
        for (QChar ch : text)
            result.append(ch.unicode() < 0x80 ? char(ch.unicode()) : '?');
        return result;
    }
    cv.reset();

    const char* in = reinterpret_cast<const char*>(text.utf16());
    size_t inLeft = size_t(text.size()) * 2;
    result.resize(text.size() * 2 + 16); // GBK never takes more than two bytes per UTF-16 unit
    char* out = result.data();
    size_t outLeft = size_t(result.size());

    while (inLeft > 0) {
        if (cv.run(in, inLeft, out, outLeft) != size_t(-1))
            break;
        if (errno == E2BIG) { // cannot happen with the size above, but stay safe
            const qsizetype used = out - result.data();
            result.resize(result.size() * 2);
            out = result.data() + used;
            outLeft = size_t(result.size() - used);
            continue;
        }
        // EILSEQ: a character GBK lacks or a lone surrogate; EINVAL: a lone
        // high surrogate at the end. Either way one '?' for one character.
        if (outLeft == 0) {
            const qsizetype used = out - result.data();
            result.resize(result.size() + 16);
            out = result.data() + used;
            outLeft = size_t(result.size() - used);
        }
        *out++ = '?';
        --outLeft;
        const char16_t unit = *reinterpret_cast<const char16_t*>(in);
        size_t skip = 2;
        if (QChar::isHighSurrogate(unit) && inLeft >= 4 &&
            QChar::isLowSurrogate(*reinterpret_cast<const char16_t*>(in + 2)))
            skip = 4;
        in += skip;
        inLeft -= skip;
        cv.reset();
    }
    result.resize(out - result.data());
    return result;
}

QString toUnicode(const char* data, qsizetype size)
{
    QString result;
    if (data == nullptr || size <= 0)
        return result;
    Converter& cv = decoder();
    if (!cv.valid()) {
        for (qsizetype i = 0; i < size; ++i) {
            const auto b = static_cast<unsigned char>(data[i]);
            result.append(b < 0x80 ? QChar(b) : QChar(QChar::ReplacementCharacter));
        }
        return result;
    }
    cv.reset();

    // One GBK byte gives at most one UTF-16 unit.
    result.resize(size + 1);
    qsizetype usedBytes = 0;
    char* out = reinterpret_cast<char*>(result.data());
    size_t outLeft = size_t(result.size()) * 2;
    auto grow = [&](qsizetype extraUnits) {
        usedBytes = out - reinterpret_cast<char*>(result.data());
        result.resize(result.size() + extraUnits);
        out = reinterpret_cast<char*>(result.data()) + usedBytes;
        outLeft = size_t(result.size()) * 2 - size_t(usedBytes);
    };
    const char* in = data;
    size_t inLeft = size_t(size);

    while (inLeft > 0) {
        if (cv.run(in, inLeft, out, outLeft) != size_t(-1))
            break;
        if (errno == E2BIG) { // cannot happen with the size above
            grow(result.size());
            continue;
        }
        // EILSEQ: a byte that starts no valid sequence; EINVAL: a double-byte
        // character cut off by the end of the buffer. Replace one byte and go
        // on with the next, so a bad lead byte does not swallow the ASCII
        // character after it.
        if (outLeft < 2)
            grow(8);
        const char16_t repl = QChar::ReplacementCharacter;
        std::memcpy(out, &repl, 2);
        out += 2;
        outLeft -= 2;
        ++in;
        --inLeft;
        cv.reset();
    }
    result.resize((out - reinterpret_cast<char*>(result.data())) / 2);
    return result;
}

QString toUnicode(const QByteArray& bytes) { return toUnicode(bytes.constData(), bytes.size()); }

qsizetype byteLength(const QString& text) { return fromUnicode(text).size(); }

qsizetype safePrefixLength(const QByteArray& bytes, qsizetype maxBytes)
{
    const qsizetype limit = std::min(maxBytes, bytes.size());
    qsizetype pos = 0;
    while (pos < limit) {
        const auto b = static_cast<unsigned char>(bytes[pos]);
        // A lead byte with a byte after it takes two; a lead byte at the very
        // end of the data (malformed) counts as one.
        const qsizetype len = (isLeadByte(b) && pos + 1 < bytes.size()) ? 2 : 1;
        if (pos + len > limit)
            break;
        pos += len;
    }
    return std::max<qsizetype>(pos, 0);
}

QByteArray copyBytes(const QByteArray& bytes, qsizetype maxBytes)
{
    return bytes.left(safePrefixLength(bytes, maxBytes));
}

QByteArray copyBytes(const QString& text, qsizetype maxBytes) { return copyBytes(fromUnicode(text), maxBytes); }

QByteArray padRight(const QByteArray& bytes, qsizetype width, char fill)
{
    if (width <= 0)
        return {};
    QByteArray r = copyBytes(bytes, width);
    r.append(width - r.size(), fill);
    return r;
}

QByteArray padLeft(const QByteArray& bytes, qsizetype width, char fill)
{
    if (width <= 0)
        return {};
    const QByteArray cut = copyBytes(bytes, width);
    return QByteArray(width - cut.size(), fill) + cut;
}

QByteArray padRight(const QString& text, qsizetype width, char fill)
{
    return padRight(fromUnicode(text), width, fill);
}

QByteArray padLeft(const QString& text, qsizetype width, char fill) { return padLeft(fromUnicode(text), width, fill); }

QString fitRight(const QString& text, qsizetype width) { return toUnicode(padRight(text, width)); }

QString fitLeft(const QString& text, qsizetype width) { return toUnicode(padLeft(text, width)); }

} // namespace gbk
