#pragma once
// The columns of a list report: described once, they drive the grid, its
// footer sums, the printed page report and the spreadsheet export.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <vector>

struct TReportColumn {
    enum class Fmt { Text, Int, Money, DateTime, Date, Percent };
    QString heading;
    QString field;
    Fmt fmt = Fmt::Text;
    bool sum = false;    // summed in the footer and the printed summary
    double widthMm = 25; // printed width
};
using TReportColumns = std::vector<TReportColumn>;
// A short list as maps of field to value (sums, tickets, small side lists).
using TReportRows = std::vector<QVariantMap>;

// A cell's text as grids and pages show it (money "0.00", date-times
// "yyyy-MM-dd hh:mm"; an unset date shows empty).
QString FormatCell(const QVariant& v, TReportColumn::Fmt f);
// A cell as an export writes it: money and counts as numbers, dates as dates
// (an unset one as nothing), text as text.
QVariant ExportCell(const QVariant& v, TReportColumn::Fmt f);
double SumOf(const TReportRows& rows, const QString& field);
