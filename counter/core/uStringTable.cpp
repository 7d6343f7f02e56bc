/*
 * Keeps text rows in memory and writes lists of rows to .xlsx workbooks. ExportRows chains the
 * steps of an export: AskExportFile gets the name, WriteExport pulls the rows one at a time
 * through TExportRows::read into a workbook and saves it, and TellExportResult reports the end.
 * The StringTable layout goes through TExportRowWriter, which spreads the rows over sheets, while
 * GridSheet fills a single sheet directly. Both pass their cells through writeCell, so a value
 * gets the same number or date format in either layout.
 */
#include "counter/core/uStringTable.h"

#include "platform/spreadsheet/Workbook.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QtGlobal>

#include <optional>

QStringList& TStringTable::NewRow() { return m_rows.emplace_back(); }

int TStringTable::AddRow(const QStringList& row)
{
    m_rows.push_back(row);
    return int(m_rows.size()) - 1;
}

// A negative i turns into a huge std::size_t, so at() throws for it just as for an index past the
// end.
QStringList& TStringTable::GetRow(int i) { return m_rows.at(std::size_t(i)); }

const QStringList& TStringTable::GetRow(int i) const { return m_rows.at(std::size_t(i)); }

int TStringTable::Count() const { return int(m_rows.size()); }

namespace {

void textCells(const QStringList& texts, QVariantList& cells)
{
    for (const QString& t : texts)
        cells << t;
}

} // namespace

void TStringTable::WriteTo(spreadsheet::Workbook& book, int rowsPerSheet) const
{
    TExportRowWriter out(book, rowsPerSheet);
    QVariantList cells;
    for (const QStringList& texts : m_rows) {
        cells.clear();
        textCells(texts, cells);
        out.write(cells);
    }
    out.finish();
}

void TStringTable::ExportToExcel() const
{
    ExportRows(TExportLayout::StringTable, QApplication::activeWindow(), {},
               {m_rows.size(), [this](size_t r, QVariantList& cells) { textCells(m_rows[r], cells); }});
}

namespace {

// Every exported row is in a 9-point font and wraps its text.
const spreadsheet::CellFormat kRowFormat{{}, 9, false, true, {}};

// One cell as TExportRows tells.
void writeCell(spreadsheet::Workbook& book, int sheet, int row, int column, const QVariant& cell,
               const spreadsheet::CellFormat& format)
{
    spreadsheet::CellFormat shown = format;
    const auto number = [&](const char* shownAs) {
        shown.numberFormat = QString::fromLatin1(shownAs);
        book.writeNumber(sheet, row, column, cell.toDouble(), shown);
    };
    const auto date = [&](const QDateTime& when, const char* shownAs) {
        if (!when.isValid())
            return;
        shown.numberFormat = QString::fromLatin1(shownAs);
        book.writeDateTime(sheet, row, column, when, shown);
    };
    // The type held decides, not what it could be converted to: the text "12" stays text, the Int
    // 12 becomes a number shown as 12, and the Double 12.5 one shown as 12.50.
    switch (cell.typeId()) {
    case QMetaType::UnknownType: return;
    case QMetaType::Int:
    case QMetaType::LongLong: return number("0");
    case QMetaType::Double: return number("0.00");
    case QMetaType::QDateTime: return date(cell.toDateTime(), "yyyy-mm-dd hh:mm");
    // startOfDay of an invalid QDate is an invalid QDateTime, so the check in date leaves that
    // cell unwritten too.
    case QMetaType::QDate: return date(cell.toDate().startOfDay(), "yyyy-mm-dd");
    default: book.writeText(sheet, row, column, cell.toString(), format);
    }
}

} // namespace

TExportRowWriter::TExportRowWriter(spreadsheet::Workbook& book, int rowsPerSheet)
    : book_(book), rowsPerSheet_(rowsPerSheet)
{
    // This only tops up: a book that already has three sheets or more gets none here.
    while (book_.sheetCount() < SheetsOfNewWorkbook)
        book_.addSheet();
}

void TExportRowWriter::write(const QVariantList& cells)
{
    for (int k = 0; k < cells.size(); ++k)
        writeCell(book_, sheet_, row_, k, cells[k], kRowFormat);
    book_.setRowFormat(sheet_, row_, kRowFormat);
    // At 50000 rows a sheet, the 50000th row is written at row_ 49999; row_ then reaches 50000 and
    // the next row starts at 0 on the following sheet. The 150000th row moves sheet_ to 3, equal
    // to a sheet count of 3, so a fourth sheet is added at once and sheet_ names an existing sheet
    // in finish too.
    if (++row_ >= rowsPerSheet_) {
        row_ = 0;
        ++sheet_;
        if (sheet_ >= book_.sheetCount())
            book_.addSheet();
    }
}

void TExportRowWriter::finish() { book_.setPrintGridLines(sheet_, true); }

QString AskExportFile(TExportLayout layout, QWidget* owner, const QString& defaultName)
{
    if (layout == TExportLayout::StringTable) {
        QString file = ui::dialogs().saveFileName(owner, QString(), QString(), QString());
        // A cancelled dialog must stay empty, since ExportRows takes an empty name as the sign to
        // stop; "list" becomes "list.xlsx".
        if (!file.isEmpty() && !file.contains(QLatin1String(".xlsx")))
            file += QLatin1String(".xlsx");
        return file;
    }
    QString file = ui::dialogs().saveFileName(owner, QString(), defaultName, QStringLiteral("Excel (*.xlsx)"));
    // Case is ignored here, so "list.XLSX" is kept as typed.
    if (!file.isEmpty() && !file.endsWith(QLatin1String("xlsx"), Qt::CaseInsensitive))
        file += QLatin1String(".xlsx");
    return file;
}

TExportResult WriteExport(TExportLayout layout, const QString& file, const TExportRows& rows,
                          const std::function<bool(size_t)>& goOn)
{
    // Streamed: a list of any length is written without a copy of it in memory.
    const auto book = spreadsheet::newWorkbook(spreadsheet::RowStorage::Streamed);
    std::optional<TExportRowWriter> table;
    int sheet = 0;
    if (layout == TExportLayout::StringTable)
        table.emplace(*book);
    else
        sheet = book->addSheet();
    QVariantList cells;
    for (size_t r = 0; r < rows.count; ++r) {
        if (goOn && !goOn(r))
            return {false, true, {}};
        cells.clear();
        rows.read(r, cells);
        if (table)
            table->write(cells);
        else
            for (int k = 0; k < cells.size(); ++k)
                writeCell(*book, sheet, int(r), k, cells[k], {});
    }
    if (table)
        table->finish();
    // For three rows goOn gets 0, 1 and 2 in the loop and 3 here, the last chance to stop before
    // the file is touched.
    if (goOn && !goOn(rows.count))
        return {false, true, {}};
    const spreadsheet::SaveResult saved = book->save(file);
    return {saved.ok, false, saved.error};
}

void TellExportResult(QWidget* owner, const QString& file, const TExportResult& result)
{
    // A stopped result has saved false as well, so this test must come before the next one, or a
    // stop would be told as a failed save.
    if (result.stopped) {
        TellExportStopped(owner);
        return;
    }
    if (!result.saved) {
        qWarning("spreadsheet export to %s failed: %s", qUtf8Printable(file), qUtf8Printable(result.error));
        // The cause is said too: a file held by another program is only one
        // of the reasons a save fails (a missing folder, a full disk).
        ui::messageBox(QStringLiteral("提示"),
                       QStringLiteral("文件被其他程序打开，无法保存!\n") + file + QStringLiteral(": ") + result.error,
                       ui::Buttons::Ok, ui::Icon::Information, owner);
        return;
    }
    ui::messageBox(QStringLiteral("提示"), QStringLiteral("已经导出到 ") + file, ui::Buttons::Ok, ui::Icon::Information,
                   owner);
}

void TellExportStopped(QWidget* owner)
{
    ui::messageBox(QStringLiteral("提示"), QStringLiteral("已停止，未导出"), ui::Buttons::Ok, ui::Icon::Information,
                   owner);
}

void ExportRows(TExportLayout layout, QWidget* owner, const QString& defaultName, const TExportRows& rows)
{
    const QString file = AskExportFile(layout, owner, defaultName);
    if (!file.isEmpty())
        TellExportResult(owner, file, WriteExport(layout, file, rows));
}
