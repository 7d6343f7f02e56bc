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
    // Every exported row is in a 9-point font and wraps its text.
    const spreadsheet::CellFormat rowFormat{{}, 9, false, true};

    while (book.sheetCount() < SheetsOfNewWorkbook)
        book.addSheet();
    int sheet = 0;
    int row = 0;
    for (const QStringList& texts : m_rows) {
        for (int k = 0; k < texts.size(); ++k)
            book.writeText(sheet, row, k, texts[k], rowFormat);
        book.setRowFormat(sheet, row, rowFormat);
        if (++row >= rowsPerSheet) {
            row = 0;
            ++sheet;
            if (sheet >= book.sheetCount())
                book.addSheet();
        }
    }
    book.setPrintGridLines(sheet, true);
}

void TStringTable::ExportToExcel() const
{
    QWidget* owner = QApplication::activeWindow();
    QString fileName = ui::dialogs().saveFileName(owner, QString(), QString(), QString());
    if (fileName.isEmpty())
        return;
    if (!fileName.contains(QLatin1String(".xlsx")))
        fileName += QLatin1String(".xlsx");

    const auto book = spreadsheet::newWorkbook();
    WriteTo(*book);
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
