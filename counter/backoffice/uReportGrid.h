#pragma once
// The lists of the report forms: columns described once drive the grid, its
// footer sums, the printed page report and the spreadsheet export.

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "counter/backoffice/uReportPages.h"
#include "platform/db/Values.h"

class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;
class QProgressBar;

namespace db {
class Connection;
struct ConnectionSettings;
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

class TReportModel;
struct TReportFill;

// A report's list. A short list is set whole; a long one is read in pages on
// its own connection away from the window's thread: the first screen shows at
// once, the rest follows with a progress bar and "停止".
class TReportGrid : public QWidget {
    Q_OBJECT
public:
    TReportGrid(TReportColumns columns, QString footerLabel, QWidget* parent = nullptr);
    ~TReportGrid() override;

    void setRows(const TReportRows& rows);
    // Empties the list and starts reading the query's pages on a connection
    // of its own with settings; a list still filling gives way.
    void start(TReportQuery query, const db::ConnectionSettings& settings);
    // Stops the filling after the page being read; the rows shown stay. Esc
    // in the list's window does it too while the list fills.
    void stop();
    bool filling() const;
    // Waits, the windows still painting, until every page is in (or the
    // filling stopped or failed); false when it failed.
    bool finishFill();
    // As finishFill, and a list stopped part way is read on to its end (for
    // export and print, which take the whole list); false when that failed
    // or was stopped again.
    bool readWhole();

    // The whole list as maps, once every page is in (short lists and tests).
    TReportRows rows();
    size_t rowCount() const;
    QVariant value(size_t row, const QString& field) const;
    const TReportTable& table() const;
    const TReportColumns& columns() const { return columns_; }
    // True once a query has filled the grid (even with no rows).
    bool isOpen() const { return open_; }
    // Rows whose field holds value (as text) are summed apart from the
    // footer's totals and told after them under caption ("作废").
    void setApart(const QString& field, const QString& value, const QString& caption);
    // "总计：  衣物数量 3  交易金额 45.50"; a list not read to its end (still
    // filling, or stopped) says how many rows its sums hold instead:
    // "已读 100 行合计：  ...", after "已停止，" when the clerk stopped it;
    // rows set apart follow in brackets.
    QString footerText() const;

    // Rows read at once for the first screen and per further page.
    int FirstPage = 100;
    int Page = 2000;
    // How the rows of a list longer than its first page are counted for the
    // progress bar (on a connection of the count's own, away from the reader).
    using RowCounter = std::function<int(db::Connection&, const TReportQuery&)>;
    RowCounter CountRows = CountReportRows;

    QTableView* grid = nullptr;
    QLabel* footer = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* btnStop = nullptr; // "停止"

signals:
    void currentRowChanged(int row);
    // The filling ended: every page in, stopped, or failed (error not empty).
    void filled(const QString& error);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void addPage(TReportTable page);
    // Counts the list on a thread of its own for the progress bar: "停止"
    // and closing the window wait only for the page being read, not for a
    // count that may take seconds; a count that ends too late is dropped.
    void countRows();
    void endFill(const QString& error);
    // Reads the query's pages on a reader thread, from the start or after
    // the last row read.
    void read(bool fromStart);

    TReportColumns columns_;
    QString footerLabel_;
    TReportModel* model_ = nullptr;
    std::vector<double> sums_;
    struct Apart {
        QString field, value, caption;
        std::vector<double> sums;
        size_t rows = 0;
    };
    std::unique_ptr<Apart> apart_;
    void clearSums();
    bool open_ = false;
    unsigned generation_ = 0;
    std::unique_ptr<TReportFill> fill_;
    // The list being read: its query and settings (shared with the reader),
    // the keys of its last row shown, and whether every page is in.
    std::shared_ptr<const TReportQuery> query_;
    std::shared_ptr<const db::ConnectionSettings> settings_;
    QVariantList lastKeys_;
    bool whole_ = false;
    bool stopped_ = false; // the clerk stopped the filling
};

// Reads every page of the grid's list (those after a "停止" too), then exports
// it in the string table's layout as the forms' export does, its rows written
// away from the window's thread with a progress window whose "停止" gives the
// export up and leaves no file (a file already there stays as it was).
void ExportReportGrid(TReportGrid& grid, const QString& title);

// One list page of a report form: the period, the tab's own boxes, "查询",
// "打印" and "导出", and the grid. Printing and export act only once a
// query has filled the grid; "导出" writes the grid writer's layout as
// ExportReportGrid writes its own.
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
    // The period the list was queried for, as its print tells it ("起止时间：
    // 2024-05-01 至 2024-05-06"); empty where the page has no period.
    QString queriedPeriod_;

public:
    QWidget* period() const { return period_; }
};

// A date box of the report forms ("yyyy-MM-dd", calendar pop-up).
QDateEdit* NewDatePicker(const QDate& day, QWidget* parent = nullptr);

// The operators (number, name) in number order.
std::vector<std::pair<QString, QString>> LoadOperators(db::Connection& c);

// Prints the list as a page report: the title, under it the subtitle (the
// period and the time of printing), the column headings on every page, one
// line per row and a "合计:" line with the sums. A4 or Letter paper. The job
// prints from its own copy of the compact rows, so a list changed or closed
// while a slow printer still takes the job does not change what it prints.
// The printer's refusal, else empty.
QString PrintReportList(const QString& title, bool a4, const TReportColumns& columns, const TReportTable& table,
                        const QString& subtitle = {});
