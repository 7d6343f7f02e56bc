#include "platform/spreadsheet/XlsxWorkbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace spreadsheet {

namespace {

// The writer takes its output file name when the workbook is created, before
// the caller knows where it goes. So it writes into a scratch file of its own,
// and save() copies the finished file through QSaveFile, which writes a
// temporary file beside the target and renames it only when every byte is
// there: a failed save never leaves a partial file behind. Streamed, the
// writer keeps each sheet's finished rows in a temporary file of its own
// (constant-memory mode) until the save puts them into the workbook.
class XlsxWorkbook final : public Workbook {
public:
    explicit XlsxWorkbook(RowStorage storage)
        : m_scratch(QDir::temp().filePath(QStringLiteral("workbook-XXXXXX.xlsx"))), m_order(storage)
    {
        if (!m_scratch.open()) {
            fail(QStringLiteral("cannot create a scratch file: %1").arg(m_scratch.errorString()));
            return;
        }
        m_scratch.close();
        lxw_workbook_options options{};
        options.constant_memory = storage == RowStorage::Streamed ? LXW_TRUE : LXW_FALSE;
        m_book = workbook_new_opt(QFile::encodeName(m_scratch.fileName()).constData(), &options);
        if (!m_book)
            fail(QStringLiteral("cannot start a workbook"));
    }

    ~XlsxWorkbook() override
    {
        // A workbook given up unsaved (an export stopped part way) is freed
        // without being written: closing it would first put every row written
        // so far into the scratch file, seconds for a long list. The writer
        // frees a sheet without closing the file its streamed rows went to,
        // so those are closed here (the system removes them once closed).
        if (!m_book)
            return;
        for (lxw_worksheet* sheet : m_sheets)
            if (sheet->optimize_tmpfile) {
                std::fclose(sheet->optimize_tmpfile);
                sheet->optimize_tmpfile = nullptr;
            }
        lxw_workbook_free(m_book);
    }

    int addSheet() override
    {
        if (!m_book)
            return -1;
        lxw_worksheet* sheet = workbook_add_worksheet(m_book, nullptr);
        if (!sheet) {
            fail(QStringLiteral("cannot add sheet %1").arg(m_sheets.size() + 1));
            return -1;
        }
        m_sheets.push_back(sheet);
        return int(m_sheets.size()) - 1;
    }

    int sheetCount() const override { return int(m_sheets.size()); }

    void writeText(int sheet, int row, int column, const QString& text, const CellFormat& format) override
    {
        lxw_worksheet* ws = worksheet(sheet);
        if (!ws || !inOrder(sheet, row))
            return;
        const QByteArray utf8 = text.toUtf8();
        wrote(sheet, row, column,
              worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(column), utf8.constData(), lxwFormat(format)));
    }

    void writeNumber(int sheet, int row, int column, double value, const CellFormat& format) override
    {
        lxw_worksheet* ws = worksheet(sheet);
        if (!ws || !inOrder(sheet, row))
            return;
        wrote(sheet, row, column, worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(column), value, lxwFormat(format)));
    }

    void writeDateTime(int sheet, int row, int column, const QDateTime& value, const CellFormat& format) override
    {
        lxw_worksheet* ws = worksheet(sheet);
        if (!ws || !inOrder(sheet, row))
            return;
        if (!value.isValid())
            return fail(QStringLiteral("sheet %1, row %2, column %3: no date").arg(sheet + 1).arg(row + 1).arg(column + 1));
        const QDate d = value.date();
        const QTime t = value.time();
        lxw_datetime when{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
        wrote(sheet, row, column,
              worksheet_write_datetime(ws, lxw_row_t(row), lxw_col_t(column), &when, lxwFormat(format)));
    }

    void setRowFormat(int sheet, int row, const CellFormat& format) override
    {
        lxw_worksheet* ws = worksheet(sheet);
        if (!ws || !inOrder(sheet, row))
            return;
        const lxw_error err = worksheet_set_row(ws, lxw_row_t(row), LXW_DEF_ROW_HEIGHT, lxwFormat(format));
        if (err != LXW_NO_ERROR)
            fail(QStringLiteral("sheet %1, row %2: %3")
                     .arg(sheet + 1)
                     .arg(row + 1)
                     .arg(QString::fromUtf8(lxw_strerror(err))));
    }

    void setPrintGridLines(int sheet, bool print) override
    {
        if (lxw_worksheet* ws = worksheet(sheet))
            worksheet_gridlines(ws, print ? LXW_SHOW_ALL_GRIDLINES : LXW_SHOW_SCREEN_GRIDLINES);
    }

    SaveResult save(const QString& path) override
    {
        if (m_saved)
            return {false, QStringLiteral("the workbook has been saved already")};
        m_saved = true;
        if (!m_error.isEmpty())
            return {false, m_error};

        lxw_workbook* book = std::exchange(m_book, nullptr);
        const lxw_error err = workbook_close(book);
        if (err != LXW_NO_ERROR)
            return {false, QString::fromUtf8(lxw_strerror(err))};

        QFile finished(m_scratch.fileName());
        if (!finished.open(QIODevice::ReadOnly))
            return {false, finished.errorString()};
        QSaveFile target(path);
        if (!target.open(QIODevice::WriteOnly))
            return {false, target.errorString()};
        while (!finished.atEnd()) {
            const QByteArray chunk = finished.read(1 << 20);
            if (chunk.isEmpty() || target.write(chunk) != chunk.size()) {
                const QString why = chunk.isEmpty() ? finished.errorString() : target.errorString();
                target.cancelWriting(); // the temporary file goes with `target`
                return {false, why};
            }
        }
        if (!target.commit())
            return {false, target.errorString()};
        return {true, {}};
    }

private:
    void fail(const QString& why)
    {
        if (m_error.isEmpty())
            m_error = why;
    }

    void wrote(int sheet, int row, int column, lxw_error err)
    {
        if (err != LXW_NO_ERROR)
            fail(QStringLiteral("sheet %1, row %2, column %3: %4")
                     .arg(sheet + 1)
                     .arg(row + 1)
                     .arg(column + 1)
                     .arg(QString::fromUtf8(lxw_strerror(err))));
    }

    // The writer itself refuses an earlier row of a streamed sheet only as
    // "out of range"; checked here, the error says why, as the test double's
    // does.
    bool inOrder(int sheet, int row)
    {
        const QString refused = m_order.admit(sheet, row);
        if (!refused.isEmpty())
            fail(refused);
        return refused.isEmpty();
    }

    lxw_worksheet* worksheet(int sheet)
    {
        if (sheet < 0 || sheet >= int(m_sheets.size())) {
            fail(QStringLiteral("there is no sheet %1").arg(sheet + 1));
            return nullptr;
        }
        return m_sheets[std::size_t(sheet)];
    }

    lxw_format* lxwFormat(const CellFormat& format)
    {
        if (format == CellFormat{})
            return nullptr;
        for (const auto& [known, f] : m_formats)
            if (known == format)
                return f;
        lxw_format* f = workbook_add_format(m_book);
        if (!format.fontName.isEmpty())
            format_set_font_name(f, format.fontName.toUtf8().constData());
        if (format.fontSize > 0)
            format_set_font_size(f, format.fontSize);
        if (format.bold)
            format_set_bold(f);
        if (format.wrapText)
            format_set_text_wrap(f);
        if (!format.numberFormat.isEmpty())
            format_set_num_format(f, format.numberFormat.toUtf8().constData());
        m_formats.emplace_back(format, f);
        return f;
    }

    QTemporaryFile m_scratch;
    RowOrder m_order;
    lxw_workbook* m_book = nullptr;
    std::vector<lxw_worksheet*> m_sheets;
    std::vector<std::pair<CellFormat, lxw_format*>> m_formats;
    QString m_error;
    bool m_saved = false;
};

} // namespace

std::unique_ptr<Workbook> newXlsxWorkbook(RowStorage storage) { return std::make_unique<XlsxWorkbook>(storage); }

} // namespace spreadsheet
