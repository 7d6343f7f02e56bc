#pragma once
// A spreadsheet workbook that the system fills with text cells and writes out
// once. Production writes .xlsx files; tests install a factory that keeps the
// cells in memory (MemoryWorkbook.h).

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

namespace spreadsheet {

// How a cell's text looks. An empty font name and a size of 0 keep the
// workbook's default font. numberFormat shows a number or date cell
// ("0", "0.00", "yyyy-mm-dd hh:mm"); empty: the spreadsheet's general form.
struct CellFormat {
    QString fontName;
    double fontSize = 0;
    bool bold = false;
    bool wrapText = false;
    QString numberFormat;

    bool operator==(const CellFormat&) const = default;
};

// The outcome of a save. `error` says why a save failed, for the log and for
// tests; the caller shows its own message to the operator.
struct SaveResult {
    bool ok = false;
    QString error;
};

// How a workbook keeps its rows until the save.
enum class RowStorage {
    // Every cell stays in memory until the save; cells go in any order.
    Held,
    // A row goes to disk once a later row of its sheet is written, so the
    // memory stays small whatever the number of rows. The rows of each sheet
    // are written in order (the cells of one row in any order): a cell or row
    // format for a row before the last one written is refused.
    Streamed,
};

// Sheets, rows and columns count from 0. A call that cannot be carried out (a
// sheet that does not exist, a cell outside the sheet, a text longer than a
// cell holds) is remembered and makes save() fail, so a workbook is never
// written with cells silently missing.
class Workbook {
public:
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxTextLength = 32767;

    virtual ~Workbook() = default;

    // Appends a sheet after the last one and returns its index. Sheets are
    // named "Sheet1", "Sheet2", ... in order.
    virtual int addSheet() = 0;
    virtual int sheetCount() const = 0;
    // A text cell; a default format means the cell has no format of its own
    // and shows its row's format.
    virtual void writeText(int sheet, int row, int column, const QString& text, const CellFormat& format = {}) = 0;
    // A number cell, which the spreadsheet sums.
    virtual void writeNumber(int sheet, int row, int column, double value, const CellFormat& format = {}) = 0;
    // A date cell (a day and its time, read as they are: no time zone); a
    // date that is not valid is refused.
    virtual void writeDateTime(int sheet, int row, int column, const QDateTime& value,
                               const CellFormat& format = {}) = 0;
    // The format of a whole row, shown by its empty cells and by the cells
    // written without a format of their own.
    virtual void setRowFormat(int sheet, int row, const CellFormat& format) = 0;
    virtual void setPrintGridLines(int sheet, bool print) = 0;
    // Writes the workbook to `path`, once. Afterwards either the complete file
    // is there or nothing has changed on disk: a failed save leaves no partial
    // file and keeps a file that was already there as it was.
    virtual SaveResult save(const QString& path) = 0;
};

class WorkbookFactory {
public:
    virtual ~WorkbookFactory() = default;
    virtual std::unique_ptr<Workbook> create(RowStorage storage) = 0;
};

// Keeps a streamed workbook's rows in order: the last row written on each
// sheet. Every workbook of either storage checks its rows with it.
class RowOrder {
public:
    explicit RowOrder(RowStorage storage) : streamed_(storage == RowStorage::Streamed) {}
    // Empty when `row` may be written on `sheet` (and then it is the last
    // row written there); otherwise why it may not.
    QString admit(int sheet, int row);

private:
    bool streamed_;
    std::vector<int> last_; // by sheet; -1 before the first row
};

// A new empty workbook (no sheets) from the factory in force.
std::unique_ptr<Workbook> newWorkbook(RowStorage storage = RowStorage::Held);
// Installing nullptr restores the .xlsx writer.
void installWorkbookFactory(WorkbookFactory* factory);

} // namespace spreadsheet
