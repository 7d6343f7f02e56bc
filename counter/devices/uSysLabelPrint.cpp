/*
 * Turns the texts of one label into positioned lines and prints them by one of two paths. Kinds 0
 * to 2 open a device and receive a TSPL job in which each text is a bitmap; kind 3 paints the same
 * layout onto a page for a printer queue. Both paths share the dot coordinates, so a change to the
 * layout moves both outputs. OpenPort comes before PrintLabel for the device kinds, and failures
 * leave their reason in LastError.
 */
#include "counter/devices/uSysLabelPrint.h"

#include "platform/labelprinter/LabelPrinter.h"
#include "platform/printers/Printers.h"
#include "platform/reports/Report.h"
#include "platform/text/Gbk.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <vector>

namespace {

// Distance in dots between the tops of two successive lines.
constexpr int kLineStep = 42;
constexpr int kAreaWidth = 400; // dots
constexpr int kLabelDpi = 203;

struct TextLine {
    QString text;
    int x, y;
    QString typeface;
    int size;
};

// Where each text of a label goes: the barcode at y, then the lines below
// it as the label printer lays them out.
std::vector<TextLine> layout(const TLabelPrint& label, int x, int top, int& barcodeTop)
{
    barcodeTop = top;
    int n = 0;
    // A barcode pushes the texts down by 60 dots and also takes up one line step. With top 30 the
    // first text then sits at 30 + 60 + 42 = 132; without a barcode it sits at 30.
    if (!label.Barcode.isEmpty()) {
        top += 60;
        n = 1;
    }
    std::vector<TextLine> lines;
    const struct {
        const QString* text;
        int x;
        int extra;
        const char* face;
        int size;
    } rows[] = {
        {&label.Name, x, 0, "黑体", 28},     {&label.TagNo, 2, 0, "宋体", 52},     {&label.Count, x, 32, "宋体", 32},
        {&label.Service, x, 32, "宋体", 28}, {&label.TakeDate, x, 42, "宋体", 26},
    };
    // An empty text takes no line, so those after it move up. With a barcode and top 30, TagNo is
    // at 174 below a Name, but at 132 when Name is empty. The extra offset applies to its own row
    // only and does not add up.
    for (const auto& r : rows) {
        if (r.text->isEmpty())
            continue;
        lines.push_back({*r.text, r.x, top + kLineStep * n + r.extra, QString::fromUtf8(r.face), r.size});
        ++n;
    }
    return lines;
}

} // namespace

TLabelPrints::TLabelPrints() = default;

TLabelPrints::~TLabelPrints()
{
    if (Opened)
        ClosePort();
}

QString TLabelPrints::PortName() const
{
    switch (ComType) {
    case 0: return Address == 632 ? QStringLiteral("LPT2") : QStringLiteral("LPT1");
    case 1: return QStringLiteral("COM%1").arg(ComPort + 1);
    case 2: return QStringLiteral("USB1");
    default: return {};
    }
}

int TLabelPrints::OpenPort()
{
    Opened = false;
    LastError.clear();
    if (ComType >= 0 && ComType <= 2) {
        const QString device = labelprinter::resolveDevice(PortName(), ConfiguredDevice);
        // The baud rate matters to the serial kind only; the other kinds pass 0.
        const labelprinter::Result r = labelprinter::current().open(device, ComType == 1 ? Baud : 0);
        if (!r.ok) {
            LastError = r.error;
            return kLabelFailed;
        }
    } else if (ComType == 3) {
        // The queue is only looked up here; the print job itself is started in PrintLabel.
        if (printers::indexOfPrinter(DriverName) == -1 && !printers::isPdfQueue(DriverName)) {
            LastError = DriverName;
            return kLabelFailed;
        }
    }
    // Any other kind opens nothing and counts as open.
    Opened = true;
    return kLabelOk;
}

int TLabelPrints::PrintLabel(const TLabelPrint& label)
{
    int barcodeTop = 0;
    const std::vector<TextLine> lines = layout(label, X, Y, barcodeTop);
    // The label is as long as the stock in the printer: a longer one would
    // run past the gap onto the next label.
    const int length = PaperLength;
    if (ComType == 3) {
        // Converts dots to millimetres at 203 dots per inch: 400 dots are about 50 mm and 260 dots
        // about 32.5 mm.
        const QSizeF page(kAreaWidth * 25.4 / kLabelDpi, length * 25.4 / kLabelDpi);
        const QString reason = printers::printPageJob(
            DriverName, QStringLiteral("label-%1").arg(label.TagNo), kLabelDpi, page,
            [lines, barcode = label.Barcode, barcodeTop, x = X](QPainter& p, QPrinter&) {
                if (!barcode.isEmpty())
                    reports::DrawCode128(p, QRectF(x, barcodeTop, kAreaWidth - 2 * x, 40), barcode);
                for (const TextLine& l : lines) {
                    QFont f(labelprinter::typefaceFor(l.typeface));
                    f.setPixelSize(l.size);
                    p.setFont(f);
                    // drawText expects the baseline, while the layout gives the top of the line,
                    // so the font's ascent is added.
                    p.drawText(l.x, l.y + QFontMetrics(f).ascent(), l.text);
                }
            });
        if (!reason.isEmpty()) {
            LastError = reason;
            return kLabelFailed;
        }
        return kLabelOk;
    }
    if (ComType < 0 || ComType > 3)
        return kLabelOk; // no connection: nothing to send to
    // The size, gap and clear commands precede the drawing commands, and print comes last, because
    // TSPL draws into an image buffer that print then puts on paper.
    labelprinter::TsplJob job;
    job.size(kAreaWidth, length);
    job.gap(2);
    job.cls();
    if (!label.Barcode.isEmpty())
        job.barcode128(X, barcodeTop, 40, 2, 4, gbk::fromUnicode(label.Barcode));
    for (const TextLine& l : lines)
        job.bitmap(l.x, l.y, labelprinter::textImage(l.text, labelprinter::typefaceFor(l.typeface), l.size));
    job.print(1, 1);
    const labelprinter::Result r = labelprinter::current().write(job.bytes());
    if (!r.ok) {
        LastError = r.error;
        return kLabelFailed;
    }
    return kLabelOk;
}

void TLabelPrints::ClosePort()
{
    // Only kinds 0 to 2 opened a device, so only they close one. ComType must therefore not change
    // between OpenPort and ClosePort.
    if (ComType >= 0 && ComType <= 2)
        labelprinter::current().close();
    Opened = false;
}
