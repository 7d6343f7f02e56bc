/*
 * Draws a TChartData with QPainter, either as bars and lines over categories or as a pie.
 * DrawChart is the single entry: it takes the title off the top of the area, then the legend off
 * the right edge, and gives what is left to drawBars or drawPie. The window and the image renderer
 * both go through it, so they show the same picture. Nothing is kept between calls except the data
 * held by TChartView.
 */
#include "counter/backoffice/uChart.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const QColor kPalette[] = {QColor(220, 50, 47),   QColor(38, 139, 210), QColor(133, 153, 0),  QColor(181, 137, 0),
                           QColor(108, 113, 196), QColor(42, 161, 152), QColor(211, 54, 130), QColor(203, 75, 22)};

// Wraps around after the last colour, so with eight entries the ninth slice (index 8) has the
// colour of the first.
QColor paletteColor(int i) { return kPalette[i % (sizeof kPalette / sizeof kPalette[0])]; }

QString number(double v)
{
    // Values within 0.005 of a whole number lose their decimals: 3.004 gives "3", 2.5 gives
    // "2.50".
    return std::fabs(v - std::round(v)) < 0.005 ? QString::number(std::llround(v)) : QString::number(v, 'f', 2);
}

// A round step for about five grid lines up to top.
double niceStep(double top)
{
    // Without this, a chart with no positive value would take the logarithm of zero below. The
    // step of 1 also gives drawBars a top it can divide by.
    if (top <= 0)
        return 1;
    // For a top of 230, raw is 46 and mag is 10; 1 and 2 times 10 are too small, so the step
    // becomes 50.
    const double raw = top / 5;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * mag)
            return m * mag;
    return 10 * mag;
}

// Draws the legend down the right edge; returns the width it took.
double drawLegend(QPainter& p, const QRectF& area, const QStringList& names, const std::vector<QColor>& colors)
{
    if (names.isEmpty())
        return 0;
    const QFontMetricsF fm(p.font());
    double w = 0;
    for (const QString& n : names)
        w = std::max(w, fm.horizontalAdvance(n));
    // Besides the text, the width holds the swatch (height - 4), the gaps of 4 and 6 around it,
    // and 10 spare units that keep the text off the edge.
    w += fm.height() + 16;
    double y = area.top() + 4;
    for (int i = 0; i < names.size(); ++i) {
        const QRectF swatch(area.right() - w + 4, y + 2, fm.height() - 4, fm.height() - 4);
        p.fillRect(swatch, colors[static_cast<size_t>(i)]);
        p.setPen(Qt::black);
        p.drawText(QPointF(swatch.right() + 6, y + fm.ascent()), names[i]);
        y += fm.height() + 2;
    }
    return w;
}

void drawBars(QPainter& p, QRectF plot, const TChartData& d)
{
    const QFontMetricsF fm(p.font());
    double top = 0;
    for (const TChartSeries& s : d.series)
        for (double v : s.values)
            top = std::max(top, v);
    const double step = niceStep(top);
    // Rounds the top up to a full step, so 230 with step 50 becomes 250. It is at least one step
    // even if the values are all zero, which keeps the divisions by top below valid.
    top = std::max(step, std::ceil(top / step) * step);
    // Room for the axis labels.
    const double left = fm.horizontalAdvance(number(top)) + 8;
    // The left margin fits the label of the top value, the upper one half the height of that
    // label, and the lower one the category names.
    plot.adjust(left, fm.height() / 2, 0, -(fm.height() + 6));
    p.setPen(QColor(220, 220, 220));
    // The half step of slack keeps the top grid line when repeated adding of a step such as 0.1
    // drifts slightly past top.
    for (double v = 0; v <= top + step / 2; v += step) {
        const double y = plot.bottom() - v / top * plot.height();
        p.setPen(QColor(220, 220, 220));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(Qt::black);
        p.drawText(QRectF(plot.left() - left, y - fm.height() / 2, left - 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, number(v));
    }
    p.setPen(Qt::black);
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    const int n = static_cast<int>(d.categories.size());
    if (n == 0)
        return;
    const double slot = plot.width() / n;
    std::vector<const TChartSeries*> bars, lines;
    for (const TChartSeries& s : d.series)
        (s.line ? lines : bars).push_back(&s);
    // The bars of a category share 70% of its slot, with 15% free on either side. A slot of 100
    // with two bars gives each 35, from 15 to 50 and from 50 to 85.
    const double barW = bars.empty() ? 0 : slot * 0.7 / static_cast<double>(bars.size());
    for (int i = 0; i < n; ++i) {
        const double x0 = plot.left() + i * slot;
        p.setPen(Qt::black);
        p.drawText(QRectF(x0, plot.bottom() + 3, slot, fm.height()), Qt::AlignHCenter | Qt::AlignTop, d.categories[i]);
        for (size_t b = 0; b < bars.size(); ++b) {
            // A series with fewer values than categories counts as 0 for the rest; lines simply
            // end at their last value.
            const double v = i < static_cast<int>(bars[b]->values.size()) ? bars[b]->values[static_cast<size_t>(i)] : 0;
            const double h = v / top * plot.height();
            const QRectF bar(x0 + slot * 0.15 + static_cast<double>(b) * barW, plot.bottom() - h, barW, h);
            p.fillRect(bar, bars[b]->color);
            if (d.showValues && v != 0)
                p.drawText(QRectF(bar.left() - 20, bar.top() - fm.height(), bar.width() + 40, fm.height()),
                           Qt::AlignHCenter | Qt::AlignBottom, number(v));
        }
    }
    // Lines come after the bars of every category, so no bar covers them. Their points sit in the
    // middle of the slots.
    for (const TChartSeries* s : lines) {
        QPainterPath path;
        for (int i = 0; i < n && i < static_cast<int>(s->values.size()); ++i) {
            const QPointF pt(plot.left() + (i + 0.5) * slot,
                             plot.bottom() - s->values[static_cast<size_t>(i)] / top * plot.height());
            i == 0 ? path.moveTo(pt) : path.lineTo(pt);
            p.setBrush(s->color);
            p.setPen(Qt::NoPen);
            p.drawEllipse(pt, 3, 3);
        }
        // The brush still has the marker colour; left on, drawPath would fill the area enclosed by
        // the line.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(s->color, 2));
        p.drawPath(path);
    }
}

void drawPie(QPainter& p, const QRectF& plot, const TChartData& d)
{
    if (d.series.empty())
        return;
    const TChartSeries& s = d.series.front();
    double total = 0;
    // Negative values count as nothing, here and in the loop below, so the shares add up to the
    // whole circle.
    for (double v : s.values)
        total += std::max(0.0, v);
    // The margin of 24 leaves room for the labels, which are centred 12 outside the circle.
    const double r = std::min(plot.width(), plot.height()) / 2 - 24;
    const QRectF box(plot.center().x() - r, plot.center().y() - r, 2 * r, 2 * r);
    p.setPen(Qt::black);
    if (total <= 0) { // an empty period: an empty circle, no division by zero
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box);
        return;
    }
    // Starts at twelve o'clock. Qt counts angles counter-clockwise, so slices of 1 and 3 run from
    // 90 to 180 and from 180 to 450 degrees.
    double angle = 90;
    const QFontMetricsF fm(p.font());
    for (size_t i = 0; i < s.values.size(); ++i) {
        const double v = std::max(0.0, s.values[i]);
        if (v <= 0) // an empty slice draws nothing (Qt would draw its radius as a line)
            continue;
        // Angles are summed in degrees as doubles and cut to Qt's sixteenths only when drawing, so
        // the rounding does not pile up from slice to slice.
        const double span = v / total * 360;
        // The colour follows the position in the series, not the number of slices drawn; a skipped
        // empty slice therefore does not shift the colours away from the legend.
        p.setBrush(paletteColor(static_cast<int>(i)));
        if (v >= total) // one slice takes the whole circle: no radius drawn across it
            p.drawEllipse(box);
        else
            p.drawPie(box, static_cast<int>(angle * 16), static_cast<int>(span * 16));
        const double mid = (angle + span / 2) * M_PI / 180;
        // The sine is subtracted because y grows downwards on the painter.
        const QPointF at(box.center().x() + std::cos(mid) * (r + 12), box.center().y() - std::sin(mid) * (r + 12));
        const QString label = d.percentLabels ? QString::number(v / total * 100, 'f', 1) + QLatin1Char('%')
                                              : d.categories.value(static_cast<int>(i));
        const double w = fm.horizontalAdvance(label);
        p.drawText(QRectF(at.x() - w / 2, at.y() - fm.height() / 2, w + 2, fm.height()), Qt::AlignCenter, label);
        angle += span;
    }
}

} // namespace

QStringList ChartLegend(const TChartData& d)
{
    if (!d.showLegend)
        return {};
    if (d.kind == TChartData::Kind::Pie)
        return d.categories;
    QStringList names;
    // A series without a name gets no entry. DrawChart leaves out its colour by the same test, and
    // the two must stay alike.
    for (const TChartSeries& s : d.series)
        if (!s.name.isEmpty())
            names << s.name;
    return names;
}

void DrawChart(QPainter& p, const QRectF& area, const TChartData& d)
{
    // Paired with the restore at the end, so the caller's font, pen, brush and render hints come
    // back unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(area, Qt::white);
    QFont f = p.font();
    f.setPointSizeF(9);
    p.setFont(f);
    QRectF plot = area.adjusted(8, 8, -8, -8);
    if (!d.title.isEmpty()) {
        QFont bold = f;
        bold.setBold(true);
        bold.setPointSizeF(11);
        p.setFont(bold);
        const double h = QFontMetricsF(bold).height();
        p.setPen(Qt::black);
        p.drawText(QRectF(plot.left(), plot.top(), plot.width(), h), Qt::AlignCenter, d.title);
        plot.setTop(plot.top() + h + 6);
        p.setFont(f);
    }
    const QStringList legend = ChartLegend(d);
    // drawLegend takes colours by the index of the name, so this list needs one entry per legend
    // text in the same order. With the legend hidden the colours go unused.
    std::vector<QColor> colors;
    if (d.kind == TChartData::Kind::Pie)
        for (int i = 0; i < legend.size(); ++i)
            colors.push_back(paletteColor(i));
    else
        for (const TChartSeries& s : d.series)
            if (!s.name.isEmpty())
                colors.push_back(s.color);
    plot.setRight(plot.right() - drawLegend(p, plot, legend, colors));
    if (d.kind == TChartData::Kind::Pie)
        drawPie(p, plot, d);
    else
        drawBars(p, plot, d);
    p.restore();
}

QImage RenderChart(const TChartData& d, const QSize& size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    DrawChart(p, QRectF(QPointF(0, 0), QSizeF(size)), d);
    return img;
}

bool SaveChartPng(const TChartData& d, const QSize& size, const QString& path)
{
    return RenderChart(d, size).save(path, "PNG");
}

TChartView::TChartView(QWidget* parent) : QWidget(parent) { setMinimumSize(240, 180); }

void TChartView::setData(const TChartData& d)
{
    data_ = d;
    // Only asks for a repaint; the drawing itself happens later in paintEvent from the stored
    // copy.
    update();
}

void TChartView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawChart(p, QRectF(rect()), data_);
}
