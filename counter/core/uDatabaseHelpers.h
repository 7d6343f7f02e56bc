#pragma once
// Free helpers of the data module's unit: byte-width text for printers and
// templates, form-URL encoding, the grid export and the cash drawer kick.
// The helpers that need the shop connection are TdmDatabase methods.

#include "counter/core/uStringTable.h"

#include <QString>

#include <vector>

class QTableView;

// Exactly n GBK bytes: a longer text is cut without splitting a double-byte
// character (a blank takes the place of a character that would not fit); a
// shorter one is padded with blanks, after the text for mode 0 and before it
// for mode 1. Empty for n <= 0.
QString FitText(const QString& text, int n, int mode = 0);

// The GBK bytes of text from byte position first to last (1-based,
// inclusive). A double-byte character whose first byte lies in the range is
// copied whole, so the result may end one byte after last; a character that
// begins before first is not copied.
QString DbcsCopy(const QString& text, int first, int last);

// The form-URL encoding of the text's GBK bytes: a blank becomes "+", ASCII
// letters and digits stay, every other byte becomes "%" and two upper-case
// hexadecimal digits.
QString UrlEncode(const QString& text);
// The same encoding of bytes already in the outside world's encoding.
QString UrlEncodeBytes(const QByteArray& bytes);

// Exports the grid in the string table's layout: a row of two empty cells and
// the title, a row of the visible columns' titles, then every row of the
// grid's model with the visible columns' texts, each row read from the model
// as it is written. The current row moves to the last row. Nothing happens
// when the grid has no model.
void ExportGridToExcel(const QString& title, QTableView& grid);

// The grid's columns as the operator sees them: the model's columns that are
// visible, left to right.
std::vector<int> VisibleGridColumns(const QTableView& grid);

// Moves the grid's current row to its last row, in its first visible column,
// as the string table's export leaves the list; nothing when it has no rows.
void SelectLastGridRow(QTableView& grid);

// A grid's list as the layout exports it: in the string table's layout a row
// of two empty cells and the title, then the headings; in the grid writer's
// the headings; then the rows, whose cells cells gives (as WriteExportCell
// takes them).
TExportRows GridExportRows(TExportLayout layout, const QString& title, const QStringList& headings, size_t rows,
                           std::function<void(size_t row, QVariantList& cells)> cells);

// Sends the drawer pulse to DrawerPort; a failure is shown in an error box
// and goes no further.
void KickCashDrawer();
