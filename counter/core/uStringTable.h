#pragma once
// A table of text rows that exports itself to a spreadsheet file: row r of
// the table becomes sheet row r, its k-th text column k. The export's layout
// and its save are shared with the grid exports, which write their rows
// straight from the grid (TExportRowWriter, ExportRowsToExcel).

#include <QStringList>

#include <deque>
#include <functional>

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
    void write(const QStringList& texts);
    // The last sheet written prints its grid lines.
    void finish();

private:
    spreadsheet::Workbook& book_;
    int rowsPerSheet_;
    int sheet_ = 0;
    int row_ = 0;
};

// Asks for the file name, writes the rows that fill gives into a streamed
// workbook, saves and tells the operator where the file went, or that it
// could not be saved (no file is left then). A cancelled file dialog does
// nothing, fill included.
void ExportRowsToExcel(const std::function<void(TExportRowWriter&)>& fill);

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
