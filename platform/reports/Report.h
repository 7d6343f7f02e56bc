#pragma once
// Band reports: a template of bands holding elements, filled from named
// pipelines of rows, drawn by one renderer for printing, preview and tests.
//
// Template file format (UTF-8 JSON; lengths in millimetres, sizes in points):
//
//   { "format": 1,
//     "page": { "width": 93.98, "height": 279.4, "margins": [l, t, r, b] },
//     "bands": [ { "kind": "title" | "header" | "detail" | "summary",
//                  "pipeline": "Detail",      // detail bands: one per row
//                  "height": 4.2,
//                  "elements": [ { "type": "label" | "field" | "sum" | "line"
//                                          | "box" | "barcode",
//                                  "x": 0, "y": 0, "w": 40, "h": 5,
//                                  "text": "...",          // label
//                                  "pipeline": "Mast", "field": "sDocNo",
//                                  "format": "0.00" | "yyyy-MM-dd hh:mm",
//                                  "size": 9, "bold": false,
//                                  "align": "left" | "center" | "right",
//                                  "dotted": false } ] } ] }
//
// Bands print in their order: a title band and a summary band once, a
// detail band once per row of its pipeline, a header band at the top of
// every page. A field outside a detail band reads the first row of its
// pipeline; inside one, the band's current row when the pipelines agree.
// "sum" adds a field over every row of its pipeline. "barcode" draws the
// field's value (or the label text) as Code 128.

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <vector>

class QImage;
class QPainter;
class QRectF;

namespace reports {

struct Element {
    QString type = QStringLiteral("label");
    double x = 0, y = 0, w = 20, h = 5;
    QString text;
    QString pipeline;
    QString field;
    QString format;
    double size = 9;
    bool bold = false;
    QString align = QStringLiteral("left");
    bool dotted = false;
};

struct Band {
    QString kind = QStringLiteral("detail");
    QString pipeline;
    double height = 5;
    std::vector<Element> elements;
};

struct Template {
    double pageWidth = 215.9, pageHeight = 279.4;
    double marginLeft = 6.35, marginTop = 6.35, marginRight = 6.35, marginBottom = 6.35;
    std::vector<Band> bands;

    // Sum of the heights of the bands of one kind.
    double BandHeight(const QString& kind) const;
};

// A pipeline: its field names and rows. Every row also answers "RecId",
// its number from 1.
struct Pipeline {
    QStringList fields;
    std::vector<QVariantMap> rows;
    // Rows kept elsewhere, read a cell at a time in place of `rows` when
    // set: how many there are and the value of a field in a row. A print job
    // may outlive the window that started it, so `cell` owns what it reads.
    size_t sourceRows = 0;
    std::function<QVariant(size_t row, const QString& field)> cell;

    void Clear()
    {
        rows.clear();
        sourceRows = 0;
        cell = nullptr;
    }
    void Append(QVariantMap row) { rows.push_back(std::move(row)); }
    size_t RowCount() const { return cell ? sourceRows : rows.size(); }
    // The field of a row; invalid for a field the row does not have.
    QVariant Value(size_t row, const QString& field) const { return cell ? cell(row, field) : rows[row].value(field); }
};

using DataSet = std::map<QString, Pipeline>;

QByteArray ToJson(const Template& t);
// False with error set when the text is no template of this format.
bool FromJson(const QByteArray& json, Template& out, QString* error = nullptr);
bool LoadTemplate(const QString& path, Template& out, QString* error = nullptr);
bool SaveTemplate(const QString& path, const Template& t, QString* error = nullptr);

// The text an element shows for a row (fields and sums formatted).
QString ElementText(const Element& e, const DataSet& data, const QString& bandPipeline, int row);

// Draws the report page by page at dpi; newPage is called between pages and
// must leave the painter ready on a fresh page. Returns the number of pages.
int Render(const Template& t, const DataSet& data, QPainter& painter, double dpi, const std::function<void()>& newPage);

// Pages as pictures, for the preview.
std::vector<QImage> RenderImages(const Template& t, const DataSet& data, double dpi);

// A Code 128 barcode of value filling box's height, centred in its width,
// without a text line.
void DrawCode128(QPainter& painter, const QRectF& box, const QString& value);

// Prints on the queue (the default printer when empty) without a dialog,
// at the template's page size. The reason when the printer refused, else empty.
QString Print(const Template& t, const DataSet& data, const QString& queue, const QString& jobName);

} // namespace reports
