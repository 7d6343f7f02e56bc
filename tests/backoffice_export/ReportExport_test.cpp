// A report list exported by either of its exports and opened again by the
// spreadsheet reader: amounts and counts are number cells a spreadsheet sums,
// dates are date cells, a date not set is no cell, and both exports say the
// same thing.

#include "XlsxReadBack.h"

#include "counter/backoffice/uReportGrid.h"
#include "platform/spreadsheet/Workbook.h"
#include "platform/ui/Dialogs.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Answers the save dialog with the next file and records every message.
class SaveAs final : public ui::DialogSeam {
public:
    // Answers are taken from the front, one for each save dialog, so their order must match the
    // order of the exports.
    std::vector<QString> files;
    std::vector<QString> shown;

    ui::Answer message(QWidget*, const QString&, const QString& text, ui::Buttons, ui::Icon) override
    {
        // Answering at once keeps the test from waiting on a message box; the text is kept so that
        // the success messages can be compared later.
        shown.push_back(text);
        return ui::Answer::Ok;
    }
    int execModal(QDialog&) override { return 0; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        // An empty name is what Qt's own file dialog gives when it is cancelled.
        if (files.empty())
            return {};
        const QString f = files.front();
        files.erase(files.begin());
        return f;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

// Sends the same three rows through both exports, then checks both files in one loop that differs
// only in where the data starts.
TEST(ReportExport, AmountsAndCountsAreNumbersAndDatesAreDates)
{
    // On CI a skip could pass unnoticed with nothing tested, so a missing unzip fails there and
    // skips elsewhere.
    if (!readback::unzipAvailable()) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "the unzip program is needed to read workbooks back";
        GTEST_SKIP() << "the unzip program is not installed";
    }
    using Fmt = TReportColumn::Fmt;
    // Four columns of four different formats; their positions 0 to 3 are the column numbers of the
    // cell lookups below.
    const TReportColumns columns = {{QStringLiteral("单号"), QStringLiteral("sDocNo"), Fmt::Text, false, 20},
                                    {QStringLiteral("数量"), QStringLiteral("nQty"), Fmt::Int, true, 20},
                                    {QStringLiteral("金额"), QStringLiteral("cAmt"), Fmt::Money, true, 20},
                                    {QStringLiteral("付款日期"), QStringLiteral("dtPayDate"), Fmt::DateTime, false, 20}};
    struct Row {
        const char* doc;
        int qty;
        double amount;
        QDateTime paid;
    };
    const Row rows[] = {{"D1", 1, 12.5, QDateTime(QDate(2024, 5, 6), QTime(10, 30))},
                        {"D2", 2, 30, QDateTime()}, // not paid yet
                        {"D3", 3, 7.25, QDateTime(QDate(2024, 5, 7), QTime(18, 0))}};
    TReportRows list;
    for (const Row& r : rows)
        list.push_back({{QStringLiteral("sDocNo"), QString::fromLatin1(r.doc)},
                        {QStringLiteral("nQty"), r.qty},
                        {QStringLiteral("cAmt"), r.amount},
                        {QStringLiteral("dtPayDate"), r.paid}});
    TReportPage page(columns, QStringLiteral("总计："));
    page.setOutput(QStringLiteral("收衣汇总"), false, QStringLiteral("收衣查询"));
    page.grid->setRows(list);

    QTemporaryDir dir;
    SaveAs dialogs;
    ui::installDialogs(&dialogs);
    const QString asTable = dir.filePath(QStringLiteral("table.xlsx"));
    const QString asSheet = dir.filePath(QStringLiteral("sheet.xlsx"));
    // The first name goes to ExportReportGrid and the second to the button, in the order they run
    // below.
    dialogs.files = {asTable, asSheet};
    ExportReportGrid(*page.grid, QStringLiteral("单据查询")); // the string table's layout: title row first
    page.exportXls->click();                                  // the grid writer's: headings first
    // The seam points at a local object, so it is taken out before that object goes out of scope.
    ui::installDialogs(nullptr);
    EXPECT_EQ(dialogs.shown, (std::vector<QString>{QStringLiteral("已经导出到 ") + asTable,
                                                   QStringLiteral("已经导出到 ") + asSheet}));

    const QDate dayZero(1899, 12, 30); // the spreadsheet's day 0
    // Rows count from 0: data starts at row 2 under a title and headings, and at row 1 under
    // headings alone. Either way first - 1 is the heading row.
    for (const auto& [file, first] : {std::pair{asTable, 2}, std::pair{asSheet, 1}}) {
        SCOPED_TRACE(file.toStdString());
        QString error;
        const auto book = readback::readXlsx(file, &error);
        // An ASSERT, because the lines after it dereference the book.
        ASSERT_TRUE(book) << error.toStdString();
        const readback::Sheet& sheet = book->sheets.at(0);
        EXPECT_FALSE(sheet.cells.at({first - 1, 2}).number) << "the heading is text";
        double sum = 0;
        for (int i = 0; i < 3; ++i) {
            const Row& r = rows[i];
            const int at = first + i;
            EXPECT_FALSE(sheet.cells.at({at, 0}).number);
            EXPECT_EQ(sheet.text(at, 0), QString::fromLatin1(r.doc));
            const readback::Cell& qty = sheet.cells.at({at, 1});
            EXPECT_TRUE(qty.number);
            EXPECT_EQ(qty.text.toDouble(), r.qty);
            EXPECT_EQ(qty.style.numberFormat, QStringLiteral("0"));
            const readback::Cell& amount = sheet.cells.at({at, 2});
            EXPECT_TRUE(amount.number);
            EXPECT_EQ(amount.style.numberFormat, QStringLiteral("0.00"));
            sum += amount.text.toDouble();
            // count() is used because at() would throw for the cell that must be absent.
            if (!r.paid.isValid()) {
                EXPECT_FALSE(sheet.cells.count({at, 3})) << "a date not set is no cell";
                continue;
            }
            const readback::Cell& paid = sheet.cells.at({at, 3});
            EXPECT_TRUE(paid.number);
            EXPECT_EQ(paid.style.numberFormat, QStringLiteral("yyyy-mm-dd hh:mm"));
            // A date cell holds whole days since day 0, with the time as a fraction of a day:
            // 2024-05-06 10:30 is 45418.4375.
            const double serial = paid.text.toDouble();
            EXPECT_EQ(dayZero.addDays(qint64(serial)), r.paid.date());
            // The fraction times 1440 gives minutes, 0.4375 being 630 or 10:30. Rounding absorbs
            // the small error of a fraction kept in floating point.
            EXPECT_EQ(qRound((serial - qint64(serial)) * 24 * 60), r.paid.time().msecsSinceStartOfDay() / 60000);
        }
        // 12.5 + 30 + 7.25, so the row without a date still counts towards the sum.
        EXPECT_DOUBLE_EQ(sum, 49.75);
    }
}

} // namespace
