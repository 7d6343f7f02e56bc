#pragma once
// The .xlsx writer behind spreadsheet::Workbook.

#include "platform/spreadsheet/Workbook.h"

namespace spreadsheet {

std::unique_ptr<Workbook> newXlsxWorkbook(RowStorage storage = RowStorage::Held);

} // namespace spreadsheet
