/*
 * Turns report templates, made of bands of elements laid out in millimetres, into painted pages,
 * and reads and writes those templates as JSON. Render walks the bands with a vertical cursor and
 * asks its caller for a new page when a band does not fit, while drawElement paints each element
 * and gets its words from ElementText. RenderImages and Print both go through Render, so preview
 * images and paper share one layout and differ in resolution and in how a page is started. Text
 * and barcode values are looked up in the data set by pipeline name, row and field.
 */
#include "platform/reports/Report.h"

#include "platform/printers/Printers.h"

#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>

#include <zint.h>

#include <cmath>

namespace reports {

namespace {

constexpr int kFormat = 1;
// Used both as the printer's resolution and as Render's scale; if the two differed, millimetres
// would come out at the wrong size on paper.
constexpr double kPrintDpi = 300;

// Leaves out values that FromJson fills in by itself when the key is absent (empty strings, false,
// left alignment), so a default changed there must change here too.
QJsonObject elementJson(const Element& e)
{
    QJsonObject o{{"type", e.type}, {"x", e.x}, {"y", e.y}, {"w", e.w}, {"h", e.h}};
    if (!e.text.isEmpty())
        o["text"] = e.text;
    if (!e.pipeline.isEmpty())
        o["pipeline"] = e.pipeline;
    if (!e.field.isEmpty())
        o["field"] = e.field;
    if (!e.format.isEmpty())
        o["format"] = e.format;
    o["size"] = e.size;
    if (e.bold)
        o["bold"] = true;
    if (e.align != QLatin1String("left"))
        o["align"] = e.align;
    if (e.dotted)
        o["dotted"] = true;
    return o;
}

// Kinds and types outside these lists are refused on loading; the drawing code has no such check
// and would paint an unknown type as text.
const QStringList kBandKinds = {QStringLiteral("title"), QStringLiteral("header"), QStringLiteral("detail"),
                                QStringLiteral("summary")};
const QStringList kElementTypes = {QStringLiteral("label"), QStringLiteral("field"), QStringLiteral("sum"),
                                   QStringLiteral("line"),  QStringLiteral("box"),   QStringLiteral("barcode")};

// An unknown pipeline or a row out of range gives an invalid value, which formatValue turns into
// empty text. RecId is computed as the row number counted from 1, ahead of any column of that
// name.
QVariant fieldValue(const DataSet& data, const QString& pipeline, const QString& field, int row)
{
    const auto it = data.find(pipeline);
    if (it == data.end() || row < 0 || size_t(row) >= it->second.RowCount())
        return {};
    if (field == QLatin1String("RecId"))
        return row + 1;
    return it->second.Value(size_t(row), field);
}

// A format starting with 0 sets the number of decimals by what follows its dot: "0.00" has the dot
// at 1 and size 4, so 3.14159 becomes 3.14, and "0" gives none. Dates take the format as a Qt date
// pattern.
QString formatValue(const QVariant& v, const QString& format)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? dt.toString(format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : format) : QString();
    }
    if (!format.isEmpty() && format.startsWith(QLatin1String("0"))) {
        const qsizetype dot = format.indexOf(u'.');
        const int decimals = dot < 0 ? 0 : int(format.size() - dot - 1);
        return QString::number(v.toDouble(), 'f', decimals);
    }
    // Twelve significant digits hide binary rounding, so 0.1 + 0.2 prints as 0.3.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 12);
    return v.toString();
}

double px(double mm, double dpi) { return mm * dpi / 25.4; }

} // namespace

void DrawCode128(QPainter& p, const QRectF& box, const QString& value)
{
    if (value.isEmpty())
        return;
    zint_symbol* sym = ZBarcode_Create();
    if (!sym)
        return;
    sym->symbology = BARCODE_CODE128;
    sym->show_hrt = 0;
    sym->input_mode = UNICODE_MODE;
    const QByteArray utf8 = value.toUtf8();
    // Results below ZINT_ERROR are success or warnings, and the symbol is still drawn; a value
    // that cannot be encoded leaves the box blank.
    if (ZBarcode_Encode_and_Buffer_Vector(sym, reinterpret_cast<const unsigned char*>(utf8.constData()),
                                          int(utf8.size()), 0) < ZINT_ERROR &&
        sym->vector && sym->vector->width > 0) {
        // A symbol 100 units wide in a box of 270 dots gives sx 2.7 and scale 2: the bars take 200
        // dots with 35 free on each side. In a box of 60 dots the scale stays 0.6 so that the
        // symbol fits. Height is stretched separately to fill the box.
        const double sx = box.width() / sym->vector->width;
        const double sy = box.height() / sym->vector->height;
        // Keep the bars' proportions: narrow to the box or to whole dots.
        const double scale = std::min(sx, std::max(1.0, std::floor(sx)));
        const double left = box.left() + (box.width() - sym->vector->width * scale) / 2;
        for (zint_vector_rect* r = sym->vector->rectangles; r; r = r->next)
            p.fillRect(QRectF(left + r->x * scale, box.top() + r->y * sy, r->width * scale, r->height * sy), Qt::black);
    }
    // Frees the vector and its rectangles too, so it has to come after the drawing loop.
    ZBarcode_Delete(sym);
}

namespace {

void drawElement(QPainter& p, const Element& e, const DataSet& data, const QString& bandPipeline, int row, double top,
                 const Template& t, double dpi)
{
    // The left margin is added here, but top already contains the top margin, since Render starts
    // its cursor there.
    const QRectF box(px(t.marginLeft + e.x, dpi), top + px(e.y, dpi), px(e.w, dpi), px(e.h, dpi));
    // Two dots wide at 300 dpi, and never thinner than one dot at screen resolutions.
    QPen pen(Qt::black, std::max(1.0, dpi / 150));
    if (e.dotted)
        pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    if (e.type == QLatin1String("line")) {
        p.drawLine(QPointF(box.left(), box.top()), QPointF(box.right(), box.top()));
        return;
    }
    if (e.type == QLatin1String("box")) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        return;
    }
    const QString text = ElementText(e, data, bandPipeline, row);
    if (e.type == QLatin1String("barcode")) {
        DrawCode128(p, box, text);
        return;
    }
    QFont f(QStringLiteral("WenQuanYi Zen Hei"));
    // Points become pixels by the dpi passed in, not the paint device's own: 9 points at 300 dpi
    // is 37.5, rounded to 38.
    f.setPixelSize(std::max(1, int(std::lround(e.size * dpi / 72))));
    f.setBold(e.bold);
    p.setFont(f);
    Qt::Alignment align = Qt::AlignVCenter;
    if (e.align == QLatin1String("center"))
        align |= Qt::AlignHCenter;
    else if (e.align == QLatin1String("right"))
        align |= Qt::AlignRight;
    else
        align |= Qt::AlignLeft;
    p.drawText(box, int(align) | Qt::TextSingleLine, text);
}

} // namespace

double Template::BandHeight(const QString& kind) const
{
    double h = 0;
    for (const Band& b : bands)
        if (b.kind == kind)
            h += b.height;
    return h;
}

QByteArray ToJson(const Template& t)
{
    QJsonArray bands;
    for (const Band& b : t.bands) {
        QJsonArray elements;
        for (const Element& e : b.elements)
            elements.append(elementJson(e));
        QJsonObject band{{"kind", b.kind}, {"height", b.height}, {"elements", elements}};
        if (!b.pipeline.isEmpty())
            band["pipeline"] = b.pipeline;
        bands.append(band);
    }
    // Margins are stored by position as left, top, right, bottom; FromJson reads them back in the
    // same order.
    const QJsonObject page{{"width", t.pageWidth},
                           {"height", t.pageHeight},
                           {"margins", QJsonArray{t.marginLeft, t.marginTop, t.marginRight, t.marginBottom}}};
    return QJsonDocument(QJsonObject{{"format", kFormat}, {"page", page}, {"bands", bands}})
        .toJson(QJsonDocument::Indented);
}

bool FromJson(const QByteArray& json, Template& out, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (!doc.isObject())
        return fail(pe.error != QJsonParseError::NoError ? pe.errorString() : QStringLiteral("not a report template"));
    const QJsonObject root = doc.object();
    if (root.value("format").toInt() != kFormat)
        return fail(QStringLiteral("not a report template"));
    // Filled separately and moved to out at the very end, so a template that fails halfway leaves
    // the caller's one untouched.
    Template t;
    const QJsonObject page = root.value("page").toObject();
    t.pageWidth = page.value("width").toDouble(t.pageWidth);
    t.pageHeight = page.value("height").toDouble(t.pageHeight);
    const QJsonArray m = page.value("margins").toArray();
    // Any other number of entries keeps the default margins.
    if (m.size() == 4) {
        t.marginLeft = m[0].toDouble();
        t.marginTop = m[1].toDouble();
        t.marginRight = m[2].toDouble();
        t.marginBottom = m[3].toDouble();
    }
    if (t.pageWidth <= 0 || t.pageHeight <= 0 || t.pageWidth > 2000 || t.pageHeight > 20000)
        return fail(QStringLiteral("bad page size"));
    for (const QJsonValue& bv : root.value("bands").toArray()) {
        const QJsonObject bo = bv.toObject();
        Band b;
        b.kind = bo.value("kind").toString();
        if (!kBandKinds.contains(b.kind))
            return fail(QStringLiteral("unknown band kind %1").arg(b.kind));
        b.pipeline = bo.value("pipeline").toString();
        b.height = bo.value("height").toDouble();
        if (b.height < 0 || b.height > 1000)
            return fail(QStringLiteral("bad band height"));
        for (const QJsonValue& ev : bo.value("elements").toArray()) {
            const QJsonObject eo = ev.toObject();
            Element e;
            e.type = eo.value("type").toString();
            if (!kElementTypes.contains(e.type))
                return fail(QStringLiteral("unknown element type %1").arg(e.type));
            e.x = eo.value("x").toDouble();
            e.y = eo.value("y").toDouble();
            e.w = eo.value("w").toDouble();
            e.h = eo.value("h").toDouble();
            e.text = eo.value("text").toString();
            e.pipeline = eo.value("pipeline").toString();
            e.field = eo.value("field").toString();
            e.format = eo.value("format").toString();
            e.size = eo.value("size").toDouble(9);
            // An unusable font size falls back to 9 instead of failing the whole template.
            if (e.size <= 0 || e.size > 200)
                e.size = 9;
            e.bold = eo.value("bold").toBool();
            e.align = eo.value("align").toString(QStringLiteral("left"));
            e.dotted = eo.value("dotted").toBool();
            b.elements.push_back(std::move(e));
        }
        t.bands.push_back(std::move(b));
    }
    out = std::move(t);
    return true;
}

bool LoadTemplate(const QString& path, Template& out, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return FromJson(f.readAll(), out, error);
}

bool SaveTemplate(const QString& path, const Template& t, QString* error)
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
    // keeps the previous template.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(ToJson(t)) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

QString ElementText(const Element& e, const DataSet& data, const QString& bandPipeline, int row)
{
    if (e.type == QLatin1String("label"))
        return e.text;
    const QString pipeline = e.pipeline.isEmpty() ? bandPipeline : e.pipeline;
    // Adds up the whole pipeline, whatever row or page is being printed; an unknown pipeline sums
    // to 0.
    if (e.type == QLatin1String("sum")) {
        double sum = 0;
        const auto it = data.find(pipeline);
        if (it != data.end())
            for (size_t r = 0; r < it->second.RowCount(); ++r)
                sum += it->second.Value(r, e.field).toDouble();
        return formatValue(sum, e.format);
    }
    if (e.field.isEmpty())
        return e.text;
    // The band's row counts only within its own pipeline. A detail band on its fifth row that
    // shows a field of another pipeline reads that one's first row.
    const int r = pipeline == bandPipeline ? row : 0;
    return formatValue(fieldValue(data, pipeline, e.field, r), e.format);
}

// The newPage callback must leave the painter ready to draw on an empty page, because drawing goes
// on with it at once. Returns the number of pages, at least 1.
int Render(const Template& t, const DataSet& data, QPainter& painter, double dpi, const std::function<void()>& newPage)
{
    const double bottom = px(t.pageHeight - t.marginBottom, dpi);
    const double topStart = px(t.marginTop, dpi);
    double y = topStart;
    int pages = 1;
    const Band* header = nullptr;
    // The first header band is the one repeated after page breaks; further ones print once, in
    // their place.
    for (const Band& b : t.bands)
        if (b.kind == QLatin1String("header")) {
            header = &b;
            break;
        }
    auto place = [&](const Band& b, const QString& pipeline, int row) {
        const double h = px(b.height, dpi);
        // With 100 mm usable, a 10 mm header and 25 mm rows, three rows reach 85 mm and the fourth
        // moves to the next page, below the repeated header. The second condition keeps a band
        // taller than the page from leaving a blank page before it.
        if (y + h > bottom && y > topStart + 0.5) {
            newPage();
            ++pages;
            y = topStart;
            // When the header itself caused the break it is drawn below as the current band, so
            // repeating it here would print it twice.
            if (header && &b != header) {
                for (const Element& e : header->elements)
                    drawElement(painter, e, data, header->pipeline, 0, y, t, dpi);
                y += px(header->height, dpi);
            }
        }
        for (const Element& e : b.elements)
            drawElement(painter, e, data, pipeline, row, y, t, dpi);
        y += h;
    };
    for (const Band& b : t.bands) {
        if (b.kind == QLatin1String("detail")) {
            const auto it = data.find(b.pipeline);
            // A detail band prints once per row, and not at all when its pipeline is missing or
            // empty.
            const int rows = it == data.end() ? 0 : int(it->second.RowCount());
            for (int r = 0; r < rows; ++r)
                place(b, b.pipeline, r);
        } else {
            place(b, b.pipeline, 0);
        }
    }
    return pages;
}

std::vector<QImage> RenderImages(const Template& t, const DataSet& data, double dpi)
{
    std::vector<QImage> pages;
    // Rounded up so that a fraction of a dot is not cut off: 210 mm at 96 dpi is 793.7, giving 794
    // pixels.
    const QSize size(int(std::ceil(px(t.pageWidth, dpi))), int(std::ceil(px(t.pageHeight, dpi))));
    auto fresh = [&] {
        QImage img(size, QImage::Format_RGB32);
        // A new QImage starts with undefined pixels, so the paper has to be painted first.
        img.fill(Qt::white);
        pages.push_back(img);
    };
    fresh();
    auto painter = std::make_unique<QPainter>(&pages.back());
    Render(t, data, *painter, dpi, [&] {
        // The painter must let go of the finished page before fresh() grows the vector, which may
        // move the images it points at. drawElement sets pen and font itself, so nothing is lost
        // when the painter begins again.
        painter->end();
        fresh();
        painter->begin(&pages.back());
    });
    painter->end();
    return pages;
}

QString Print(const Template& t, const DataSet& data, const QString& queue, const QString& jobName)
{
    // Template and data are captured by copy because a job that timed out keeps painting after
    // this call has returned. The result is empty on success, otherwise the reason to show.
    return printers::printPageJob(queue, jobName, int(kPrintDpi), QSizeF(t.pageWidth, t.pageHeight),
                                  [t, data](QPainter& painter, QPrinter& printer) {
                                      Render(t, data, painter, kPrintDpi, [&] { printer.newPage(); });
                                  });
}

} // namespace reports
