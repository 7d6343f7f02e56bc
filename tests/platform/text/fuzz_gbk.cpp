// Fuzz target: any bytes decode as GBK without reading past them; the text
// encodes again, stably, and the width helpers never go past their width.
#include "platform/text/Gbk.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype width = data[0] % 41;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString text = gbk::toUnicode(bytes);
    const QByteArray encoded = gbk::fromUnicode(text);
    if (gbk::byteLength(text) != encoded.size())
        std::abort();
    // Encoding what was decoded is stable: its decoding encodes the same.
    if (gbk::fromUnicode(gbk::toUnicode(encoded)) != encoded)
        std::abort();
    const QByteArray cut = gbk::copyBytes(text, width);
    if (cut.size() > width || !encoded.startsWith(cut))
        std::abort();
    if (gbk::padRight(text, width).size() < qMin(width, encoded.size()))
        std::abort();
    const qsizetype safe = gbk::safePrefixLength(bytes, width);
    if (safe < 0 || safe > qMin(width, bytes.size()))
        std::abort();
    return 0;
}
