#pragma once
// The lists of the report forms: columns described once drive the grid, its
// footer sums, the printed page report and the spreadsheet export.

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <vector>

#include "platform/db/Values.h"

class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QPushButton;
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
                             const TReportColumns& columns, const QStringList& extra = {});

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

// One list page of a report form: the period, the tab's own boxes, "查询",
// "打印" and "导出", and the grid. Printing and export act only once a
// query has filled the grid.
class TReportPage : public QWidget {
    Q_OBJECT
public:
    TReportPage(TReportColumns columns, const QString& footerLabel, QWidget* parent = nullptr);

    // A caption and a box beside the period.
    void addBox(const QString& caption, QWidget* box);
    // The page report's title and paper, and the export's default file name;
    // the page prints printColumns where they differ from the grid's.
    void setOutput(const QString& printTitle, bool a4, const QString& exportName, TReportColumns printColumns = {});
    // A second grid beside the main one.
    TReportGrid* addSideGrid(TReportColumns columns, const QString& footerLabel);
    // An operator box filled from the operator list (first item: every one);
    // each item's number is its data, its name under OperatorNameRole.
    static constexpr int OperatorNameRole = Qt::UserRole + 1;
    QComboBox* addOperatorBox(const std::vector<std::pair<QString, QString>>& operators);

    QDateEdit* dtpStart = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QPushButton* query = nullptr;
    QPushButton* print = nullptr;
    QPushButton* exportXls = nullptr;
    TReportGrid* grid = nullptr;

private:
    QHBoxLayout* boxes_ = nullptr;
    QHBoxLayout* grids_ = nullptr;
    QWidget* period_ = nullptr;

public:
    QWidget* period() const { return period_; }
};

// A date box of the report forms ("yyyy-MM-dd", calendar pop-up).
QDateEdit* NewDatePicker(const QDate& day, QWidget* parent = nullptr);

// The operators (number, name) in number order.
std::vector<std::pair<QString, QString>> LoadOperators(db::Connection& c);

// Prints the list as a page report: the title, the column headings on every
// page, one line per row and a "合计:" line with the sums. A4 or Letter paper.
// The printer's refusal, else empty.
QString PrintReportList(const QString& title, bool a4, const TReportColumns& columns, const TReportRows& rows);
