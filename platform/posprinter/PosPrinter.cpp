#include "platform/posprinter/PosPrinter.h"

#include "platform/ports/PortTarget.h"

#include <QImage>

namespace posprinter {

namespace {

// A printer that is off or out of paper stops taking bytes; the counter
// must not hang on it.
constexpr int kTimeoutMs = 3000;

class PortSink final : public Sink {
public:
    Result send(const QString& target, const QByteArray& job) override
    {
        return ports::writeTarget(target, job, kTimeoutMs);
    }
};

PortSink portSink;
Sink* installed = &portSink;

void appendWord(QByteArray& out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

} // namespace

Sink& current() { return *installed; }

void install(Sink* sink) { installed = sink ? sink : &portSink; }

void EscPosJob::reset()
{
    bytes_.append("\x1B\x40", 2); // ESC @
    bytes_.append("\x1C\x26", 2); // FS &: double-byte characters in GB code
}

void EscPosJob::downloadImage(const QImage& image)
{
    if (image.isNull())
        return;
    // GS * holds at most 255 x 48 columns of eight dots and 1536 bytes.
    QImage img = image.convertToFormat(QImage::Format_Grayscale8);
    if (img.width() > 384 || img.height() > 256)
        img = img.scaled(384, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int xBytes = (img.width() + 7) / 8;
    const int yBytes = (img.height() + 7) / 8;
    bytes_.append("\x1D\x2A", 2);
    bytes_.append(char(xBytes));
    bytes_.append(char(yBytes));
    // Column by column, each column top to bottom, eight dots a byte.
    for (int x = 0; x < xBytes * 8; ++x)
        for (int yb = 0; yb < yBytes; ++yb) {
            unsigned char b = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int y = yb * 8 + bit;
                if (x < img.width() && y < img.height() && qGray(img.pixel(x, y)) < 128)
                    b |= static_cast<unsigned char>(0x80 >> bit);
            }
            bytes_.append(char(b));
        }
}

void EscPosJob::printImage(int x)
{
    setX(x);
    bytes_.append("\x1D\x2F\x00", 3); // GS / 0: normal size
}

void EscPosJob::text(const QByteArray& gbkText, int widthTimes, int heightTimes)
{
    const int w = qBound(1, widthTimes, 2) - 1;
    const int h = qBound(1, heightTimes, 2) - 1;
    bytes_.append("\x1D\x21", 2);
    bytes_.append(char((w << 4) | h));
    bytes_.append(gbkText);
}

void EscPosJob::barcode39(const QByteArray& data, int x)
{
    setX(x);
    bytes_.append("\x1D\x77\x02", 3); // module width 2
    bytes_.append("\x1D\x68\x32", 3); // 50 dots high
    bytes_.append("\x1D\x48\x00", 3); // no human-readable line
    const QByteArray d = data.left(255);
    bytes_.append("\x1D\x6B\x45", 3); // GS k 69: Code 39, counted data
    bytes_.append(char(d.size()));
    bytes_.append(d);
}

void EscPosJob::feedLine() { bytes_.append('\n'); }

void EscPosJob::cut() { bytes_.append("\x1D\x56\x00", 3); }

void EscPosJob::setX(int x)
{
    bytes_.append("\x1B\x24", 2); // ESC $: absolute position in dots
    appendWord(bytes_, qMax(0, x));
}

} // namespace posprinter
