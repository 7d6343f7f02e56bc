/*
 * Cell and row format writes pass one check of sheet, bounds and row order before they land in a
 * sheet's maps. A refused call changes no cell and leaves an error that surfaces only in save(). A
 * successful save() moves the whole book to the factory, so the factory must outlive the workbooks
 * it creates.
 */
#include "platform/spreadsheet/MemoryWorkbook.h"

#include <algorithm>

namespace spreadsheet {

QString MemorySheet::text(int row, int column) const
{
    // find() rather than operator[], which would add an empty cell and so raise usedRows().
    const auto it = cells.find({row, column});
    return it == cells.end() ? QString() : it->second.text;
}

QVariant MemorySheet::value(int row, int column) const
{
    const auto it = cells.find({row, column});
    return it == cells.end() ? QVariant() : it->second.value;
}

int MemorySheet::usedRows() const
{
    // The keys sort by row first, so the last one holds the highest row: cells at (0, 5) and (3,
    // 0) give 4. A row format on row 9 then raises the result to 10.
    int rows = cells.empty() ? 0 : cells.rbegin()->first.first + 1;
    if (!rowFormats.empty())
        rows = std::max(rows, rowFormats.rbegin()->first + 1);
    return rows;
}

namespace {

// Refuses what the file writer refuses, so a test with this double does not
// pass code that the real workbook would fail.
class MemoryWorkbook final : public Workbook {
public:
    MemoryWorkbook(MemoryWorkbookFactory& factory, RowStorage storage) : m_factory(factory), m_order(storage)
    {
        m_book.storage = storage;
    }

    int addSheet() override
    {
        m_book.sheets.emplace_back();
        return int(m_book.sheets.size()) - 1;
    }

    int sheetCount() const override { return int(m_book.sheets.size()); }

    void writeText(int sheet, int row, int column, const QString& text, const CellFormat& format) override
    {
        // Counted in UTF-16 units; exactly MaxTextLength still passes. Checked before cellSheet(),
        // so a refused text does not advance the row order.
        if (text.size() > MaxTextLength)
            return fail(QStringLiteral("text too long"));
        if (MemorySheet* s = cellSheet(sheet, row, column))
            s->cells[{row, column}] = MemoryCell{text, format, text};
    }

    void writeNumber(int sheet, int row, int column, double value, const CellFormat& format) override
    {
        // The decimals are the characters after the point: "0.00" has its point at 1 and size 4,
        // so 4 - 1 - 1 = 2 and 3.14159 shows as 3.14. "0" has no point and shows none. The cell's
        // value keeps the full double.
        const int point = int(format.numberFormat.indexOf(QLatin1Char('.')));
        const int decimals = point < 0 ? 0 : int(format.numberFormat.size()) - point - 1;
        const QString shown = format.numberFormat.isEmpty() ? QString::number(value) : QString::number(value, 'f', decimals);
        if (MemorySheet* s = cellSheet(sheet, row, column))
            s->cells[{row, column}] = MemoryCell{shown, format, value};
    }

    void writeDateTime(int sheet, int row, int column, const QDateTime& value, const CellFormat& format) override
    {
        if (!value.isValid())
            return fail(QStringLiteral("no date"));
        // numberFormat cannot go to toString() as it is, because Qt reads "mm" as minutes and
        // wants "MM" for the month. So it only chooses between two fixed patterns.
        const bool time = format.numberFormat.isEmpty() || format.numberFormat.contains(QLatin1String("hh"));
        const QString shown = value.toString(time ? QStringLiteral("yyyy-MM-dd hh:mm") : QStringLiteral("yyyy-MM-dd"));
        if (MemorySheet* s = cellSheet(sheet, row, column))
            s->cells[{row, column}] = MemoryCell{shown, format, value};
    }

    void setRowFormat(int sheet, int row, const CellFormat& format) override
    {
        // A row has no column, so 0 stands in to pass the bounds check. On a streamed workbook
        // this counts as writing the row.
        if (MemorySheet* s = cellSheet(sheet, row, 0))
            s->rowFormats[row] = format;
    }

    void setPrintGridLines(int sheet, bool print) override
    {
        if (MemorySheet* s = sheetAt(sheet))
            s->printGridLines = print;
    }

    SaveResult save(const QString& path) override
    {
        if (m_saved)
            return {false, QStringLiteral("the workbook has been saved already")};
        // Set before the checks below, so a failed save uses up the workbook too.
        m_saved = true;
        if (!m_error.isEmpty())
            return {false, m_error};
        // Comes after the workbook's own error, so a simulated failure does not hide a real
        // refusal.
        if (!m_factory.failSaveWith.isEmpty())
            return {false, m_factory.failSaveWith};
        m_book.path = path;
        m_factory.saved.push_back(std::move(m_book));
        return {true, {}};
    }

private:
    void fail(const QString& why)
    {
        if (m_error.isEmpty())
            m_error = why;
    }

    MemorySheet* sheetAt(int sheet)
    {
        if (sheet < 0 || sheet >= int(m_book.sheets.size())) {
            fail(QStringLiteral("there is no sheet %1").arg(sheet + 1));
            return nullptr;
        }
        return &m_book.sheets[std::size_t(sheet)];
    }

    // The sheet of a cell (or row) that may be written there.
    MemorySheet* cellSheet(int sheet, int row, int column)
    {
        MemorySheet* s = sheetAt(sheet);
        if (!s)
            return nullptr;
        if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns) {
            fail(QStringLiteral("cell outside the sheet"));
            return nullptr;
        }
        // Last, because admit() records the row: a cell outside the sheet must not move the order
        // forward.
        if (const QString refused = m_order.admit(sheet, row); !refused.isEmpty()) {
            fail(refused);
            return nullptr;
        }
        return s;
    }

    MemoryWorkbookFactory& m_factory;
    RowOrder m_order;
    MemoryBook m_book;
    QString m_error;
    bool m_saved = false;
};

} // namespace

std::unique_ptr<Workbook> MemoryWorkbookFactory::create(RowStorage storage)
{
    ++created;
    return std::make_unique<MemoryWorkbook>(*this, storage);
}

} // namespace spreadsheet
