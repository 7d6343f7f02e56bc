#pragma once
// A table of text rows that exports itself to a spreadsheet file: row r of
// the table becomes sheet row r, its k-th text column k. The grids of the
// query and report forms are exported through it.

#include <QStringList>

#include <deque>

namespace spreadsheet {
class Workbook;
}

class TStringTable {
public:
    // Rows a sheet takes before the export goes on to the next sheet.
    static constexpr int RowsPerSheet = 50000;
    // Sheets a new export workbook starts with.
    static constexpr int SheetsOfNewWorkbook = 3;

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
