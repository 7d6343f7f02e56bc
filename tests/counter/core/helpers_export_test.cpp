// Grid exports of the data module: the string-table export and the direct
// spreadsheet save.

#include "counter/core/uDatabase.h"
#include "counter/core/uDatabaseHelpers.h"
#include "platform/spreadsheet/MemoryWorkbook.h"
#include "tests/support/ScriptedDialogs.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using testsupport::ScriptedDialogs;

namespace {

// Runs both grid exports against an in-memory workbook factory, with queued file names standing in
// for the operator's choice, so a test can read back the saved cells and the messages. SetUp hides
// one column and drags another to the front, which makes the expected sheets follow the columns as
// seen on screen and not the model's order. The factory is installed globally and points into the
// fixture, so it has to be withdrawn before the members die.
class GridExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        spreadsheet::installWorkbookFactory(&books);
        // Columns 编号, 名称 (hidden), 金额; the operator dragged 金额 before 编号.
        model.setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("金额")});
        model.appendRow({new QStandardItem(QStringLiteral("A1")), new QStandardItem(QStringLiteral("衬衫")),
                         new QStandardItem(QStringLiteral("12.50"))});
        model.appendRow({new QStandardItem(QStringLiteral("A2")), new QStandardItem(QStringLiteral("西裤")),
                         new QStandardItem(QStringLiteral("20.00"))});
        grid.setModel(&model);
        grid.setColumnHidden(1, true);
        // moveSection takes visual positions: logical order 0, 1, 2 becomes 2, 0, 1. With 1
        // hidden, an export shows 金额 and then 编号.
        grid.horizontalHeader()->moveSection(2, 0);
        // Starts on row 0 so that a test can tell whether an export moved the current row.
        grid.setCurrentIndex(model.index(0, 0));
    }
    void TearDown() override { spreadsheet::installWorkbookFactory(nullptr); }

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    spreadsheet::MemoryWorkbookFactory books;
    // Declared before the grid, so the grid is destroyed first; setModel does not hand over
    // ownership.
    QStandardItemModel model;
    QTableView grid;
};

TEST_F(GridExportTest, ExportGridToExcelWritesTitleHeadingsAndVisibleColumns)
{
    dialogs.fileNames.push_back(path("衣物盘点"));
    ExportGridToExcel(QStringLiteral("衣物盘点"), grid);

    ASSERT_EQ(books.saved.size(), 1u);
    const spreadsheet::MemorySheet& s = books.saved[0].sheets.at(0);
    EXPECT_EQ(s.usedRows(), 4);
    // Title row, heading row, then two data rows. The title stands in the third column, beyond the
    // two visible ones, and the hidden 名称 leaves no cell behind.
    const QString expected[4][3] = {
        {"", "", QStringLiteral("衣物盘点")},
        {QStringLiteral("金额"), QStringLiteral("编号"), ""},
        {"12.50", "A1", ""},
        {"20.00", "A2", ""},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(s.text(r, c), expected[r][c]) << r << "," << c;
    // The export leaves the grid on its last row: it began on row 0 and ends on row 1.
    EXPECT_EQ(grid.currentIndex().row(), 1);
}

TEST_F(GridExportTest, ExportGridToExcelWithoutDataDoesNothing)
{
    // A view with no model at all; the export has to return before it creates a workbook.
    QTableView empty;
    ExportGridToExcel(QStringLiteral("t"), empty);
    EXPECT_EQ(books.created, 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(GridExportTest, SaveGridAsXlsWritesEveryRowAndSaysSo)
{
    TdmDatabase dm(dir.path());
    // The suffix test ignores case but wants the whole ".xlsx": "list.XLSX" stays as it is, while
    // "list.xls" becomes "list.xls.xlsx".
    struct Case {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"员工业绩", "员工业绩.xlsx"},
        {"list.XLSX", "list.XLSX"},
        {"list.xls", "list.xls.xlsx"},
    };
    for (const Case& c : cases) {
        books.saved.clear();
        dialogs.messages.clear();
        dialogs.fileNames.push_back(path(c.chosen));
        dm.SaveGridAsXls(QStringLiteral("员工业绩"), grid);
        ASSERT_EQ(books.saved.size(), 1u) << c.chosen;
        EXPECT_EQ(books.saved[0].path, path(c.written));
        const spreadsheet::MemorySheet& s = books.saved[0].sheets.at(0);
        // One heading row and two data rows; unlike ExportGridToExcel, this save writes no title.
        EXPECT_EQ(s.usedRows(), 3);
        EXPECT_EQ(s.text(0, 0), QStringLiteral("金额"));
        EXPECT_EQ(s.text(0, 1), QStringLiteral("编号"));
        EXPECT_EQ(s.text(2, 0), QStringLiteral("20.00"));
        EXPECT_EQ(s.text(2, 1), QStringLiteral("A2"));
        EXPECT_EQ(s.text(2, 2), QString());
        EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("已经导出到 ") + path(c.written)});
    }
}

TEST_F(GridExportTest, SaveGridAsXlsCancelledOrFailing)
{
    TdmDatabase dm(dir.path());
    dialogs.fileNames.push_back(QString()); // cancelled
    dm.SaveGridAsXls(QStringLiteral("x"), grid);
    EXPECT_TRUE(books.saved.empty());
    EXPECT_TRUE(dialogs.messages.empty());

    books.failSaveWith = QStringLiteral("disk full");
    dialogs.fileNames.push_back(path("x"));
    dm.SaveGridAsXls(QStringLiteral("x"), grid);
    // The cancelled call above left no message, so this one belongs to the failed save, and no
    // success message came with it.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("文件被其他程序打开，无法保存!")));
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("disk full")));
}

} // namespace
