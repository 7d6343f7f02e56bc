#include "platform/spreadsheet/Workbook.h"

#include "platform/spreadsheet/XlsxWorkbook.h"

namespace spreadsheet {

namespace {

class XlsxFactory final : public WorkbookFactory {
public:
    std::unique_ptr<Workbook> create() override { return newXlsxWorkbook(); }
};

XlsxFactory xlsxFactory;
WorkbookFactory* current = &xlsxFactory;

} // namespace

std::unique_ptr<Workbook> newWorkbook() { return current->create(); }

void installWorkbookFactory(WorkbookFactory* factory) { current = factory ? factory : &xlsxFactory; }

} // namespace spreadsheet
