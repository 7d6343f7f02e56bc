#pragma once
// A table of text rows that exports itself to a spreadsheet file: row r of
// the table becomes sheet row r, its k-th text column k. The export's layouts,
// its file dialog, its save and its last word are shared with the grid
// exports, which write their rows straight from the grid (TExportRows).

#include <QStringList>
#include <QVariantList>

#include <deque>
#include <functional>

class QWidget;

namespace spreadsheet {
class Workbook;
}

// Writes text rows one after the other in the export's layout: each row in a
// 9-point font that wraps its text, RowsPerSheet rows a sheet, then on to the
// next sheet; the workbook has at least SheetsOfNewWorkbook sheets. Rows go
// in order, so a streamed workbook takes them.
class TExportRowWriter {
public:
    // Rows a sheet takes before the export goes on to the next sheet.
    static constexpr int RowsPerSheet = 50000;
    // Sheets a new export workbook starts with.
    static constexpr int SheetsOfNewWorkbook = 3;

    explicit TExportRowWriter(spreadsheet::Workbook& book, int rowsPerSheet = RowsPerSheet);
    // Each cell as TExportRows tells.
    void write(const QVariantList& cells);
    // The last sheet written prints its grid lines.
    void finish();

private:
    spreadsheet::Workbook& book_;
    int rowsPerSheet_;
    int sheet_ = 0;
    int row_ = 0;
};

// The two layouts of a list export, each with its own file dialog and last
// word.
enum class TExportLayout {
    // The string table's: the rows as TExportRowWriter writes them. The file
    // dialog offers no name; ".xlsx" is added to a name that lacks it.
    StringTable,
    // The grid writer's: one sheet of plain cells, row r of the list on sheet
    // row r. The file dialog offers a name; ".xlsx" is added to a name that
    // does not end in "xlsx".
    GridSheet,
};

// Rows read one at a time. read fills cells (given empty) with the cells of a
// row; it may run on any thread as long as what it reads stays unchanged
// meanwhile. Each cell is written as what it holds: a text as text; an
// integer as a whole number and any other number with two decimals, both
// numbers the spreadsheet sums; a QDateTime as a date "yyyy-mm-dd hh:mm" and a
// QDate as "yyyy-mm-dd". An empty QVariant (a date not set) writes nothing.
struct TExportRows {
    size_t count = 0;
    std::function<void(size_t row, QVariantList& cells)> read;
};

// How an export's writing ended.
struct TExportResult {
    bool saved = false;
    bool stopped = false; // stopped before the save: nothing was written
    QString error;        // why the save failed
};

// Asks for the export's file (defaultName offered for GridSheet) and returns
// it as the layout completes it; empty when the dialog was cancelled.
QString AskExportFile(TExportLayout layout, QWidget* owner, const QString& defaultName = {});

// Writes the rows in the layout into a workbook that streams its rows to disk
// and saves it as file. goOn, when given, is asked before each row and before
// the save with the rows written so far; when it says no, nothing is saved and
// a file already there stays as it was. Touches no widget, so it may run away
// from the window's thread.
TExportResult WriteExport(TExportLayout layout, const QString& file, const TExportRows& rows,
                          const std::function<bool(size_t written)>& goOn = {});

// Tells the operator how the export ended, the same for every export:
// "已经导出到 " and the file, "文件被其他程序打开，无法保存!" and why, or
// "已停止，未导出" when it was stopped (TellExportStopped).
void TellExportResult(QWidget* owner, const QString& file, const TExportResult& result);
void TellExportStopped(QWidget* owner);

// Asks for the file, writes the rows and tells how it ended, on the calling
// thread. A cancelled file dialog does nothing, rows included.
void ExportRows(TExportLayout layout, QWidget* owner, const QString& defaultName, const TExportRows& rows);

class TStringTable {
public:
    static constexpr int RowsPerSheet = TExportRowWriter::RowsPerSheet;
    static constexpr int SheetsOfNewWorkbook = TExportRowWriter::SheetsOfNewWorkbook;

    // Appends an empty row and returns it; the reference stays valid while
    // more rows are appended.
    QStringList& NewRow();
    // Appends a copy of `row` and returns its index.
    int AddRow(const QStringList& row);
    // Row i; throws std::out_of_range for an index outside the table.
    QStringList& GetRow(int i);
    const QStringList& GetRow(int i) const;
    int Count() const;

    // Asks for the file name, writes every row, saves and tells the operator
    // where the file went, or that it could not be saved.
    void ExportToExcel() const;

    // Writes the rows into `book`, `rowsPerSheet` rows a sheet, adding sheets
    // as they are needed.
    void WriteTo(spreadsheet::Workbook& book, int rowsPerSheet = RowsPerSheet) const;

private:
    std::deque<QStringList> m_rows; // a deque keeps NewRow's references valid
};
