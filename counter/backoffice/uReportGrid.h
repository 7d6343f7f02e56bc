#pragma once
// The lists of the report forms: columns described once drive the grid, its
// footer sums, the printed page report and the spreadsheet export.

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <vector>

#include "platform/db/Values.h"

class QLabel;
class QTableView;
class QStandardItemModel;

struct TReportColumn {
    enum class Fmt { Text, Int, Money, DateTime, Date, Percent };
    QString heading;
    QString field;
    Fmt fmt = Fmt::Text;
    bool sum = false;    // summed in the footer and the printed summary
    double widthMm = 25; // printed width
};
using TReportColumns = std::vector<TReportColumn>;
using TReportRows = std::vector<QVariantMap>;

// A cell's text as grids and pages show it (money "0.00", date-times
// "yyyy-MM-dd hh:mm"; an unset date shows empty).
QString FormatCell(const QVariant& v, TReportColumn::Fmt f);
double SumOf(const TReportRows& rows, const QString& field);

namespace db {
class Connection;
}

// Appends " and column >= :dtStart" when start is set and " and column <
// :dtEnd" (midnight after the end day, so the whole end day counts) when end
// is set, with their bound values.
void AppendDayRange(db::Where& w, const QString& column, const QDate& start, const QDate& end);

// The rows of a select; a field of columns (or of extra) is read as its format
// says and keyed by the name written there, whatever letter case the engine
// gives it. Other fields are read as text under the engine's name.
TReportRows SelectReportRows(db::Connection& c, const QString& sql, const db::Params& params,
                             const TReportColumns& columns);

class TReportGrid : public QWidget {
    Q_OBJECT
public:
    TReportGrid(TReportColumns columns, QString footerLabel, QWidget* parent = nullptr);

    void setRows(TReportRows rows);
    const TReportRows& rows() const { return rows_; }
    const TReportColumns& columns() const { return columns_; }
    // True once a query has filled the grid (even with no rows).
    bool isOpen() const { return open_; }
    // "总计：  衣物数量 3  交易金额 45.50"
    QString footerText() const;

    QTableView* grid = nullptr;
    QLabel* footer = nullptr;

signals:
    void currentRowChanged(int row);

private:
    TReportColumns columns_;
    QString footerLabel_;
    TReportRows rows_;
    QStandardItemModel* model_ = nullptr;
    bool open_ = false;
};

// Prints the list as a page report: the title, the column headings on every
// page, one line per row and a "合计:" line with the sums. A4 or Letter paper.
// The printer's refusal, else empty.
QString PrintReportList(const QString& title, bool a4, const TReportColumns& columns, const TReportRows& rows);
