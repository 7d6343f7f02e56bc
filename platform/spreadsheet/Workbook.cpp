/*
 * Hands out workbooks from one factory shared by the whole program, and holds the row check that
 * the workbooks call before they write.
 */
#include "platform/spreadsheet/Workbook.h"

#include "platform/spreadsheet/XlsxWorkbook.h"

namespace spreadsheet {

namespace {

class XlsxFactory final : public WorkbookFactory {
public:
    std::unique_ptr<Workbook> create(RowStorage storage) override { return newXlsxWorkbook(storage); }
};

XlsxFactory xlsxFactory;
// Not owned: an installed factory must stay alive until another one replaces it.
WorkbookFactory* current = &xlsxFactory;

} // namespace

std::unique_ptr<Workbook> newWorkbook(RowStorage storage) { return current->create(storage); }

void installWorkbookFactory(WorkbookFactory* factory) { current = factory ? factory : &xlsxFactory; }

QString RowOrder::admit(int sheet, int row)
{
    if (!streamed_ || sheet < 0)
        return {};
    // New entries start at -1, so row 0 passes as a sheet's first row.
    if (std::size_t(sheet) >= last_.size())
        last_.resize(std::size_t(sheet) + 1, -1);
    int& last = last_[std::size_t(sheet)];
    // An equal row passes, since one row takes many cells: after row 4, row 4 is admitted and row
    // 3 refused.
    if (row < last)
        return QStringLiteral("sheet %1: row %2 written after row %3, but the rows go to disk in order")
            .arg(sheet + 1)
            .arg(row + 1)
            .arg(last + 1);
    last = row;
    return {};
}

} // namespace spreadsheet
