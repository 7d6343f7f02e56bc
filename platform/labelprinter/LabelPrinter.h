#pragma once
// Label printers that take TSPL commands, on a parallel, serial or USB port,
// or wherever the shop's [Ports] mapping sends the port (a TCP printer, a file).
// Text is drawn into a bitmap here, so any TrueType face (Chinese included)
// prints whatever fonts the printer holds. Tests install a port that gathers
// every byte instead.

#include <QByteArray>
#include <QString>

class QImage;

namespace labelprinter {

struct Result {
    bool ok = false;
    QString error;
};

// The target a label port name stands for: the configured one when set (a
// device file, or a TCP printer or file as ports::resolveTarget takes them),
// else LPTn and COMn as the drawer maps them and USBn as the n-th USB
// printer (/dev/usb/lp{n-1}). Empty for an unknown name.
QString resolveDevice(const QString& port, const QString& configured);

// The connection to the printer; one at a time.
class Port {
public:
    virtual ~Port() = default;
    // baud > 0 opens a device file as a serial line at that rate. A TCP
    // printer or a file is reached at each write, through the port layer.
    virtual Result open(const QString& device, int baud) = 0;
    virtual Result write(const QByteArray& bytes) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

// The port in force; nullptr restores the device port.
Port& current();
void install(Port* port);

// TSPL commands of one label, in the order they are called.
class TsplJob {
public:
    // SIZE in millimetres of the label (dots / 8 at 203 dpi) and the gap.
    void size(int widthDots, int heightDots);
    void gap(int gapMm);
    void cls();
    // A Code 128 barcode without a human-readable line.
    void barcode128(int x, int y, int height, int narrow, int wide, const QByteArray& data);
    // A black-and-white picture (BITMAP, overwrite mode).
    void bitmap(int x, int y, const QImage& image);
    void print(int sets, int copies);
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// A typeface the label names ("黑体", "宋体") on this system: the CJK face
// the fonts package installs.
QString typefaceFor(const QString& name);
// The text in black on white, sizeDots high, trimmed to its width.
QImage textImage(const QString& text, const QString& typeface, int sizeDots);

} // namespace labelprinter
