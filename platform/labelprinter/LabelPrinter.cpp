/*
 * Builds the bytes of a TSPL label and carries bytes to the printer. TsplJob appends each command
 * to one buffer; text enters it as a picture, drawn by textImage and packed to one bit per dot by
 * bitmap(). DevicePort chooses one of three routes when opened: a target kept for the port layer,
 * a serial line, or a plain descriptor. Its close() clears all three, so at most one is ever set,
 * and writeNow uses the one it finds.
 */
#include "platform/labelprinter/LabelPrinter.h"

#include "platform/drawer/Drawer.h"
#include "platform/fdio/FdWrite.h"
#include "platform/offthread/OffThread.h"
#include "platform/ports/PortTarget.h"
#include "platform/serial/SerialPort.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace labelprinter {

namespace {

constexpr int kTimeoutMs = 3000;

class DevicePort final : public Port {
public:
    ~DevicePort() override { close(); }
    Result open(const QString& device, int baud) override
    {
        // Drops what an earlier open left, so a second open neither leaks the descriptor nor sets
        // two routes; a failed open therefore leaves the port closed.
        close();
        if (device.isEmpty())
            return {false, QStringLiteral("no device for this port")};
        if (!ports::isDeviceFile(device)) {
            // Nothing is contacted yet and baud plays no part: a TCP printer that is switched off
            // opens well here, counts as open, and fails at the write.
            target_ = device;
            return {true, {}};
        }
        if (baud > 0) {
            serial_ = serial::createPort();
            if (!serial_->open(device, baud)) {
                // Fetched before reset() destroys the object that gives the text.
                const QString why = serial_->errorString();
                serial_.reset();
                return {false, why};
            }
            return {true, {}};
        }
        const QByteArray path = QFile::encodeName(device);
        fd_ = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            return {false, fdio::systemError(device, errno)};
        device_ = device;
        return {true, {}};
    }
    Result write(const QByteArray& bytes) override
    {
        // A printer that stops taking bytes holds the worker, not the window.
        Result r;
        // Capturing by reference holds because run returns only once the work has ended.
        // ports::writeTarget calls run again, but off the window's thread that just does the work
        // in place.
        offthread::run([&] { r = writeNow(bytes); });
        return r;
    }
    Result writeNow(const QByteArray& bytes)
    {
        if (!target_.isEmpty()) {
            const ports::Result r = ports::writeTarget(target_, bytes, kTimeoutMs);
            return {r.ok, r.error};
        }
        if (serial_) {
            if (!serial_->write(bytes, std::chrono::milliseconds(kTimeoutMs)))
                return {false, serial_->errorString()};
            return {true, {}};
        }
        if (fd_ < 0)
            return {false, QStringLiteral("port not open")};
        if (const int err = fdio::writeAll(fd_, bytes, std::chrono::milliseconds(kTimeoutMs)))
            return {false, fdio::systemError(device_, err)};
        return {true, {}};
    }
    void close() override
    {
        if (serial_) {
            serial_->close();
            serial_.reset();
        }
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        target_.clear();
    }
    bool isOpen() const override { return serial_ || fd_ >= 0 || !target_.isEmpty(); }

private:
    std::unique_ptr<serial::Port> serial_;
    int fd_ = -1;
    QString device_;
    QString target_; // a TCP printer or a file
};

DevicePort devicePort;
Port* installed = &devicePort;

// Six significant digits without trailing zeros: 400 dots / 8 gives 50, 100 dots / 8 gives 12.5.
QByteArray mm(double v) { return QByteArray::number(v, 'g', 6); }

} // namespace

QString resolveDevice(const QString& port, const QString& configured)
{
    if (!configured.trimmed().isEmpty())
        return configured.trimmed();
    // One or two digits without a leading zero: usb1 becomes /dev/usb/lp0 and USB12 /dev/usb/lp11,
    // while USB0 and USB100 go on to the drawer's mapping.
    static const QRegularExpression usb(QStringLiteral("^USB([1-9][0-9]?)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = usb.match(port.trimmed());
    if (m.hasMatch())
        return QStringLiteral("/dev/usb/lp%1").arg(m.captured(1).toInt() - 1);
    return drawer::resolveDevice(port, QString());
}

Port& current() { return *installed; }

// The port is not owned: it must stay alive until another one, or nullptr, is installed.
void install(Port* port) { installed = port ? port : &devicePort; }

void TsplJob::size(int widthDots, int heightDots)
{
    bytes_ += "SIZE " + mm(widthDots / 8.0) + " mm," + mm(heightDots / 8.0) + " mm\r\n";
}

void TsplJob::gap(int gapMm) { bytes_ += "GAP " + QByteArray::number(gapMm) + " mm,0 mm\r\n"; }

void TsplJob::cls() { bytes_ += "CLS\r\n"; }

void TsplJob::barcode128(int x, int y, int height, int narrow, int wide, const QByteArray& data)
{
    QByteArray d = data;
    // A quote would end the command's data string early, so AB"12 goes out as AB12.
    d.replace('"', "");
    bytes_ += "BARCODE " + QByteArray::number(x) + ',' + QByteArray::number(y) + ",\"128\"," +
              QByteArray::number(height) + ",0,0," + QByteArray::number(narrow) + ',' + QByteArray::number(wide) +
              ",\"" + d + "\"\r\n";
}

void TsplJob::bitmap(int x, int y, const QImage& image)
{
    if (image.isNull())
        return;
    const QImage img = image.convertToFormat(QImage::Format_Grayscale8);
    // Rounded up to whole bytes: 10 dots take (10 + 7) / 8 = 2 bytes, and the six bits past the
    // edge stay set, so nothing prints there.
    const int widthBytes = (img.width() + 7) / 8;
    bytes_ += "BITMAP " + QByteArray::number(x) + ',' + QByteArray::number(y) + ',' + QByteArray::number(widthBytes) +
              ',' + QByteArray::number(img.height()) + ",0,";
    // A set bit leaves the dot white; a clear bit prints it.
    for (int row = 0; row < img.height(); ++row) {
        const uchar* line = img.constScanLine(row);
        for (int xb = 0; xb < widthBytes; ++xb) {
            unsigned char b = 0xFF;
            for (int bit = 0; bit < 8; ++bit) {
                const int px = xb * 8 + bit;
                // The leftmost dot is the highest bit: black in column 0 alone turns 0xFF into
                // 0x7F. Grey 127 still prints, 128 does not.
                if (px < img.width() && line[px] < 128)
                    b &= static_cast<unsigned char>(~(0x80 >> bit));
            }
            bytes_.append(char(b));
        }
    }
    bytes_ += "\r\n";
}

void TsplJob::print(int sets, int copies)
{
    bytes_ += "PRINT " + QByteArray::number(sets) + ',' + QByteArray::number(copies) + "\r\n";
}

QString typefaceFor(const QString& name)
{
    Q_UNUSED(name);
    // One CJK face stands in for both the bold sans and the serif face.
    return QStringLiteral("WenQuanYi Zen Hei");
}

QImage textImage(const QString& text, const QString& typeface, int sizeDots)
{
    QFont f(typeface);
    f.setPixelSize(qMax(1, sizeDots));
    const QFontMetrics fm(f);
    // Empty text has no advance; one dot of width keeps the image from being null, which could not
    // be painted on.
    const int w = qMax(1, fm.horizontalAdvance(text));
    QImage img(w, fm.height(), QImage::Format_Grayscale8);
    img.fill(Qt::white);
    QPainter p(&img);
    // Asks for hard glyph edges, since bitmap() cuts every grey to black or white anyway.
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(f);
    p.setPen(Qt::black);
    // drawText takes the baseline, so the ascent brings the top of the text line to the top of the
    // image.
    p.drawText(0, fm.ascent(), text);
    p.end();
    return img;
}

} // namespace labelprinter
