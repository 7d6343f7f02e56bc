#pragma once
// Test double of spreadsheet::Workbook: keeps the cells in memory and hands
// every saved workbook to its factory, where a test reads it.

#include "platform/spreadsheet/Workbook.h"

#include <map>
#include <utility>
#include <vector>

namespace spreadsheet {

struct MemoryCell {
    QString text;
    CellFormat format;
};

struct MemorySheet {
    std::map<std::pair<int, int>, MemoryCell> cells; // (row, column)
    std::map<int, CellFormat> rowFormats;
    bool printGridLines = false;

    // The text of a cell; empty for a cell never written.
    QString text(int row, int column) const;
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
