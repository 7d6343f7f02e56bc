#pragma once
// Test double of spreadsheet::Workbook: keeps the cells in memory and hands
// every saved workbook to its factory, where a test reads it.

#include "platform/spreadsheet/Workbook.h"

#include <QVariant>

#include <map>
#include <utility>
#include <vector>

namespace spreadsheet {

struct MemoryCell {
    QString text; // a number or date as its format shows it
    CellFormat format;
    QVariant value; // what a number (double) or date (QDateTime) cell holds; a text cell's text
};

struct MemorySheet {
    std::map<std::pair<int, int>, MemoryCell> cells; // (row, column)
    std::map<int, CellFormat> rowFormats;
    bool printGridLines = false;

    // The text of a cell; empty for a cell never written.
    QString text(int row, int column) const;
    // What a cell holds (QString, double or QDateTime); invalid for a cell never written.
    QVariant value(int row, int column) const;
    // One past the last row that has a cell or a row format; 0 when empty.
    int usedRows() const;
};

struct MemoryBook {
    QString path;
    RowStorage storage = RowStorage::Held;
    std::vector<MemorySheet> sheets;
};

class MemoryWorkbookFactory final : public WorkbookFactory {
public:
    std::vector<MemoryBook> saved; // every successful save, in order
    int created = 0;
    QString failSaveWith; // when set, every save fails with this error

    std::unique_ptr<Workbook> create(RowStorage storage) override;
};

} // namespace spreadsheet
