/*
 * Checks how TStringTable stores rows, exports them to an .xlsx file through the dialogs, and
 * spreads them over sheets. The fixture installs a scripted dialog seam that supplies the file
 * name and keeps the messages for later comparison. Some tests write a real file and read it back
 * with readback::readXlsx; others install the memory workbook factory and look at what was saved
 * there. SheetSplit leaves the dialogs out and calls WriteTo directly, so that sheets of two rows
 * can stand in for full ones. Dialogs and factory are installed globally, so each fixture test has
 * to remove them at its end.
 */
#include "XlsxReadBack.h"

#include "counter/core/uStringTable.h"
#include "platform/spreadsheet/MemoryWorkbook.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Answers the save dialog with a scripted name and records every message.
class ScriptedDialogs final : public ui::DialogSeam {
public:
    struct Shown {
        QString caption;
        QString text;
        ui::Buttons buttons;
        ui::Icon icon;
    };
    // What the save dialog returns; an empty name plays the user cancelling.
    QString fileToChoose;
    // Counts save dialogs, so a cancelled dialog can be told from one that was never opened.
    int fileDialogs = 0;
    QString filter;
    std::vector<Shown> shown;

    ui::Answer message(QWidget*, const QString& caption, const QString& text, ui::Buttons buttons,
                       ui::Icon icon) override
    {
        // Recorded and answered at once, so an export never waits for a user.
        shown.push_back({caption, text, buttons, icon});
        return ui::Answer::Ok;
    }
    int execModal(QDialog&) override
    {
        // ADD_FAILURE marks the test as failed and goes on; the fatal macros return without a
        // value and cannot be used in a function that returns one.
        ADD_FAILURE() << "no modal form expected";
        return 0;
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString& f) override
    {
        ++fileDialogs;
        filter = f;
        return fileToChoose;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        ADD_FAILURE() << "no open dialog expected";
        return {};
    }
};

// The read-back needs the unzip program: skipped without it, failed on CI.
#define REQUIRE_UNZIP()                                                                                                \
    do {                                                                                                               \
        if (!readback::unzipAvailable()) {                                                                             \
            if (qEnvironmentVariableIsSet("CI"))                                                                       \
                FAIL() << "the unzip program is needed to read workbooks back";                                        \
            GTEST_SKIP() << "the unzip program is not installed; workbooks cannot be read back";                       \
        }                                                                                                              \
    } while (false)

// Hidden files and folders are listed too, so a temporary file left behind by an export would show
// up. Sorting by name gives comparisons a fixed order.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// One table row per line: "r0", "r1", ... in the first cell.
TStringTable numberedRows(int count)
{
    TStringTable table;
    for (int i = 0; i < count; ++i)
        table.NewRow() << QStringLiteral("r%1").arg(i);
    return table;
}

class StringTableExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without a usable folder.
        ASSERT_TRUE(dir.isValid());
        ui::installDialogs(&dialogs);
    }
    void TearDown() override
    {
        // Both hooks may hold pointers to members of this fixture, which are destroyed after
        // TearDown, so they are cleared here. The factory is cleared even if the test never
        // installed one.
        ui::installDialogs(nullptr);
        spreadsheet::installWorkbookFactory(nullptr);
    }
    // Tests that do not call this export to real files.
    void useMemoryWorkbooks() { spreadsheet::installWorkbookFactory(&memory); }
    void expectOnlyMessage(const QString& text)
    {
        // Must be fatal, as the lines below index shown[0]. It returns from this helper only; the
        // calling test goes on.
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].caption, "提示");
        EXPECT_EQ(dialogs.shown[0].text, text);
        EXPECT_EQ(dialogs.shown[0].buttons, ui::Buttons::Ok);
        EXPECT_EQ(dialogs.shown[0].icon, ui::Icon::Information);
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    spreadsheet::MemoryWorkbookFactory memory;
};

TEST(StringTable, RowsKeepTheirPlaceAsTheTableGrows)
{
    TStringTable table;
    // This reference is held across all the appends below, so the table must not move its rows
    // when it grows, as a plain std::vector would.
    QStringList& first = table.NewRow();
    EXPECT_EQ(table.AddRow({"b", "c"}), 1);
    for (int i = 0; i < 5000; ++i)
        table.NewRow();
    first << "a"; // still the first row after thousands of appends
    // One NewRow, one AddRow and 5000 more make 5002, so 5001 is the last valid index and 5002 the
    // first that throws.
    EXPECT_EQ(table.Count(), 5002);
    EXPECT_EQ(table.GetRow(0), QStringList{"a"});
    EXPECT_EQ(table.GetRow(1), (QStringList{"b", "c"}));
    EXPECT_THROW(table.GetRow(5002), std::out_of_range);
    EXPECT_THROW(table.GetRow(-1), std::out_of_range);
}

TEST_F(StringTableExport, WritesAnXlsxFileThatReadsBackRowByRow)
{
    // The macro skips or fails by returning, so it has to stand in the test body itself and not in
    // a helper.
    REQUIRE_UNZIP();
    TStringTable table;
    // Two empty texts come before the title: the title must stay in column 2, and the empty ones
    // must still be written as cells.
    table.NewRow() << ""
                   << ""
                   << "收衣查询";
    table.AddRow({"单号", "客户", "金额", "备注"});
    // The leading zeros and the line break have to survive, which they would not if the texts were
    // turned into numbers or flattened.
    table.AddRow({"000123", "张三", "12.50", "袖口\n有污渍"});
    // One text shorter than the rows above, to show that rows are not padded to a common width.
    table.AddRow({"000124", "", "7"});
    dialogs.fileToChoose = dir.filePath("orders");

    table.ExportToExcel();

    const QString file = dir.filePath("orders.xlsx");
    expectOnlyMessage("已经导出到 " + file);
    EXPECT_EQ(dialogs.filter, "");
    // The file is the only entry, so the export leaves no temporary or lock file beside it.
    EXPECT_EQ(entries(dir.path()), QStringList{"orders.xlsx"});

    QString error;
    const auto book = readback::readXlsx(file, &error);
    ASSERT_TRUE(book) << error.toStdString();
    ASSERT_EQ(book->sheets.size(), 3u);
    const readback::Sheet& sheet = book->sheets[0];
    EXPECT_EQ(sheet.usedRows(), table.Count());
    for (int r = 0; r < table.Count(); ++r) {
        const QStringList& texts = table.GetRow(r);
        for (int k = 0; k < texts.size(); ++k) {
            EXPECT_EQ(sheet.text(r, k), texts[k]) << "row " << r << " column " << k;
            // at() throws for a missing cell, so this also proves that an empty text has a
            // formatted cell of its own; text() alone could not tell.
            const readback::Style& style = sheet.cells.at({r, k}).style;
            EXPECT_EQ(style.fontSize, 9);
            EXPECT_TRUE(style.wrapText);
        }
        // The cell after the last text must not exist. Row 3 has three texts, so its column 3 is
        // absent although the rows above fill it.
        EXPECT_FALSE(sheet.cells.count({r, int(texts.size())}));
        ASSERT_TRUE(sheet.rowStyles.count(r));
        EXPECT_EQ(sheet.rowStyles.at(r).fontSize, 9);
    }
    EXPECT_TRUE(sheet.printGridLines);
    EXPECT_TRUE(book->sheets[1].cells.empty());
    EXPECT_FALSE(book->sheets[1].printGridLines);
}

TEST_F(StringTableExport, RowAfterAFullSheetOpensTheNextSheetOfTheFile)
{
    REQUIRE_UNZIP();
    dialogs.fileToChoose = dir.filePath("big.xlsx");
    // 50001 rows run from r0 to r50000: r49999 is the last on the first sheet and r50000 opens the
    // second.
    numberedRows(TStringTable::RowsPerSheet + 1).ExportToExcel();
    expectOnlyMessage("已经导出到 " + dir.filePath("big.xlsx"));

    QString error;
    const auto book = readback::readXlsx(dir.filePath("big.xlsx"), &error);
    ASSERT_TRUE(book) << error.toStdString();
    ASSERT_EQ(book->sheets.size(), 3u);
    EXPECT_EQ(book->sheets[0].usedRows(), 50000);
    EXPECT_EQ(book->sheets[0].text(49999, 0), "r49999");
    EXPECT_EQ(book->sheets[1].usedRows(), 1);
    EXPECT_EQ(book->sheets[1].text(0, 0), "r50000");
    // Grid lines belong to the sheet where writing ended, not to the full one before it.
    EXPECT_FALSE(book->sheets[0].printGridLines);
    EXPECT_TRUE(book->sheets[1].printGridLines);
}

TEST_F(StringTableExport, FileNameGetsXlsxUnlessItHasIt)
{
    useMemoryWorkbooks();
    const struct {
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"/x/a", "/x/a.xlsx"},
        {"/x/a.xlsx", "/x/a.xlsx"},
        {"/x/a.xlsx.old", "/x/a.xlsx.old"}, // anywhere in the name counts
        {"/x/a.XLSX", "/x/a.XLSX.xlsx"},    // letter case counts
        {"/x/a.xls", "/x/a.xls.xlsx"},
    };
    for (const auto& c : cases) {
        // Both records are emptied for each case, because the checks below expect exactly one
        // message and one saved workbook.
        dialogs.shown.clear();
        memory.saved.clear();
        dialogs.fileToChoose = c.chosen;
        numberedRows(1).ExportToExcel();
        ASSERT_EQ(memory.saved.size(), 1u) << c.chosen;
        EXPECT_EQ(memory.saved[0].path, c.saved);
        expectOnlyMessage(QStringLiteral("已经导出到 ") + c.saved);
    }
}

TEST_F(StringTableExport, CancelledDialogDoesNothing)
{
    useMemoryWorkbooks();
    dialogs.fileToChoose.clear();
    numberedRows(3).ExportToExcel();
    EXPECT_EQ(dialogs.fileDialogs, 1);
    // No workbook may be created before a file name has been chosen.
    EXPECT_EQ(memory.created, 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

// The message says which file failed and why, after the usual words.
TEST_F(StringTableExport, FailedSaveShowsTheMessageAndLeavesNoFile)
{
    // A folder under the target name blocks the second export; the first fails because its parent
    // folder does not exist. No memory factory is installed, so both failures come from real
    // files.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.xlsx"));
    for (const QString& chosen : {dir.filePath("missing/out"), dir.filePath("taken")}) {
        dialogs.shown.clear();
        dialogs.fileToChoose = chosen;
        numberedRows(3).ExportToExcel();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        const QString said = dialogs.shown[0].text;
        const QString lead = "文件被其他程序打开，无法保存!\n" + chosen + ".xlsx: ";
        // The size check asks for a reason after the colon; the lead alone would not be enough.
        EXPECT_TRUE(said.startsWith(lead) && said.size() > lead.size()) << said.toStdString();
        EXPECT_EQ(dialogs.shown[0].icon, ui::Icon::Information);
        // Nothing new may be left in the folder, and the folder in the way must not be replaced.
        EXPECT_EQ(entries(dir.path()), QStringList{"taken.xlsx"}) << chosen.toStdString();
        EXPECT_TRUE(QFileInfo(dir.filePath("taken.xlsx")).isDir());
    }
}

struct SplitCase {
    int rows;
    int rowsPerSheet;
    std::vector<int> rowsOnSheets;
    int gridLineSheet;
};

// GoogleTest finds this by argument lookup and prints it with a failing case in place of the raw
// bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.rows << " rows by " << c.rowsPerSheet; }

class SheetSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SheetSplit, RowsFillSheetsInOrder)
{
    const SplitCase& c = GetParam();
    spreadsheet::MemoryWorkbookFactory memory;
    auto book = memory.create(spreadsheet::RowStorage::Streamed);
    numberedRows(c.rows).WriteTo(*book, c.rowsPerSheet);
    ASSERT_TRUE(book->save("t").ok);
    const auto& sheets = memory.saved.at(0).sheets;

    // The count includes empty sheets: even a table without rows gives three, and a fourth appears
    // only when the rows reach it, as with 6 rows by 2.
    ASSERT_EQ(sheets.size(), c.rowsOnSheets.size());
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        EXPECT_EQ(sheets[s].usedRows(), c.rowsOnSheets[s]) << "sheet " << s;
        EXPECT_EQ(sheets[s].printGridLines, int(s) == c.gridLineSheet) << "sheet " << s;
    }
    for (int i = 0; i < c.rows; ++i) {
        // The expected place of row i: with 2 rows per sheet, row 3 is on sheet 1 (3 / 2) at row 1
        // (3 % 2).
        const auto& sheet = sheets[std::size_t(i / c.rowsPerSheet)];
        const int row = i % c.rowsPerSheet;
        ASSERT_EQ(sheet.text(row, 0), QStringLiteral("r%1").arg(i));
        // The same format is expected on the cell and on its whole row.
        const spreadsheet::CellFormat small{{}, 9, false, true, {}};
        ASSERT_EQ(sheet.cells.at({row, 0}).format, small);
        ASSERT_EQ(sheet.rowFormats.at(row), small);
    }
}

// A sheet is left as soon as it is full, so a table that fills its last sheet
// exactly ends on the next, empty sheet, which then carries the grid lines.
INSTANTIATE_TEST_SUITE_P(Cases, SheetSplit,
                         ::testing::Values(SplitCase{0, 2, {0, 0, 0}, 0}, SplitCase{3, 2, {2, 1, 0}, 1},
                                           SplitCase{4, 2, {2, 2, 0}, 2}, SplitCase{6, 2, {2, 2, 2, 0}, 3},
                                           SplitCase{9, 2, {2, 2, 2, 2, 1}, 4}),
                         [](const auto& info) {
                             // Gives names such as "4RowsBy2". GoogleTest allows only letters,
                             // digits and underscores here, and the names in a suite must differ.
                             return std::to_string(info.param.rows) + "RowsBy" +
                                    std::to_string(info.param.rowsPerSheet);
                         });

} // namespace
