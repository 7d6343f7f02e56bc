#include "counter/core/uStringTable.h"

#include "platform/spreadsheet/Workbook.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QtGlobal>

QStringList& TStringTable::NewRow() { return m_rows.emplace_back(); }

int TStringTable::AddRow(const QStringList& row)
{
    m_rows.push_back(row);
    return int(m_rows.size()) - 1;
}

QStringList& TStringTable::GetRow(int i) { return m_rows.at(std::size_t(i)); }

const QStringList& TStringTable::GetRow(int i) const { return m_rows.at(std::size_t(i)); }

int TStringTable::Count() const { return int(m_rows.size()); }

void TStringTable::WriteTo(spreadsheet::Workbook& book, int rowsPerSheet) const
{
    TExportRowWriter out(book, rowsPerSheet);
    for (const QStringList& texts : m_rows)
        out.write(texts);
    out.finish();
}

void TStringTable::ExportToExcel() const
{
    ExportRowsToExcel([this](TExportRowWriter& out) {
        for (const QStringList& texts : m_rows)
            out.write(texts);
    });
}

namespace {

// Every exported row is in a 9-point font and wraps its text.
const spreadsheet::CellFormat kRowFormat{{}, 9, false, true};

} // namespace

TExportRowWriter::TExportRowWriter(spreadsheet::Workbook& book, int rowsPerSheet)
    : book_(book), rowsPerSheet_(rowsPerSheet)
{
    while (book_.sheetCount() < SheetsOfNewWorkbook)
        book_.addSheet();
}

void TExportRowWriter::write(const QStringList& texts)
{
    for (int k = 0; k < texts.size(); ++k)
        book_.writeText(sheet_, row_, k, texts[k], kRowFormat);
    book_.setRowFormat(sheet_, row_, kRowFormat);
    if (++row_ >= rowsPerSheet_) {
        row_ = 0;
        ++sheet_;
        if (sheet_ >= book_.sheetCount())
            book_.addSheet();
    }
}

void TExportRowWriter::finish() { book_.setPrintGridLines(sheet_, true); }

void ExportRowsToExcel(const std::function<void(TExportRowWriter&)>& fill)
{
    QWidget* owner = QApplication::activeWindow();
    QString fileName = ui::dialogs().saveFileName(owner, QString(), QString(), QString());
    if (fileName.isEmpty())
        return;
    if (!fileName.contains(QLatin1String(".xlsx")))
        fileName += QLatin1String(".xlsx");

    // Streamed: a list of any length is written without a copy of it in memory.
    const auto book = spreadsheet::newWorkbook(spreadsheet::RowStorage::Streamed);
    TExportRowWriter out(*book);
    fill(out);
    out.finish();
    const spreadsheet::SaveResult saved = book->save(fileName);
    if (!saved.ok) {
        qWarning("spreadsheet export to %s failed: %s", qUtf8Printable(fileName), qUtf8Printable(saved.error));
        ui::messageBox(QStringLiteral("提示"), QStringLiteral("文件被其他程序打开，无法保存!"), ui::Buttons::Ok,
                       ui::Icon::Information, owner);
        return;
    }
    ui::messageBox(QStringLiteral("提示"), QStringLiteral("已经导出到 ") + fileName, ui::Buttons::Ok,
                   ui::Icon::Information, owner);
}
