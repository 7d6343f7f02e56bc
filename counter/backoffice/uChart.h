#pragma once
// Charts drawn with QPainter: bars and lines over categories with axes,
// labels and a legend, and pies with labelled slices. One drawing routine
// serves the window, the PNG file and the tests.

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QPainter;
class QImage;

struct TChartSeries {
    QString name; // the legend's text
    QColor color;
    std::vector<double> values; // one per category
    bool line = false;          // drawn as a line over the bars' categories
};

struct TChartData {
    enum class Kind { Bars, Pie };
    Kind kind = Kind::Bars;
    QString title;
    QStringList categories;
    std::vector<TChartSeries> series; // a pie draws the first series
    bool showValues = true;           // values written on the bars
    bool showLegend = true;
    bool percentLabels = false; // pie slices labelled with their share
};

// The legend's texts: the series' names, or a pie's categories.
QStringList ChartLegend(const TChartData& d);
void DrawChart(QPainter& p, const QRectF& area, const TChartData& d);
QImage RenderChart(const TChartData& d, const QSize& size);
// False when the file cannot be written.
bool SaveChartPng(const TChartData& d, const QSize& size, const QString& path);

class TChartView : public QWidget {
    Q_OBJECT
public:
    explicit TChartView(QWidget* parent = nullptr);
    void setData(const TChartData& d);
    const TChartData& data() const { return data_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TChartData data_;
};
